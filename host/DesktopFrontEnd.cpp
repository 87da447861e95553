#include "DesktopFrontEnd.h"

#include "Accessibility.h"
#include "HelpViewer.h"
#include "HostStrings.h"
#include "PopupMenuDrawing.h"
#include "ScriptRunner.h"
#include "Transcript.h"
#include "WindowLayout.h"

#include <CoreFoundation/CFRef.h>

#include <Toolbox/Presenters.h>
#include <Toolbox/Toolbox.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace host {

namespace {

volatile std::sig_atomic_t gSnapshotAsked = 0;
void askForSnapshot(int) { gSnapshotAsked = 1; }

// How long one wait for an event lasts before the snapshot flag and the children are checked.
constexpr Uint32 kWaitSliceMs = 50;

// One toolbox window on the desktop: its own SDL window (the window manager draws its title
// bar), renderer and texture of the window's pixels.
class DesktopWindow {
 public:
  DesktopWindow() = default;
  ~DesktopWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (sdl) SDL_DestroyWindow(sdl);
  }
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  WindowRef window = nullptr;
  SDL_Window* sdl = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  Uint32 id = 0;
  int width = 0;   // the content's device pixels
  int height = 0;
  int contentTop = 0;  // device pixels of a painted title bar above the content (none here)
  int sdlWidth = 0;    // the SDL window's size, grown while a menu needs more room
  int sdlHeight = 0;
  std::string title;
  bool focusPending = false;  // to take the keyboard focus once it is on the screen
};

// The scale for a high-density screen: GDK_SCALE when it is a whole number, else the display's
// DPI over 96 rounded, else 1; within 1..kTBMaxRasterScale.
int desktopScale() {
  if (const char* text = std::getenv("GDK_SCALE"); text && *text) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (*end == '\0' && v >= 1) return static_cast<int>(std::min<long>(v, kTBMaxRasterScale));
  }
  float ddpi = 0, hdpi = 0, vdpi = 0;
  if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 0) {
    long v = std::lround(hdpi / 96.0);
    return static_cast<int>(std::clamp<long>(v, 1, kTBMaxRasterScale));
  }
  return 1;
}

std::string menuItemText(MenuRef menu, MenuItemIndex item) {
  CFStringRef text = nullptr;
  if (CopyMenuItemTextAsCFString(menu, item, &text) != noErr || !text) return {};
  CFRef<CFStringRef> owned(text);
  return ToUTF8(text);
}

bool isField(const std::string& kind) { return kind == "edittext" || kind == "password" || kind == "combobox"; }
bool isInert(const std::string& kind) {
  return kind == "userpane" || kind == "statictext" || kind == "groupbox" || kind == "separator" ||
         kind == "scrollingtext" || kind.empty();
}

}  // namespace

class DesktopFrontEnd::Impl {
 public:
  Impl(PrintDialog& dialog, DesktopConfig config) : dialog_(dialog), config_(std::move(config)), help_(config_.bundleDir) {
    if (const char* layout = std::getenv("PDE_WINDOW_LAYOUT")) layout_ = WindowLayoutFile(layout);
    if (const char* snapshot = std::getenv("PDE_WINDOW_SNAPSHOT")) snapshotPath_ = snapshot;
  }

