// Standard alerts: a window with the message, the explanation and the buttons, run in a modal
// loop until one of its buttons is pressed.
#include "AddressArena.h"
#include "ControlObject.h"
#include "ControlPainter.h"
#include "Presenters.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <algorithm>
#include <unordered_set>

// Builds, runs and tears down modal alert windows. CreateStandardAlert fills a record and has
// buildAlert lay out its window; only a fully built record enters the set behind liveDialogs,
// which the other calls check before they touch a reference. While RunStandardAlert's loop runs, a
// button press reaches alertEventHandler, which stores the item in the record and quits the loop.
// RunStandardAlert then disposes of the alert, so a reference can be run once.
struct OpaqueDialogPtr : TBNeverReusedAddress<OpaqueDialogPtr> {
  WindowRef window = nullptr;
  AlertType type = kAlertStopAlert;
  std::u16string message;
  std::u16string explanation;
  bool hasExplanation = false;
  DialogItemIndex itemHit = 0;
};

namespace {

constexpr int kAlertWidth = 420;
constexpr int kTextLeft = 80;
constexpr int kTextWidth = kAlertWidth - kTextLeft - 20;
constexpr int kButtonHeight = 20;

// Keyed by plain address, so a stale reference can be looked up without being dereferenced. Dialog
// addresses are never handed out twice, so a disposed one stays refused.
std::unordered_set<const void*>& liveDialogs() {
  static auto* set = new std::unordered_set<const void*>;
  return *set;
}

// A button's text: the standard text for the "default text" marker.
bool buttonText(CFStringRef given, const char16_t* standard, bool nullIsStandard, std::u16string* out) {
  // The marker is the pointer value -1, not a string, so it must be caught before the conversion
  // below. A null text means the standard title for the default button only; for the others it
  // means no button.
  if (given == reinterpret_cast<CFStringRef>(static_cast<intptr_t>(-1)) || (!given && nullIsStandard)) {
    *out = standard;
    return true;
  }
  if (!given) return false;
  *out = TBStringFromCF(given);
  return true;
}

// Presses of the alert's buttons end its loop with their item.
OSStatus alertEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* dialog = static_cast<OpaqueDialogPtr*>(userData);
  ControlRef control = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) != noErr)
    return eventNotHandledErr;
  ControlID id{};
  // The handler sits on the window, so hits of all its controls can arrive here; those without the
  // alert's signature are passed on.
  if (GetControlID(control, &id) != noErr || id.signature != kTBAlertButtonSignature) return eventNotHandledErr;
  dialog->itemHit = static_cast<DialogItemIndex>(id.id);
  QuitAppModalLoopForWindow(dialog->window);
  // Any result but eventNotHandledErr ends the chain, so the window's standard behaviour and the
  // application don't get this hit.
  return noErr;
}

int textHeight(const std::u16string& text, double size, bool bold) {
  int w = 0, h = 0;
  MeasureText(TBUtf8(text), size, bold, kTextWidth, &w, &h);
  // The floor keeps room for one line even when the measured height is small: 17 for the 13-point
  // message, 15 for the 11-point explanation.
  return std::max(h, static_cast<int>(size) + 4);
}

int buttonWidth(const std::u16string& title) {
  int w = 0, h = 0;
  MeasureText(TBUtf8(title), 13.0, false, 0, &w, &h);
  // 14 units of padding on each side, but at least 69 wide: a text of 30 gives 69, one of 60 gives
  // 88.
  return std::max(69, w + 28);
}

