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

struct Texture {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  int x = 0;  // where the window sits in the SDL window
  int y = 0;
  int contentTop = 0;
};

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
    closeWindow();
    if (sdlStarted_) SDL_Quit();
    if (!snapshotPath_.empty()) std::signal(SIGUSR1, SIG_DFL);
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  bool start(std::string& error) {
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
    if (wholeDialog()) {
      TBWindowPixels pixels{};
      if (TBGetWindowPixels(dialog_.window(), &pixels) != noErr) {
        error = "the dialog has no pixels to show";
        return false;
      }
      if (!openWindow(WindowTitle(dialog_.window()), pixels.width, pixels.height, error)) return false;
      stack_.push_back(dialog_.window());
    }

    // Every event goes on to the presenter found here (the transcript's lines), after the
    // desktop has taken what it needs: windows shown and closed for what it draws, help pages
    // for the viewer. A loop that ran dry (the desktop window was closed: the prompt cancels)
    // says nothing.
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

  // The desktop window and its renderer; false with a reason when SDL cannot make them.
  bool openWindow(const std::string& title, int width, int height, std::string& error) {
    // A window that pops up for a job is shown where the user looks and takes the keyboard
    // focus once it is on the screen (SDL_WINDOWEVENT_SHOWN).
    sdlWindow_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_SHOWN);
    if (!sdlWindow_) {
      error = std::string("cannot open a desktop window: ") + SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(sdlWindow_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(sdlWindow_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
      error = std::string("cannot draw into the desktop window: ") + SDL_GetError();
      closeWindow();
      return false;
    }
    sdlTitle_ = title;
    windowWidth_ = width;
    windowHeight_ = height;
    SDL_StartTextInput();
    return true;
  }

  // Destroys the desktop window and everything drawn for it.
  void closeWindow() {
    closeMenu();
    for (auto& [window, texture] : textures_)
      if (texture.texture) SDL_DestroyTexture(texture.texture);
    textures_.clear();
    previous_.clear();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (sdlWindow_) {
      SDL_StopTextInput();
      SDL_DestroyWindow(sdlWindow_);
      // What was typed or clicked into the window that went is not meant for the next one.
      SDL_PumpEvents();
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    sdlWindow_ = nullptr;
    sdlTitle_.clear();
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
      if (!sdlWindow_) return false;
      std::vector<WindowRef> list = shownWindows();
      if (std::find(list.begin(), list.end(), w) == list.end()) return false;
      const Texture& t = textures_[w];
      SDL_GetWindowPosition(sdlWindow_, x, y);
      *x += t.x;
      *y += t.y + t.contentTop;
      return true;
    };
    hooks.isShown = [this](WindowRef w) { return wholeDialog() || w != dialog_.window(); };
    hooks.openMenu = [this](ControlRef control) {
      auto it = textures_.find(GetControlOwner(control));
      if (it != textures_.end()) openMenu(control, it->second);
    };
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
    if (sdlWindow_ && SDL_GetWindowWMInfo(sdlWindow_, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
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

  // Waits for one user action and carries it out; false when the window was closed. In front
  // windows a close cancels the window in front (its loop ends as if its input ran dry), and
  // the next window to come up takes input again.
  bool step() {
    while (!closed_) {
      refresh();
      if (!sdlWindow_) return false;  // nothing to take input for: the loop must not wait forever
      // The idle work runs between events too, so that a mouse moved all the time does not
      // hold it off.
      // A screen reader's request (a press, a chosen item, typed text) is the user's action too.
      if (a11y_ && a11y_->RunPending()) break;
      SDL_Event event;
      if (waitEvent(&event) && handle(event)) break;
      if (idle()) return true;
    }
    if (!closed_) return true;
    if (!wholeDialog()) closed_ = false;
    return false;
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
  // frontmost window when it is none of these (a standard alert). In front windows only the
  // frontmost, and nothing while that is the dialog.
  std::vector<WindowRef> shownWindows() {
    std::vector<WindowRef> list;
    if (!wholeDialog()) {
      WindowRef front = TBFrontWindow();
      if (front && front != dialog_.window()) list.push_back(front);
      return list;
    }
    for (WindowRef w : stack_)
      if (IsValidWindowPtr(w) && IsWindowVisible(w)) list.push_back(w);
    WindowRef front = TBFrontWindow();
    if (front && std::find(list.begin(), list.end(), front) == list.end()) list.push_back(front);
    return list;
  }

  // The desktop window's title for the front window.
  std::string titleOf(WindowRef window) {
    std::string title = WindowTitle(window);
    return config_.titleFor ? config_.titleFor(title) : title;
  }

  // In front windows: the desktop window is there while a window is, with its title. False
  // when there is nothing to show (or SDL could not show it, said on standard error).
  bool showFront(const std::vector<WindowRef>& list) {
    if (list.empty()) {
      closeWindow();
      return false;
    }
    std::string title = titleOf(list.back());
    if (sdlWindow_) {
      if (title != sdlTitle_) {
        SDL_SetWindowTitle(sdlWindow_, title.c_str());
        sdlTitle_ = title;
      }
      return true;
    }
    TBWindowPixels pixels{};
    if (TBGetWindowPixels(list.back(), &pixels) != noErr) return false;
    std::string error;
    if (!openWindow(title, pixels.width, pixels.height, error)) {
      std::fprintf(stderr, "pde-host: %s\n", error.c_str());
      return false;
    }
    focusPending_ = true;
    return true;
  }

  // Repaints what changed in each window, uploads only that, and presents.
  void refresh() {
    std::vector<WindowRef> list = shownWindows();
    if (!wholeDialog() && !showFront(list)) return;
    for (auto it = textures_.begin(); it != textures_.end();) {
      if (std::find(list.begin(), list.end(), it->first) == list.end()) {
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        it = textures_.erase(it);
      } else {
        ++it;
      }
    }
    // The whole dialog's desktop window only grows; a front window's is its size (and the
    // open menu's).
    int needWidth = wholeDialog() ? windowWidth_ : 0, needHeight = wholeDialog() ? windowHeight_ : 0;
    for (size_t i = 0; i < list.size(); ++i) {
      WindowRef w = list[i];
      TBWindowPixels pixels{};
      if (TBGetWindowPixels(w, &pixels) != noErr) continue;
      Texture& t = textures_[w];
      bool fresh = std::find(previous_.begin(), previous_.end(), w) == previous_.end() || !t.texture ||
                   t.width != pixels.width || t.height != pixels.height;
      if (fresh) {
        if (t.texture) SDL_DestroyTexture(t.texture);
        t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pixels.width,
                                      pixels.height);
        t.width = pixels.width;
        t.height = pixels.height;
        TBRepaintWholeWindow(w);
        TBGetWindowPixels(w, &pixels);
        if (t.texture) SDL_UpdateTexture(t.texture, nullptr, pixels.data, pixels.stride);
      } else {
        Rect r{};
        TBRepaintWindowDamage(w, &r);
        if (r.right > r.left && r.bottom > r.top && t.texture) {
          TBGetWindowPixels(w, &pixels);
          SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
          const auto* start = static_cast<const Uint8*>(pixels.data) + static_cast<size_t>(r.top) * pixels.stride +
                              static_cast<size_t>(r.left) * 4;
          SDL_UpdateTexture(t.texture, &area, start, pixels.stride);
        }
      }
      t.contentTop = pixels.contentTop;
      // The dialog (or the front window) at the top left, the rest centred over it.
      t.x = i == 0 ? 0 : std::max(0, (windowWidth_ - t.width) / 2);
      t.y = i == 0 ? 0 : std::max(0, (windowHeight_ - t.height) / 3);
      needWidth = std::max(needWidth, t.x + t.width);
      needHeight = std::max(needHeight, t.y + t.height);
    }
    followMenu();
    if (menu_.texture) {
      needWidth = std::max(needWidth, menu_.rect.x + menu_.rect.w);
      needHeight = std::max(needHeight, menu_.rect.y + menu_.rect.h);
    }
    if (needWidth != windowWidth_ || needHeight != windowHeight_) {
      windowWidth_ = needWidth;
      windowHeight_ = needHeight;
      SDL_SetWindowSize(sdlWindow_, windowWidth_, windowHeight_);
    }
    previous_ = list;

    SDL_SetRenderDrawColor(renderer_, 0x80, 0x80, 0x80, 0xFF);
    SDL_RenderClear(renderer_);
    for (WindowRef w : list) {
      const Texture& t = textures_[w];
      if (!t.texture) continue;
      SDL_Rect dest{t.x, t.y, t.width, t.height};
      SDL_RenderCopy(renderer_, t.texture, nullptr, &dest);
    }
    if (menu_.texture) SDL_RenderCopy(renderer_, menu_.texture, nullptr, &menu_.rect);
    SDL_RenderPresent(renderer_);
    writeLayout(list);
  }

  // The front window's controls and an open menu's items, for tests that click them. Only IDs,
  // kinds and rectangles: never what a field holds.
  // The test hook's layout of the frontmost window (WindowLayout).
  void writeLayout(const std::vector<WindowRef>& list) {
    if (!layout_.Wanted() || list.empty()) return;
    WindowRef front = list.back();
    const Texture& t = textures_[front];
    LayoutMenu menu{menu_.rect.x, menu_.rect.y, menu_.rect.w, kMenuItemHeight, menu_.texture ? &menu_.items : nullptr};
    layout_.Write(front, LayoutPlacement{t.x, t.y, t.width, t.height, t.contentTop}, menu);
  }

  // ---- input ---------------------------------------------------------------------------------

  // Carries out the event; true when it was a user action (a click, a key, typing, a close).
  bool handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        // SDL also sends it after the close of its last window, which in front windows may
        // come when the next window is up: there only the window's own close counts.
        if (!wholeDialog()) return false;
        closed_ = true;
        return true;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          closed_ = true;
          return true;
        }
        if (focusPending_ && (event.window.event == SDL_WINDOWEVENT_SHOWN || event.window.event == SDL_WINDOWEVENT_EXPOSED)) {
          // Once on the screen (X refuses the focus to a window not yet mapped).
          focusPending_ = false;
          SDL_RaiseWindow(sdlWindow_);
          SDL_SetWindowInputFocus(sdlWindow_);
        }
        return false;
      case SDL_MOUSEMOTION:
        if (menu_.texture) highlight(event.motion.x, event.motion.y);
        return false;
      case SDL_MOUSEBUTTONDOWN:
        if (event.button.button != SDL_BUTTON_LEFT) return false;
        if (menu_.texture) {
          if (!inside(menu_.rect, event.button.x, event.button.y)) {
            TBClosePopupMenu(GetControlOwner(menu_.control));
            return true;
          }
          return false;
        }
        return click(event.button.x, event.button.y);
      case SDL_MOUSEBUTTONUP:
        if (event.button.button != SDL_BUTTON_LEFT || !menu_.texture) return false;
        if (!inside(menu_.rect, event.button.x, event.button.y)) return false;
        highlight(event.button.x, event.button.y);
        return chooseHighlighted();
      case SDL_TEXTINPUT: {
        // A space is the Space key's (SDL_KEYDOWN), which the toolbox types into a field or
        // gives to the focused control.
        if (menu_.texture || std::strcmp(event.text.text, " ") == 0) return false;
        // Arrives as UTF-8 characters, whatever the keyboard; never echoed anywhere.
        OSStatus status = TBTypeText(event.text.text);
        if (status != noErr && status != kTBNoFocusErr && status != kTBWindowBlockedErr) SysBeep(1);
        return true;
      }
      case SDL_KEYDOWN:
        return key(event.key.keysym.sym, event.key.keysym.mod);
      default:
        return false;
    }
  }

  static bool inside(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

  bool click(int x, int y) {
    std::vector<WindowRef> list = shownWindows();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const Texture& t = textures_[*it];
      if (!inside(SDL_Rect{t.x, t.y, t.width, t.height}, x, y)) continue;
      Point at{static_cast<SInt16>(y - t.y - t.contentTop), static_cast<SInt16>(x - t.x)};
      // The toolbox takes the press first: behind a modal window it beeps and nothing opens.
      ControlRef control = nullptr;
      if (TBPressInWindow(*it, at, &control) != noErr) return true;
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
    return true;
  }

  // A key goes to the toolbox, which gives it to an open menu, the focused control or the window.
  bool key(SDL_Keycode code, Uint16 modifiers) {
    // F12 asks for the snapshot in order with the other keys, after everything typed before it.
    if (code == SDLK_F12 && !snapshotPath_.empty()) {
      writeSnapshot();
      return false;
    }
    TBKey pressed;
    switch (code) {
      case SDLK_BACKSPACE: pressed = kTBKeyBackspace; break;
      case SDLK_DELETE: pressed = kTBKeyDelete; break;
      case SDLK_LEFT: pressed = kTBKeyLeft; break;
      case SDLK_RIGHT: pressed = kTBKeyRight; break;
      case SDLK_HOME: pressed = kTBKeyHome; break;
      case SDLK_END: pressed = kTBKeyEnd; break;
      case SDLK_TAB: pressed = (modifiers & KMOD_SHIFT) ? kTBKeyShiftTab : kTBKeyTab; break;
      case SDLK_SPACE: pressed = kTBKeySpace; break;
      case SDLK_UP: pressed = kTBKeyUp; break;
      case SDLK_DOWN: pressed = kTBKeyDown; break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER: pressed = kTBKeyReturn; break;
      case SDLK_ESCAPE: pressed = kTBKeyEscape; break;
      default: return false;
    }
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
    bool fresh = false;
    if (open != menu_.control) {
      closeMenu();
      if (open && textures_.count(front)) {
        openMenu(open, textures_[front]);
        fresh = !menu_.items.empty();
      }
    }
    if (fresh || (menu_.texture && static_cast<int>(lit) - 1 != menu_.highlighted)) {
      menu_.highlighted = static_cast<int>(lit) - 1;
      drawMenu();
    }
  }

  void openMenu(ControlRef control, const Texture& t) {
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
    menu_.rect = SDL_Rect{t.x + b.left, t.y + t.contentTop + b.bottom, width,
                          static_cast<int>(menu_.items.size()) * kMenuItemHeight};
    menu_.highlighted = -1;
  }

  void closeMenu() {
    if (menu_.texture) SDL_DestroyTexture(menu_.texture);
    menu_ = OpenMenu{};
  }

  void drawMenu() { DrawPopupMenu(renderer_, menu_); }

  void highlight(int x, int y) {
    if (!inside(menu_.rect, x, y)) return;
    setHighlight((y - menu_.rect.y) / kMenuItemHeight);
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

  // After a window changed: in front windows the desktop window goes with the last window.
  void windowsChanged() {
    if (!wholeDialog() && shownWindows().empty()) closeWindow();
  }

  static void alertShown(void* context, AlertType type, const char* message, const char* explanation) {
    auto* self = static_cast<Impl*>(context);
    try {
      // A standard alert tells the presenter nothing when it goes; its window's close event does.
      if (!self->wholeDialog())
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
      // A new window may get the same address: its texture is made afresh.
      auto& previous = self->previous_;
      previous.erase(std::remove(previous.begin(), previous.end(), window), previous.end());
      self->windowsChanged();
      if (self->before_.windowClosed) self->before_.windowClosed(self->before_.context, window, title);
    } catch (...) {
    }
  }

  // The desktop window was closed: the loop's owner treats it as a cancel; nothing to say.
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
  bool started_ = false;
  bool sdlStarted_ = false;
  SDL_Window* sdlWindow_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::string sdlTitle_;
  bool focusPending_ = false;  // a front window's desktop window is to take the focus once shown
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  std::vector<WindowRef> stack_;     // shown windows, back to front
  std::vector<WindowRef> previous_;  // what the last refresh showed
  std::map<WindowRef, Texture> textures_;
  OpenMenu menu_;
  HelpViewer help_;  // waits for its viewers when the front end goes
  std::unique_ptr<Accessibility> a11y_;  // null without an accessibility bus
  bool closed_ = false;
  int failures_ = 0;
};

DesktopFrontEnd::DesktopFrontEnd(PrintDialog& dialog, DesktopConfig config)
    : impl_(std::make_unique<Impl>(dialog, std::move(config))) {}

DesktopFrontEnd::~DesktopFrontEnd() = default;

bool DesktopFrontEnd::start(std::string& error) { return impl_->start(error); }

int DesktopFrontEnd::run() { return impl_->run(); }

}  // namespace host
