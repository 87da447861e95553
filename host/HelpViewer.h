// The help viewer of the desktop-window front end: a page of the bundle's help book opened with
// xdg-open, and the viewers it started waited for.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace host {

class HelpViewer {
 public:
  // bundleDir is where the help book's folder is looked for.
  explicit HelpViewer(std::string bundleDir) : bundleDir_(std::move(bundleDir)) {}
  // Waits for every viewer started.
  ~HelpViewer() { Reap(true); }
  HelpViewer(const HelpViewer&) = delete;
  HelpViewer& operator=(const HelpViewer&) = delete;

  // Opens the page (the book's index.htm for a null or empty page) with xdg-open; says on
  // standard error what it could not open. Never throws.
  void Open(const char* book, const char* page) noexcept;

  // Waits for the viewers that have ended (all of them when all is true).
  void Reap(bool all);

  // The page's file in the bundle's help book folder of the user's language (the book's
  // index.htm for an empty page), or "" when there is none.
  std::string PagePath(const std::string& book, const std::string& page) const;

 private:
  std::string bundleDir_;
  std::vector<pid_t> children_;
};

}  // namespace host