  ~Impl() {
    a11y_.reset();  // before the windows go: it reads them
    if (started_) {
      TBSetInputSource(nullptr, nullptr);
      TBSetPresenter(&before_);
    }
    closeAll();
    if (styled_) TBSetRasterStyle(&styleBefore_);
    if (sdlStarted_) SDL_Quit();
    if (!snapshotPath_.empty()) std::signal(SIGUSR1, SIG_DFL);
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool start(std::string& error) {
    // A click that gives a window the focus is a click too: on the dialog behind a prompt it
    // beeps, on a field it puts the caret there (SDL would drop it).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot open a desktop window: ") + SDL_GetError();
      return false;
    }
    sdlStarted_ = true;
    // Without a display SDL falls back to a window in memory that nobody sees, which would wait
    // for input that never comes.
    if (const char* driver = SDL_GetCurrentVideoDriver(); !driver || std::strcmp(driver, "offscreen") == 0 ||
                                                          std::strcmp(driver, "dummy") == 0) {
      error = std::string("cannot open a desktop window: no desktop display (SDL video driver ") +
              (driver ? driver : "none") + ")";
      return false;
    }
    // The window manager draws the title bars: the toolbox paints the content only, at the
    // screen's scale. Scripted runs keep the painted title bar at 1x; it is put back at the end.
    TBGetRasterStyle(&styleBefore_);
    const TBRasterStyle style{false, desktopScale()};
    if (TBSetRasterStyle(&style) != noErr) {
      TBSetRasterStyle(&styleBefore_);
      error = "the dialog has no pixels to show";
      return false;
    }
    styled_ = true;
    if (wholeDialog()) {
      stack_.push_back(dialog_.window());
      refresh();
      if (windows_.empty()) {
        error = openError_.empty() ? "the dialog has no pixels to show" : openError_;
        return false;
      }
    }

    // Every event goes on to the presenter found here (the transcript's lines), after the
    // desktop has taken what it needs: windows shown and closed for what it draws, help pages
    // for the viewer. A loop that ran dry (a window closed that has no cancel button) says
    // nothing.
    TBGetPresenter(&before_);
    const TBPresenter presenter{this, alertShown, beep, help, windowShown, windowClosed, inputExhausted};
    TBSetPresenter(&presenter);
    TBSetInputSource(stepProc, this);
    started_ = true;
    if (!snapshotPath_.empty()) std::signal(SIGUSR1, askForSnapshot);
    startAccessibility();
    return true;
  }

  int run() {
    while (dialog_.isOpen() && !closed_) {
      if (!step()) break;
    }
    return failures_;
  }

 private:
  bool wholeDialog() const { return config_.mode == DesktopMode::WholeDialog; }

  // A desktop window for the toolbox window, transient for parent (nullptr: a top-level window)
  // and centred on it; nullptr with the reason in openError_ when SDL cannot make it.
  DesktopWindow* openWindow(WindowRef window, const DesktopWindow* parent) {
    TBWindowPixels pixels{};
    if (TBGetWindowPixels(window, &pixels) != noErr) {
      openError_ = "the window has no pixels to show";
      return nullptr;
    }
    auto shown = std::make_unique<DesktopWindow>();
    shown->window = window;
    shown->title = titleOf(window);
    shown->width = pixels.width;
    shown->contentTop = pixels.contentTop;
    shown->height = pixels.height - pixels.contentTop;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    if (parent) {
      int px = 0, py = 0, pw = 0, ph = 0;
      SDL_GetWindowPosition(parent->sdl, &px, &py);
      SDL_GetWindowSize(parent->sdl, &pw, &ph);
      x = px + (pw - shown->width) / 2;
      y = py + (ph - shown->height) / 2;
    }
    shown->sdl = SDL_CreateWindow(shown->title.c_str(), x, y, shown->width, shown->height, SDL_WINDOW_HIDDEN);
    if (!shown->sdl) {
      openError_ = std::string("cannot open a desktop window: ") + SDL_GetError();
      return nullptr;
    }
    shown->renderer = SDL_CreateRenderer(shown->sdl, -1, 0);
    if (!shown->renderer) shown->renderer = SDL_CreateRenderer(shown->sdl, -1, SDL_RENDERER_SOFTWARE);
    if (!shown->renderer) {
      openError_ = std::string("cannot draw into the desktop window: ") + SDL_GetError();
      return nullptr;
    }
    shown->id = SDL_GetWindowID(shown->sdl);
    shown->sdlWidth = shown->width;
    shown->sdlHeight = shown->height;
    // A window that pops up over the dialog, or over another application's window for a job,
    // takes the keyboard focus once it is on the screen (SDL_WINDOWEVENT_SHOWN).
    shown->focusPending = parent || !wholeDialog();
    SDL_ShowWindow(shown->sdl);
    // Transient for its parent and modal (WM_TRANSIENT_FOR, _NET_WM_STATE_MODAL): SDL's X11
    // driver sets the hint only on a window that is mapped, so this comes after the show; the
    // window manager takes it from the property's change.
    if (parent && SDL_SetWindowModalFor(shown->sdl, parent->sdl) != 0)
      std::fprintf(stderr, "pde-host: the window \"%s\" could not be made modal for its parent: %s\n",
                   Excerpt(shown->title, kShownPathChars).c_str(), SDL_GetError());
    if (windows_.empty()) SDL_StartTextInput();
    windows_.push_back(std::move(shown));
    return windows_.back().get();
  }

  // Destroys the desktop window of windows_[index] and everything drawn for it.
  void closeWindow(size_t index) {
    if (menuOwner_ == windows_[index].get()) closeMenu();
    windows_.erase(windows_.begin() + static_cast<long>(index));
    if (windows_.empty()) SDL_StopTextInput();
    // What was typed or clicked into the window that went is not meant for the next one.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
  }

