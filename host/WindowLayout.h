// The layout test hook of the desktop-window front end (PDE_WINDOW_LAYOUT=FILE): the frontmost
// window's visible controls, its focused field and an open menu's items, with their rectangles
// in points of the window's own SDL window (device pixels divided by its scale), one line each:
//   window X Y WIDTH HEIGHT TITLE
//   control SIGN:N KIND X Y WIDTH HEIGHT      (view-tree order, the root left out)
//   focus SIGN:N BYTES                        (how many bytes the field holds)
//   menu K X Y WIDTH HEIGHT TEXT
#pragma once

#include <Toolbox/Toolbox.h>

#include <string>
#include <vector>

namespace host {

// Where the window sits in the SDL window, and the height of its title bar.
struct LayoutPlacement {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int contentTop = 0;
};

// The popup menu the front end draws; items null when none is open.
struct LayoutMenu {
  int x = 0;
  int y = 0;
  int width = 0;
  int itemHeight = 0;
  const std::vector<std::string>* items = nullptr;
};

// The layout's text for the window.
std::string WindowLayoutText(WindowRef front, const LayoutPlacement& placement, const LayoutMenu& menu);

// The layout file: written again, whole and atomically, when the layout changed.
class WindowLayoutFile {
 public:
  WindowLayoutFile() = default;
  explicit WindowLayoutFile(std::string path) : path_(std::move(path)) {}
  bool Wanted() const { return !path_.empty(); }
  // A layout that cannot be written is left to the next change.
  void Write(WindowRef front, const LayoutPlacement& placement, const LayoutMenu& menu);

 private:
  std::string path_;
  std::string last_;
};

}  // namespace host