// Builds the alert's window and controls.
OSStatus buildAlert(OpaqueDialogPtr* d, const AlertStdCFStringAlertParamRec& p) {
  struct Button {
    DialogItemIndex item;
    std::u16string title;
    UInt32 command;
  };
  std::vector<Button> buttons;  // right to left
  std::u16string title;
  // The order of these pushes is the order on screen, the default button rightmost.
  if (buttonText(p.defaultText, u"OK", true, &title)) buttons.push_back({kAlertStdAlertOKButton, title, kHICommandOK});
  if (buttonText(p.cancelText, u"Cancel", false, &title))
    buttons.push_back({kAlertStdAlertCancelButton, title, kHICommandCancel});
  if (buttonText(p.otherText, u"Don't Save", false, &title)) buttons.push_back({kAlertStdAlertOtherButton, title, 0});

  int messageHeight = textHeight(d->message, 13.0, true);
  int explanationHeight = d->hasExplanation ? textHeight(d->explanation, 11.0, false) : 0;
  int textBottom = 16 + messageHeight + (d->hasExplanation ? 8 + explanationHeight : 0);
  // The text area counts as at least 80 high. With a 17-high message alone, textBottom is 33, so
  // the height is 80 + 20 + 20 + 16 = 136 and the buttons start at 100.
  int height = std::max(textBottom, 16 + 64) + 20 + kButtonHeight + 16;
  Rect bounds{100, 100, static_cast<SInt16>(100 + height), static_cast<SInt16>(100 + kAlertWidth)};
  OSStatus status = CreateNewWindow(kAlertWindowClass, kWindowNoAttributes, &bounds, &d->window);
  if (status != noErr) return status;
  d->window->isStandardAlert = true;
  d->window->title = d->message;

  ControlFontStyleRec font{};
  font.flags = kControlUseSizeMask | kControlUseFaceMask;
  font.size = 13;
  font.style = 1;
  Rect r{16, kTextLeft, static_cast<SInt16>(16 + messageHeight), kTextLeft + kTextWidth};
  OpaqueControlRef* text = TBNewControl(d->window, ControlKind::StaticText, r);
  // Failures from here on leave a half-built window in the record; CreateStandardAlert disposes of
  // it.
  if (!text) return memFullErr;
  text->text = d->message;
  text->font = font;
  if (d->hasExplanation) {
    r.top = static_cast<SInt16>(r.bottom + 8);
    r.bottom = static_cast<SInt16>(r.top + explanationHeight);
    text = TBNewControl(d->window, ControlKind::StaticText, r);
    if (!text) return memFullErr;
    text->text = d->explanation;
    font.size = 11;
    font.style = 0;
    text->font = font;
  }

  int right = kAlertWidth - 20;
  int top = height - 16 - kButtonHeight;
  // Each button is placed leftwards from the previous one: a 69-wide first button spans 331 to
  // 400, and the next one ends at 319.
  for (const auto& b : buttons) {
    int w = buttonWidth(b.title);
    Rect br{static_cast<SInt16>(top), static_cast<SInt16>(right - w), static_cast<SInt16>(top + kButtonHeight),
            static_cast<SInt16>(right)};
    OpaqueControlRef* button = TBNewControl(d->window, ControlKind::PushButton, br);
    if (!button) return memFullErr;
    button->title = b.title;
    button->id = ControlID{kTBAlertButtonSignature, b.item};
    button->command = b.command;
    if (b.item == p.defaultButton) d->window->defaultButton = button;
    if (b.item == p.cancelButton) d->window->cancelButton = button;
    right -= w + 12;
  }
  // Help stands alone at the left edge. It carries the alert's signature too, so pressing it also
  // ends the loop.
  if (p.helpButton) {
    Rect hr{static_cast<SInt16>(top), 20, static_cast<SInt16>(top + kButtonHeight), 44};
    OpaqueControlRef* help = TBNewControl(d->window, ControlKind::PushButton, hr);
    if (!help) return memFullErr;
    help->title = u"?";
    help->id = ControlID{kTBAlertButtonSignature, kAlertStdAlertHelpButton};
  }
  const EventTypeSpec hit = {kEventClassControl, kEventControlHit};
  // The handler keeps the bare record pointer, so the record must outlive the window.
  return InstallEventHandler(GetWindowEventTarget(d->window), alertEventHandler, 1, &hit, d, nullptr);
}

}  // namespace

extern "C" {

OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamPtr param, UInt32 version) {
  if (!param) return paramErr;
  *param = AlertStdCFStringAlertParamRec{};
  param->version = version;
  // The cancel and other texts stay null, so an alert with these defaults has a single OK button.
  param->defaultText = kAlertDefaultOKText;
  param->defaultButton = kAlertStdAlertOKButton;
  param->position = kWindowDefaultPosition;
  return noErr;
}

OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert) {
  if (!outAlert) return paramErr;
  *outAlert = nullptr;
  if (!error) return paramErr;
  return TBGuard([&]() -> OSStatus {
    AlertStdCFStringAlertParamRec p;
    if (param) {
      p = *param;
    } else {
      GetStandardAlertDefaultParams(&p, kStdCFStringAlertVersionOne);
    }
    auto* d = new OpaqueDialogPtr;
    OSStatus status;
    // Exceptions become a status here, so that thrown and returned failures share the cleanup
    // below.
    try {
      d->type = alertType;
      d->message = TBStringFromCF(error);
      d->hasExplanation = explanation != nullptr;
      d->explanation = TBStringFromCF(explanation);
      status = buildAlert(d, p);
      if (status == noErr) liveDialogs().insert(d);
    } catch (...) {
      status = memFullErr;
    }
    if (status != noErr) {
      DisposeWindow(d->window);
      delete d;
      return status;
    }
    *outAlert = d;
    return noErr;
  });
}

OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP, DialogItemIndex* outItemHit) {
  if (outItemHit) *outItemHit = 0;
  if (!inAlert || !liveDialogs().count(inAlert)) return paramErr;
  return TBGuard([&]() -> OSStatus {
    // Stays 0 if the loop ends without a button press.
    inAlert->itemHit = 0;
    ShowWindow(inAlert->window);
    TBPresentAlert(inAlert->type, inAlert->message, inAlert->hasExplanation ? &inAlert->explanation : nullptr);
    OSStatus status = RunAppModalLoopForWindow(inAlert->window);
    // Read before DisposeDialog, which frees the record.
    DialogItemIndex item = inAlert->itemHit;
    DisposeDialog(inAlert);
    if (outItemHit) *outItemHit = item;
    return status;
  });
}

WindowRef GetDialogWindow(DialogRef dialog) {
  if (!dialog || !liveDialogs().count(dialog)) return nullptr;
  // The window may have been disposed of separately while the dialog is still registered.
  return TBIsLiveWindow(dialog->window) ? dialog->window : nullptr;
}

void DisposeDialog(DialogRef theDialog) {
  // The erase is both check and removal, so a second call with the same reference does nothing.
  if (!theDialog || !liveDialogs().erase(theDialog)) return;
  DisposeWindow(theDialog->window);
  delete theDialog;
}

}  // extern "C"