  void closeAll() {
    closeMenu();
    while (!windows_.empty()) closeWindow(windows_.size() - 1);
  }

  DesktopWindow* byID(Uint32 id) {
    for (auto& w : windows_)
      if (w->id == id) return w.get();
    return nullptr;
  }

  DesktopWindow* byWindow(WindowRef window) {
    for (auto& w : windows_)
      if (w->window == window) return w.get();
    return nullptr;
  }

  static Boolean stepProc(void* context) {
    try {
      return static_cast<Impl*>(context)->step();
    } catch (...) {
      return false;
    }
  }

  // Puts the windows on the accessibility bus when the desktop has one (quietly not otherwise,
  // as a desktop without a screen reader may well have none).
  void startAccessibility() {
    AccessibilityHooks hooks;
    hooks.frame = dialog_.window();
    hooks.screenOrigin = [this](WindowRef w, int* x, int* y) {
      DesktopWindow* shown = byWindow(w);
      if (!shown) return false;
      SDL_GetWindowPosition(shown->sdl, x, y);
      return true;
    };
    hooks.isShown = [this](WindowRef w) { return wholeDialog() || w != dialog_.window(); };
    // The toolbox holds the open menu; refresh() then shows it.
    hooks.openMenu = [](ControlRef control) { TBOpenPopupMenu(control); };
    hooks.delivered = [this](OSStatus status, const TBInputOutcome& outcome) { delivered(status, outcome); };
    std::string why;
    a11y_ = Accessibility::Start(std::move(hooks), why);
    if (!a11y_ && std::getenv("PDE_HOST_ACCESSIBILITY_NOTES")) std::fprintf(stderr, "pde-host: %s\n", why.c_str());
  }

