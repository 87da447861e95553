// The objects behind the toolbox's references: event targets (the application, windows,
// controls), handler installations, events, menus; and the registries that tell live references
// from stale ones.
//
// Targets and installations are reference-counted inside the toolbox: the owner (window list,
// parent control, target) holds one reference and every dispatch that is under way holds one
// more, so a window or control disposed of by a handler stays in memory, marked dead, until the
// dispatch that reached it has unwound.
#pragma once

#include <Toolbox/Toolbox.h>

#include "ControlPainter.h"

#include <PlatformBase/Guard.h>

#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

struct OpaqueWindowPtr;
struct OpaqueControlRef;

enum class TargetKind { Application, Window, Control };

struct OpaqueEventHandlerRef {
  OpaqueEventTargetRef* target = nullptr;  // null once removed or once the target is gone
  EventHandlerUPP proc = nullptr;
  void* userData = nullptr;
  std::vector<EventTypeSpec> types;
  int refCount = 1;  // the target's list holds one; each dispatch that saw it holds one

  bool handles(UInt32 eventClass, UInt32 eventKind) const;
};

struct OpaqueEventTargetRef {
  explicit OpaqueEventTargetRef(TargetKind kind) : targetKind(kind) {}
  OpaqueEventTargetRef(const OpaqueEventTargetRef&) = delete;
  OpaqueEventTargetRef& operator=(const OpaqueEventTargetRef&) = delete;
  virtual ~OpaqueEventTargetRef();

  TargetKind targetKind;
  std::vector<OpaqueEventHandlerRef*> handlers;  // oldest first; dispatch runs them from the back
  int refCount = 1;
  bool alive = true;
};

// Bytes stored under a creator and a tag (control and window properties).
using PropertyStore = std::map<std::pair<OSType, OSType>, std::vector<UInt8>>;

struct OpaqueControlRef : OpaqueEventTargetRef {
  OpaqueControlRef() : OpaqueEventTargetRef(TargetKind::Control) {}
  ~OpaqueControlRef() override;

  ControlKind kind = ControlKind::UserPane;
  OpaqueWindowPtr* window = nullptr;
  OpaqueControlRef* parent = nullptr;
  std::vector<OpaqueControlRef*> children;  // view-tree order; each holds one reference
  bool isRoot = false;

  ControlID id{};
  Rect frame{};  // relative to the parent's top left (the root's: the content area)
  std::u16string title;
  std::u16string text;  // static text, field contents, scrolling text
  SInt32 value = 0;
  SInt32 minimum = 0;
  SInt32 maximum = 0;
  bool visible = true;
  bool enabled = true;
  bool active = true;
  UInt32 command = 0;
  SRefCon refCon = 0;
  MenuRef menu = nullptr;  // popups, tabs, lists, combo boxes: one reference held
  ControlKeyFilterUPP keyFilter = nullptr;
  ControlFontStyleRec font{};
  SInt16 selStart = 0;
  SInt16 selEnd = 0;
  bool singleLine = true;
  PropertyStore properties;
  std::map<OSType, std::vector<UInt8>> extraData;  // scrolling text settings kept as given
};

struct OpaqueWindowPtr : OpaqueEventTargetRef {
  OpaqueWindowPtr() : OpaqueEventTargetRef(TargetKind::Window) {}
  ~OpaqueWindowPtr() override;

  WindowClass windowClass = kDocumentWindowClass;
  WindowAttributes attributes = 0;
  Rect contentBounds{};  // global
  std::u16string title;
  OpaqueControlRef* root = nullptr;
  OpaqueGrafPtr* port = nullptr;
  ControlRef defaultButton = nullptr;
  ControlRef cancelButton = nullptr;
  ControlRef focus = nullptr;
  bool visible = false;
  bool isStandardAlert = false;  // shown to the presenter as an alert, not as a window
  SRefCon refCon = 0;
  PropertyStore properties;
};

struct MenuItemRecord {
  std::u16string text;
  MenuCommand command = 0;
  URefCon refCon = 0;
  MenuItemAttributes attributes = 0;
  bool enabled = true;
};

struct OpaqueMenuRef {
  int refCount = 1;
  MenuID id = 0;
  std::u16string title;
  URefCon refCon = 0;
  bool enabled = true;
  std::vector<MenuItemRecord> items;
  std::vector<OpaqueControlRef*> owners;  // controls showing this menu (not retained)
};

