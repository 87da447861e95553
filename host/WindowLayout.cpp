#include "WindowLayout.h"

#include "ScriptRunner.h"

#include <PlatformBase/AtomicFile.h>

#include <sstream>

namespace host {

namespace {

std::string controlIDText(ControlRef control) {
  ControlID id{};
  GetControlID(control, &id);
  char text[kTBControlIDTextSize];
  TBFormatControlID(&id, text, sizeof text);
  return text;
}

}  // namespace

std::string WindowLayoutText(WindowRef front, const LayoutPlacement& t, const LayoutMenu& menu) {
  std::ostringstream out;
  out << "window " << t.x << ' ' << t.y << ' ' << t.width << ' ' << t.height << ' ' << WindowTitle(front) << '\n';
  std::vector<ControlRef> pending{HIViewGetRoot(front)};
  while (!pending.empty()) {
    ControlRef c = pending.back();
    pending.pop_back();
    for (ControlRef child = HIViewGetLastSubview(c); child; child = HIViewGetPreviousView(child)) pending.push_back(child);
    if (c == HIViewGetRoot(front) || !IsControlVisible(c)) continue;
    Rect b{};
    GetControlBounds(c, &b);
    out << "control " << controlIDText(c) << ' ' << TBControlKindName(c) << ' ' << t.x + b.left << ' '
        << t.y + t.contentTop + b.top << ' ' << b.right - b.left << ' ' << b.bottom - b.top << '\n';
  }
  // The focused field and how many bytes it holds (what its bullets show anyway), so that a
  // test can wait for its typing to have arrived.
  ControlRef focus = nullptr;
  if (GetKeyboardFocus(front, &focus) == noErr && focus) {
    Size bytes = 0;
    if (GetControlDataSize(focus, kControlEntireControl, kControlEditTextPasswordTag, &bytes) != noErr)
      GetControlDataSize(focus, kControlEntireControl, kControlEditTextTextTag, &bytes);
    out << "focus " << controlIDText(focus) << ' ' << bytes << '\n';
  }
  for (size_t i = 0; menu.items && i < menu.items->size(); ++i)
    out << "menu " << i + 1 << ' ' << menu.x << ' ' << menu.y + static_cast<int>(i) * menu.itemHeight << ' ' << menu.width
        << ' ' << menu.itemHeight << ' ' << (*menu.items)[i] << '\n';
  return out.str();
}

void WindowLayoutFile::Write(WindowRef front, const LayoutPlacement& placement, const LayoutMenu& menu) {
  if (path_.empty() || !front) return;
  std::string text = WindowLayoutText(front, placement, menu);
  if (text == last_) return;
  last_ = text;
  // Replaced whole through the platform's writer, so that a reader never sees half of it and
  // no temporary name beside it can be a link planted to make the host write elsewhere.
  PlatformBase::WriteFileAtomically(path_, text, PlatformBase::NewFileMode::FromUmask);
}

}  // namespace host