  // The X server's connection, which the wait watches beside the bridge's; -1 when SDL does not
  // run on X (the wait then takes short slices).
  int displayFd() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!windows_.empty() && SDL_GetWindowWMInfo(windows_.front()->sdl, &info) && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display)
      return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
  }

  // Waits at most one slice for an event. With the accessibility bridge, its D-Bus requests are
  // served while waiting (a screen reader is answered at once, not after the slice).
  bool waitEvent(SDL_Event* event) {
    if (!a11y_) return SDL_WaitEventTimeout(event, kWaitSliceMs) != 0;
    SDL_PumpEvents();
    if (SDL_PollEvent(event)) return true;
    int fd = displayFd();
    a11y_->Wait(fd >= 0 ? static_cast<int>(kWaitSliceMs) : 10, fd);
    SDL_PumpEvents();
    return SDL_PollEvent(event) != 0;
  }

  // Waits for one user action and carries it out; false when the window in front is to end as
  // if its input ran dry (its desktop window closed, without a cancel button to press, or the
  // dialog's window closed) or nothing is shown to take input for.
  bool step() {
    while (!closed_ && !cancelFront_) {
      refresh();
      if (windows_.empty()) return false;  // nothing to take input for: the loop must not wait forever
      // The idle work runs between events too, so that a mouse moved all the time does not
      // hold it off.
      // A screen reader's request (a press, a chosen item, typed text) is the user's action too.
      if (a11y_ && a11y_->RunPending()) break;
      SDL_Event event;
      if (waitEvent(&event) && handle(event)) break;
      if (idle()) return true;
    }
    if (cancelFront_) {
      cancelFront_ = false;
      return false;
    }
    return !closed_;
  }

  // Between events: help viewers that ended, a snapshot asked for, the caller's hook. True when
  // the caller's hook ended the wait.
  bool idle() {
    help_.Reap(false);
    if (gSnapshotAsked) {
      gSnapshotAsked = 0;
      writeSnapshot();
    }
    return config_.idle && config_.idle();
  }

  void writeSnapshot() {
    refresh();
    if (WindowRef front = TBFrontWindow(); front && TBWriteWindowPixelsPNG(front, snapshotPath_.c_str()) != noErr)
      std::fprintf(stderr, "pde-host: cannot write the window snapshot\n");
  }

  // ---- what is shown -----------------------------------------------------------------------

  // The windows shown, back to front: the dialog, the windows shown over it, then the
  // frontmost window when it is none of these (a standard alert). In front windows the same
  // without the dialog.
  std::vector<WindowRef> shownWindows() {
    std::vector<WindowRef> list;
    for (WindowRef w : stack_)
      if (IsValidWindowPtr(w) && IsWindowVisible(w) && (wholeDialog() || w != dialog_.window())) list.push_back(w);
    WindowRef front = TBFrontWindow();
    if (front && (wholeDialog() || front != dialog_.window()) && std::find(list.begin(), list.end(), front) == list.end())
      list.push_back(front);
    return list;
  }

  // The desktop window's title for the window: its own, or for a standard alert, which has
  // none, the alert's message.
  std::string titleOf(WindowRef window) {
    std::string title = WindowTitle(window);
    if (config_.titleFor) return config_.titleFor(title);
    return title.empty() ? lastAlert_ : title;
  }

  // Makes the desktop windows match the windows shown, uploads what changed of each, and
  // presents them.
  void refresh() {
    std::vector<WindowRef> list = shownWindows();
    for (size_t i = windows_.size(); i-- > 0;)
      if (std::find(list.begin(), list.end(), windows_[i]->window) == list.end()) closeWindow(i);
    // Each window over another is its modal child, so the shown windows are a chain.
    DesktopWindow* parent = nullptr;
    for (WindowRef w : list) {
      DesktopWindow* shown = byWindow(w);
      bool fresh = !shown || std::find(previous_.begin(), previous_.end(), w) == previous_.end();
      if (!shown && !(shown = openWindow(w, parent))) {
        if (!openError_.empty()) std::fprintf(stderr, "pde-host: %s\n", openError_.c_str());
        break;
      }
      upload(*shown, fresh);
      parent = shown;
    }
    previous_ = list;
    followMenu();
    for (auto& w : windows_) present(*w);
    writeLayout();
  }

  // The window's pixels that changed (all of them when fresh or resized) into its texture.
  void upload(DesktopWindow& shown, bool fresh) {
    TBWindowPixels pixels{};
    if (TBGetWindowPixels(shown.window, &pixels) != noErr) return;
    const int height = pixels.height - pixels.contentTop;
    if (!shown.texture || shown.width != pixels.width || shown.height != height) fresh = true;
    std::string title = titleOf(shown.window);
    if (title != shown.title) {
      SDL_SetWindowTitle(shown.sdl, title.c_str());
      shown.title = title;
    }
    if (fresh) {
      if (shown.texture) SDL_DestroyTexture(shown.texture);
      shown.width = pixels.width;
      shown.height = height;
      shown.contentTop = pixels.contentTop;
      shown.texture = SDL_CreateTexture(shown.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        std::max(1, shown.width), std::max(1, shown.height));
      TBRepaintWholeWindow(shown.window);
      TBGetWindowPixels(shown.window, &pixels);
      const auto* start = static_cast<const Uint8*>(pixels.data) + static_cast<size_t>(pixels.contentTop) * pixels.stride;
      if (shown.texture) SDL_UpdateTexture(shown.texture, nullptr, start, pixels.stride);
      fitWindow(shown);
      return;
    }
    // The damage is in points; the pixels are scale times finer.
    Rect r{};
    TBRepaintWindowDamage(shown.window, &r);
    if (r.right <= r.left || r.bottom <= r.top || !shown.texture) return;
    TBGetWindowPixels(shown.window, &pixels);
    const int s = pixels.scale;
    int top = std::max(r.top * s, pixels.contentTop), bottom = std::min(r.bottom * s, pixels.height);
    int left = std::max(r.left * s, 0), right = std::min(r.right * s, pixels.width);
    if (bottom <= top || right <= left) return;
    SDL_Rect area{left, top - pixels.contentTop, right - left, bottom - top};
    const auto* start = static_cast<const Uint8*>(pixels.data) + static_cast<size_t>(top) * pixels.stride +
                        static_cast<size_t>(left) * 4;
    SDL_UpdateTexture(shown.texture, &area, start, pixels.stride);
  }

  // The SDL window's size: the content's, or more while the menu open in it needs the room.
  void fitWindow(DesktopWindow& shown) {
    int w = shown.width, h = shown.height;
    if (menuOwner_ == &shown && menu_.texture) {
      w = std::max(w, (menu_.rect.x + menu_.rect.w) * menu_.scale);
      h = std::max(h, (menu_.rect.y + menu_.rect.h) * menu_.scale);
    }
    if (w == shown.sdlWidth && h == shown.sdlHeight) return;
    shown.sdlWidth = w;
    shown.sdlHeight = h;
    SDL_SetWindowSize(shown.sdl, w, h);
  }

  void present(DesktopWindow& shown) {
    SDL_SetRenderDrawColor(shown.renderer, 0x80, 0x80, 0x80, 0xFF);
    SDL_RenderClear(shown.renderer);
    if (shown.texture) {
      SDL_Rect dest{0, 0, shown.width, shown.height};
      SDL_RenderCopy(shown.renderer, shown.texture, nullptr, &dest);
    }
    if (menuOwner_ == &shown && menu_.texture) {
      const int s = menu_.scale;
      SDL_Rect dest{menu_.rect.x * s, menu_.rect.y * s, menu_.rect.w * s, menu_.rect.h * s};
      SDL_RenderCopy(shown.renderer, menu_.texture, nullptr, &dest);
    }
    SDL_RenderPresent(shown.renderer);
  }

  // The test hook's layout of the frontmost window (WindowLayout), in points of its own desktop
  // window.
  void writeLayout() {
    if (!layout_.Wanted() || windows_.empty()) return;
    const DesktopWindow& front = *windows_.back();
    const int s = scaleOf(front);
    LayoutMenu menu{menu_.rect.x, menu_.rect.y, menu_.rect.w, kMenuItemHeight,
                    menu_.texture && menuOwner_ == &front ? &menu_.items : nullptr};
    layout_.Write(front.window, LayoutPlacement{0, 0, front.width / s, front.height / s, 0}, menu);
  }

  static int scaleOf(const DesktopWindow& shown) {
    TBWindowPixels pixels{};
    return TBGetWindowPixels(shown.window, &pixels) == noErr && pixels.scale > 0 ? pixels.scale : 1;
  }

  // ---- input ---------------------------------------------------------------------------------

  // True when input to the desktop window may go on: it shows the toolbox's front window.
  // Input to a window behind a modal one only beeps, and the modal one is brought to the user
  // (the window manager may have given the focus to the window clicked).
  bool takesInput(const DesktopWindow* shown) {
    if (!shown) return false;
    if (shown->window == TBFrontWindow()) return true;
    SysBeep(1);
    raiseFront();
    return false;
  }

  void raiseFront() {
    if (DesktopWindow* front = byWindow(TBFrontWindow())) {
      SDL_RaiseWindow(front->sdl);
      SDL_SetWindowInputFocus(front->sdl);
    }
  }

  // Carries out the event; true when it was a user action (a click, a key, typing, a close).
  bool handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        // SDL sends it after the close of its last window, which in front windows may come
        // when the next window is up (and a desktop window's own close counts, below); in the
        // whole dialog it also stands for the session ending (an interrupt).
        if (!wholeDialog()) return false;
        closed_ = true;
        return true;
      case SDL_WINDOWEVENT:
        return windowEvent(event.window);
      case SDL_MOUSEMOTION:
        if (menu_.texture && byID(event.motion.windowID) == menuOwner_) highlight(event.motion.x, event.motion.y);
        return false;
      case SDL_MOUSEBUTTONDOWN: {
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        DesktopWindow* shown = byID(event.button.windowID);
        if (menu_.texture) {
          if (shown != menuOwner_ || !insideMenu(event.button.x, event.button.y)) {
            TBClosePopupMenu(GetControlOwner(menu_.control));
            return true;
          }
          return false;
        }
        if (!shown) return false;
        const int s = scaleOf(*shown);
        return click(*shown, event.button.x / s, event.button.y / s);
      }
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !menu_.texture) return false;
        if (byID(event.button.windowID) != menuOwner_ || !insideMenu(event.button.x, event.button.y)) return false;
        highlight(event.button.x, event.button.y);
        return chooseHighlighted();
      case SDL_TEXTINPUT: {
        // A space is the Space key's (SDL_KEYDOWN), which the toolbox types into a field or
        // gives to the focused control.
        if (menu_.texture || std::strcmp(event.text.text, " ") == 0) return false;
        if (!takesInput(byID(event.text.windowID))) return true;
        // Arrives as UTF-8 characters, whatever the keyboard; never echoed anywhere.
        OSStatus status = TBTypeText(event.text.text);
        if (status != noErr && status != kTBNoFocusErr && status != kTBWindowBlockedErr) SysBeep(1);
        return true;
      }
      case SDL_KEYDOWN:
        // F12 asks for the snapshot in order with the other keys, after everything typed before it.
        if (event.key.keysym.sym == SDLK_F12 && !snapshotPath_.empty()) {
          writeSnapshot();
          return false;
        }
        if (isMappedKey(event.key.keysym.sym) && !takesInput(byID(event.key.windowID))) return true;
        return key(event.key.keysym.sym, event.key.keysym.mod);
      default:
        return false;
    }
  }

  // A desktop window shown (it takes the focus it is due) or closed through its title bar.
  bool windowEvent(const SDL_WindowEvent& event) {
    DesktopWindow* shown = byID(event.windowID);
    if (!shown) return false;
    if (event.event == SDL_WINDOWEVENT_CLOSE) return closeAsked(*shown);
    if (shown->focusPending && (event.event == SDL_WINDOWEVENT_SHOWN || event.event == SDL_WINDOWEVENT_EXPOSED)) {
      // Once on the screen (X refuses the focus to a window not yet mapped).
      shown->focusPending = false;
      SDL_RaiseWindow(shown->sdl);
      SDL_SetWindowInputFocus(shown->sdl);
    }
    return false;
  }

  // The user closed a desktop window: the dialog's ends the dialog as its Cancel would; one in
  // front of it is cancelled (its cancel button, which Escape presses, or, with none, its loop
  // ends as if its input ran dry, which its owner takes as a cancel). A window behind a modal
  // one stays and beeps.
  bool closeAsked(DesktopWindow& shown) {
    if (menu_.control) TBClosePopupMenu(GetControlOwner(menu_.control));
    closeMenu();
    if (!takesInput(&shown)) return true;
    if (wholeDialog() && shown.window == dialog_.window()) {
      closed_ = true;
      return true;
    }
    ControlRef cancel = nullptr;
    if (GetWindowCancelButton(shown.window, &cancel) == noErr && cancel && IsControlEnabled(cancel)) {
      TBInputOutcome outcome{};
      delivered(TBPressKey(kTBKeyEscape, &outcome), outcome);
      return true;
    }
    cancelFront_ = true;
    return true;
  }

  bool insideMenu(int x, int y) const {
    const int s = menu_.scale;
    return inside(menu_.rect, x / s, y / s);
  }

  static bool inside(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

  // A click at the point (points of the window's content).
  bool click(DesktopWindow& shown, int x, int y) {
    Point at{static_cast<SInt16>(y), static_cast<SInt16>(x)};
    // The toolbox takes the press first: behind a modal window it beeps and nothing opens.
    ControlRef control = nullptr;
    if (OSStatus status = TBPressInWindow(shown.window, at, &control); status != noErr) {
      if (status == kTBWindowBlockedErr) raiseFront();
      return true;
    }
    const std::string kind = control ? TBControlKindName(control) : "";
    if (!control || isInert(kind)) return true;
    TBInputOutcome outcome{};
    OSStatus status = noErr;
    if (kind == "popup") {
      // A disabled popup opens no menu, as a disabled button takes no click; the toolbox
      // holds the open menu, which refresh() then shows.
      if (IsControlEnabled(control)) TBOpenPopupMenu(control);
      return true;
    }
    if (isField(kind))
      status = TBFocusControl(control);
    else
      status = TBClickControl(control, &outcome);
    delivered(status, outcome);
    return true;
  }

  static bool isMappedKey(SDL_Keycode code) {
    TBKey pressed;
    return keyOf(code, 0, pressed);
  }

  static bool keyOf(SDL_Keycode code, Uint16 modifiers, TBKey& pressed) {
    switch (code) {
      case SDLK_BACKSPACE: pressed = kTBKeyBackspace; return true;
      case SDLK_DELETE: pressed = kTBKeyDelete; return true;
      case SDLK_LEFT: pressed = kTBKeyLeft; return true;
      case SDLK_RIGHT: pressed = kTBKeyRight; return true;
      case SDLK_HOME: pressed = kTBKeyHome; return true;
      case SDLK_END: pressed = kTBKeyEnd; return true;
      case SDLK_TAB: pressed = (modifiers & KMOD_SHIFT) ? kTBKeyShiftTab : kTBKeyTab; return true;
      case SDLK_SPACE: pressed = kTBKeySpace; return true;
      case SDLK_UP: pressed = kTBKeyUp; return true;
      case SDLK_DOWN: pressed = kTBKeyDown; return true;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: pressed = kTBKeyReturn; return true;
      case SDLK_ESCAPE: pressed = kTBKeyEscape; return true;
      default: return false;
    }
  }

  // A key goes to the toolbox, which gives it to an open menu, the focused control or the window.
  bool key(SDL_Keycode code, Uint16 modifiers) {
    TBKey pressed;
    if (!keyOf(code, modifiers, pressed)) return false;
    TBInputOutcome outcome{};
    delivered(TBPressKey(pressed, &outcome), outcome);
    return true;
  }

  // After input at the top level the dialog carries out a Print or Cancel its handlers let
  // through; inside a modal loop the loop's owner does that.
  void delivered(OSStatus status, const TBInputOutcome& outcome) {
    if (status != noErr) {
      // Input behind a modal window has had its beep from the toolbox already.
      if (status != kTBWindowBlockedErr) SysBeep(1);
      return;
    }
    if (TBModalLoopDepth() != 0 || !dialog_.isOpen()) return;
    std::string why;
    if (!dialog_.afterInput(outcome, why)) {
      ++failures_;
      std::fprintf(stderr, "pde-host: %s\n", why.c_str());
    }
  }

  // ---- popup menus -----------------------------------------------------------------------------

  // Shows the menu that the toolbox holds open in the front window, with its highlighted item.
  void followMenu() {
    MenuItemIndex lit = 0;
    WindowRef front = TBFrontWindow();
    ControlRef open = front ? TBGetOpenPopupMenu(front, &lit) : nullptr;
    if (open != menu_.control) {
      closeMenu();
      if (DesktopWindow* shown = open ? byWindow(front) : nullptr) openMenu(open, *shown);
    }
    if (menu_.texture && static_cast<int>(lit) - 1 != menu_.highlighted) {
      menu_.highlighted = static_cast<int>(lit) - 1;
      drawMenu();
    }
  }

  // Opens the popup's menu under it, in points of its window, drawn at the window's scale.
  void openMenu(ControlRef control, DesktopWindow& shown) {
    MenuRef menu = GetControlPopupMenuHandle(control);
    if (!menu) return;
    closeMenu();
    menu_.control = control;
    for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
      menu_.items.push_back(menuItemText(menu, i));
      menu_.enabled.push_back(IsMenuItemEnabled(menu, i));
    }
    if (menu_.items.empty()) return;
    Rect b{};
    GetControlBounds(control, &b);
    int width = b.right - b.left;
    for (const std::string& item : menu_.items) width = std::max(width, PopupMenuTextWidth(item) + 2 * kMenuPad);
    menu_.rect = SDL_Rect{b.left, b.bottom, width, static_cast<int>(menu_.items.size()) * kMenuItemHeight};
    menu_.scale = scaleOf(shown);
    menu_.highlighted = -1;  // followMenu() takes the toolbox's
    menuOwner_ = &shown;
    drawMenu();
    fitWindow(shown);
  }

  void closeMenu() {
    if (menu_.texture) SDL_DestroyTexture(menu_.texture);
    menu_ = OpenMenu{};
    DesktopWindow* owner = menuOwner_;
    menuOwner_ = nullptr;
    if (owner) fitWindow(*owner);
  }

  void drawMenu() {
    if (menuOwner_) DrawPopupMenu(menuOwner_->renderer, menu_);
  }

  // The item under the point (device pixels of the menu's window).
  void highlight(int x, int y) {
    if (!insideMenu(x, y)) return;
    setHighlight((y / menu_.scale - menu_.rect.y) / kMenuItemHeight);
  }

  void setHighlight(int item) {
    if (item == menu_.highlighted || item < 0 || item >= static_cast<int>(menu_.items.size())) return;
    TBHighlightMenuItem(GetControlOwner(menu_.control), static_cast<MenuItemIndex>(item + 1));
    followMenu();
  }

  bool chooseHighlighted() {
    TBInputOutcome outcome{};
    OSStatus status = TBChooseHighlightedMenuItem(GetControlOwner(menu_.control), &outcome);
    if (status == kTBItemDisabledErr) return false;
    delivered(status, outcome);
    return true;
  }

  // ---- the presenter ---------------------------------------------------------------------------
  // Every callback runs inside a toolbox call from C code: nothing may escape.

  // After a window changed: the desktop windows of windows no longer shown go at once.
  void windowsChanged() {
    std::vector<WindowRef> list = shownWindows();
    for (size_t i = windows_.size(); i-- > 0;)
      if (std::find(list.begin(), list.end(), windows_[i]->window) == list.end()) closeWindow(i);
  }

  static void alertShown(void* context, AlertType type, const char* message, const char* explanation) {
    auto* self = static_cast<Impl*>(context);
    try {
      // A standard alert's desktop window is titled with its message.
      self->lastAlert_ = Excerpt(message ? message : "", kShownPathChars);
      // A standard alert tells the presenter nothing when it goes; its window's close event does.
      if (WindowRef alert = TBFrontWindow(); alert && alert != self->dialog_.window()) {
        static const EventTypeSpec kGone[] = {{kEventClassWindow, kEventWindowClosed}, {kEventClassWindow, kEventWindowHidden}};
        InstallEventHandler(GetWindowEventTarget(alert), alertGoneEventHandler, 2, kGone, self, nullptr);
      }
      if (self->before_.alertShown)
        self->before_.alertShown(self->before_.context, type, message, explanation);
      else
        std::fprintf(stderr, "pde-host: alert: %s\n", Excerpt(message ? message : "", kShownPathChars).c_str());
    } catch (...) {
    }
  }

  static OSStatus alertGoneEventHandler(EventHandlerCallRef, EventRef, void* context) {
    try {
      static_cast<Impl*>(context)->windowsChanged();
    } catch (...) {
    }
    return eventNotHandledErr;
  }

  static void beep(void* context, SInt16 duration) {
    auto* self = static_cast<Impl*>(context);
    if (self->before_.beep) self->before_.beep(self->before_.context, duration);
  }

  static void windowShown(void* context, WindowRef window, const char* title) {
    auto* self = static_cast<Impl*>(context);
    try {
      auto& stack = self->stack_;
      stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
      stack.push_back(window);
      std::string shownTitle = title ? title : "";
      if (!self->wholeDialog() && window != self->dialog_.window() && self->config_.beforeShown) {
        self->config_.beforeShown(window);
        shownTitle = WindowTitle(window);
      }
      if (self->before_.windowShown) self->before_.windowShown(self->before_.context, window, shownTitle.c_str());
    } catch (...) {
    }
  }

  static void windowClosed(void* context, WindowRef window, const char* title) {
    auto* self = static_cast<Impl*>(context);
    try {
      auto& stack = self->stack_;
      stack.erase(std::remove(stack.begin(), stack.end(), window), stack.end());
      // A new window may get the same address: its desktop window is made afresh.
      auto& previous = self->previous_;
      previous.erase(std::remove(previous.begin(), previous.end(), window), previous.end());
      self->windowsChanged();
      if (self->before_.windowClosed) self->before_.windowClosed(self->before_.context, window, title);
    } catch (...) {
    }
  }

  // A window's loop ended without input (its desktop window closed): the loop's owner treats it
  // as a cancel; nothing to say.
  static void inputExhausted(void*, WindowRef, const char*) {}

  // Opens the help page with xdg-open (HelpViewer).
  static void help(void* context, const char* book, const char* page, const char*) {
    static_cast<Impl*>(context)->help_.Open(book, page);
  }

  PrintDialog& dialog_;
  DesktopConfig config_;
  WindowLayoutFile layout_;
  std::string snapshotPath_;
  TBPresenter before_{};  // the presenter found at start, put back at the end
  TBRasterStyle styleBefore_{true, 1};  // the raster style found at start, put back at the end
  bool styled_ = false;
  bool started_ = false;
  bool sdlStarted_ = false;
  std::vector<std::unique_ptr<DesktopWindow>> windows_;  // back to front, as shownWindows()
  std::string openError_;
  std::string lastAlert_;            // the last standard alert's message, its window's title
  std::vector<WindowRef> stack_;     // shown windows, back to front
  std::vector<WindowRef> previous_;  // what the last refresh showed
  OpenMenu menu_;
  DesktopWindow* menuOwner_ = nullptr;  // the window the open menu is drawn in
  HelpViewer help_;  // waits for its viewers when the front end goes
  std::unique_ptr<Accessibility> a11y_;  // null without an accessibility bus
  bool closed_ = false;       // the dialog's window was closed, or the session is ending
  bool cancelFront_ = false;  // the front window's loop is to end as cancelled
  int failures_ = 0;
};

DesktopFrontEnd::DesktopFrontEnd(PrintDialog& dialog, DesktopConfig config)
    : impl_(std::make_unique<Impl>(dialog, std::move(config))) {}

DesktopFrontEnd::~DesktopFrontEnd() = default;

bool DesktopFrontEnd::start(std::string& error) { return impl_->start(error); }

int DesktopFrontEnd::run() { return impl_->run(); }

}  // namespace host