struct EventParamRecord {
  EventParamType type = 0;
  std::vector<UInt8> bytes;
};

struct OpaqueEventRef {
  int refCount = 1;
  UInt32 eventClass = 0;
  UInt32 eventKind = 0;
  EventTime when = 0;
  EventAttributes attributes = 0;
  std::map<EventParamName, EventParamRecord> params;
};

// ---- live references ----------------------------------------------------------------------

bool TBIsLiveWindow(WindowRef window);
bool TBIsLiveControl(ControlRef control);
bool TBIsLiveMenu(MenuRef menu);
bool TBIsLiveHandler(EventHandlerRef handler);
void TBRegisterWindow(WindowRef window);
void TBUnregisterWindow(WindowRef window);
void TBRegisterControl(ControlRef control);
void TBUnregisterControl(ControlRef control);
void TBRegisterMenu(MenuRef menu);
void TBUnregisterMenu(MenuRef menu);
void TBRegisterHandler(EventHandlerRef handler);
void TBUnregisterHandler(EventHandlerRef handler);

void TBRetainTarget(OpaqueEventTargetRef* target);
void TBReleaseTarget(OpaqueEventTargetRef* target);
void TBReleaseHandler(OpaqueEventHandlerRef* handler);
// Detaches and releases every installation of the target (it is going away).
void TBRemoveAllHandlers(OpaqueEventTargetRef* target);
OpaqueEventTargetRef* TBApplicationTarget();

// ---- events -------------------------------------------------------------------------------

// A new event (nullptr when out of memory); the caller releases it with ReleaseEvent.
EventRef TBNewEvent(UInt32 eventClass, UInt32 eventKind);
// Sends a control event whose direct object is the control; returns the dispatch status.
OSStatus TBSendControlEvent(ControlRef control, UInt32 eventClass, UInt32 eventKind);
OSStatus TBSendWindowEvent(WindowRef window, UInt32 eventKind);
// Sends kEventCommandProcess for the command to the target.
OSStatus TBSendCommandRecord(EventTargetRef target, const HICommandExtended& command);
OSStatus TBSendCommand(EventTargetRef target, UInt32 commandID, UInt32 attributes, ControlRef control, MenuRef menu,
                       MenuItemIndex item);

// The target's own reaction to an event that its handlers passed on (StandardBehaviour.cpp).
OSStatus TBStandardBehaviour(OpaqueEventTargetRef* target, EventRef event);

// ---- controls and windows (Controls.cpp, Windows.cpp) ---------------------------------------

// A new control of the kind in the window's root control (nullptr when out of memory).
OpaqueControlRef* TBNewControl(OpaqueWindowPtr* window, ControlKind kind, const Rect& windowBounds);
// Adds child as the last child of parent (which holds a reference from then on).
void TBAttachControl(OpaqueControlRef* parent, OpaqueControlRef* child);
// Removes the control from its parent; the caller takes over the parent's reference.
void TBDetachControl(OpaqueControlRef* control);
// Window-local position of the control's top left.
Point TBControlOrigin(const OpaqueControlRef* control);
Rect TBControlWindowBounds(const OpaqueControlRef* control);
// Sets the owner window of the control and everything it holds.
void TBSetControlWindow(OpaqueControlRef* control, OpaqueWindowPtr* window);
// The control and everything in it, in view-tree order (depth first).
void TBCollectControls(OpaqueControlRef* control, std::vector<OpaqueControlRef*>* out);
bool TBIsEffectivelyVisible(const OpaqueControlRef* control);
bool TBIsEffectivelyEnabled(const OpaqueControlRef* control);
bool TBIsEditKind(ControlKind kind);  // edit text, password, combo box
bool TBHasItems(ControlKind kind);    // popup, tab, list, combo box
// The control (or something in it) is going: clear the window's references to it.
void TBForgetControlInWindow(OpaqueWindowPtr* window, OpaqueControlRef* control);
// Fits the value within minimum and maximum (when maximum >= minimum).
void TBClampValue(OpaqueControlRef* control);
// The popup's menu changed its item count: the maximum follows.
void TBMenuItemCountChanged(OpaqueMenuRef* menu);
void TBSetControlMenu(OpaqueControlRef* control, OpaqueMenuRef* menu);
// Kind names as nibs spell them.
const char* TBKindName(ControlKind kind);
bool TBKindFromName(const std::string& name, ControlKind* kind);
// Effective font of the control.
void TBControlFont(const OpaqueControlRef* control, double* size, bool* bold, int* justification);

// Bring to front / stacking order (front first).
std::vector<OpaqueWindowPtr*>& TBWindowList();
int TBTitleBarHeight(const OpaqueWindowPtr* window);

// ---- text (UnicodeText.cpp) ----------------------------------------------------------------

std::u16string TBStringFromCF(CFStringRef string);
CFStringRef TBCreateCFString(const std::u16string& text);  // new reference, or NULL
std::string TBUtf8(const std::u16string& text);
// UTF-8 to UTF-16; false for invalid UTF-8.
bool TBUtf16FromUtf8(const char* bytes, size_t length, std::u16string* out);
// The next scalar value of UTF-8 text at *pos; false for invalid UTF-8.
bool TBNextScalar(const char* bytes, size_t length, size_t* pos, UnicodeScalarValue* out);
void TBAppendScalar(std::u16string* text, UnicodeScalarValue scalar);

// ---- presenters, input, modal loops ------------------------------------------------------------

void TBPresentAlert(AlertType type, const std::u16string& message, const std::u16string* explanation);
void TBPresentBeep(SInt16 duration);
void TBPresentHelp(const std::string& book, const std::string* page, const std::string* anchor);
void TBPresentWindowShown(WindowRef window);
void TBPresentWindowClosed(WindowRef window);
void TBPresentInputExhausted(WindowRef window);

// The modal loop running on the window ends (the window is going).
void TBEndModalLoopsForWindow(WindowRef window);
// True when input to the window is held back by a modal window in front of it.
bool TBWindowBlockedByModal(WindowRef window);

// ---- keyboard focus and editing (KeyboardFocus.cpp, TextEditing.cpp) ---------------------------

void TBSetFocusInternal(OpaqueWindowPtr* window, OpaqueControlRef* control, bool selectAll);
// The field took text: replaces the selection, caret after it.
void TBReplaceSelection(OpaqueControlRef* field, const std::u16string& insert);
void TBSetFieldText(OpaqueControlRef* field, const std::u16string& text);

// Presses a button for a key (Return, Escape): a click whose outcome goes to the key press under
// way (UserInput.cpp).
void TBPressButtonForKey(ControlRef button);

// ---- painting (WindowRender.cpp) ---------------------------------------------------------------

// Paints the control's kind into its window's port.
void TBPaintControl(OpaqueControlRef* control);
// Sends draw events to the control and the visible controls it holds, with the port current.
void TBDrawControlTree(OpaqueControlRef* control);

// ---- exceptions never leave an exported function -------------------------------------------

// The toolbox's statuses for PlatformBase::Guarded: memFullErr when memory runs out,
// eventInternalErr for any other exception.
template <typename F>
OSStatus TBGuard(F&& body) noexcept {
  return PlatformBase::Guarded<OSStatus>(memFullErr, eventInternalErr, std::forward<F>(body));
}

template <typename T, typename F>
T TBGuardValue(T fallback, F&& body) noexcept {
  return PlatformBase::Guarded<T>(fallback, std::forward<F>(body));
}

template <typename F>
void TBGuardVoid(F&& body) noexcept {
  PlatformBase::GuardedVoid(std::forward<F>(body));
}

// ---- properties (ControlData.cpp) ----------------------------------------------------------

OSStatus TBPropertySet(PropertyStore& store, OSType creator, OSType tag, ByteCount size, const void* data);
OSStatus TBPropertyGet(const PropertyStore& store, OSType creator, OSType tag, ByteCount bufferSize, ByteCount* actualSize,
                       void* buffer);
OSStatus TBPropertySize(const PropertyStore& store, OSType creator, OSType tag, ByteCount* size);
OSStatus TBPropertyRemove(PropertyStore& store, OSType creator, OSType tag);

// Disposes of the control and what it holds (Controls.cpp).
void TBDisposeControlTree(OpaqueControlRef* control);
// A window's root control.
OpaqueControlRef* TBNewRootControl(OpaqueWindowPtr* window);
