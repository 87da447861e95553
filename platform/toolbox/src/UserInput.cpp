// The host's input primitives: clicks, popup choices, focus, typed characters and editing keys,
// delivered through the same events a user's input would cause.
#include "ControlObject.h"
#include "MenuObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <PlatformBase/Wipe.h>
#include <Toolbox/Repaint.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The outcome record of the key press under way, for a button that Return or Escape presses.
TBInputOutcome* gKeyOutcome = nullptr;

// Holds a reference to a target for the length of an input action.
class TargetHold {
 public:
  explicit TargetHold(OpaqueEventTargetRef* target) : target_(target) {
    if (target_) TBRetainTarget(target_);
  }
  ~TargetHold() {
    if (target_) TBReleaseTarget(target_);
  }
  TargetHold(const TargetHold&) = delete;
  TargetHold& operator=(const TargetHold&) = delete;

 private:
  OpaqueEventTargetRef* target_;
};

void resetOutcome(TBInputOutcome* outcome) {
  if (!outcome) return;
  std::memset(outcome, 0, sizeof *outcome);
  outcome->hitStatus = eventNotHandledErr;
  outcome->commandStatus = eventNotHandledErr;
}

// Input meant for a window behind the modal one is refused as the system refuses it: with a
// beep, and nothing else happens.
OSStatus refuseBehindModal() {
  SysBeep(10);
  return kTBWindowBlockedErr;
}

// Whether a user could reach the control now.
OSStatus checkReachable(ControlRef control) {
  if (!control) return paramErr;
  if (!TBIsLiveControl(control)) return errUnknownControl;
  WindowRef w = control->window;
  if (!TBIsLiveWindow(w) || !w->visible || !TBIsEffectivelyVisible(control)) return kTBControlNotVisibleErr;
  if (TBWindowBlockedByModal(w)) return refuseBehindModal();
  if (!TBIsEffectivelyEnabled(control)) return kTBControlNotEnabledErr;
  return noErr;
}

// Sends the hit and, when nobody took it, the control's (or the chosen item's) command.
void deliverClick(ControlRef control, TBInputOutcome* outcome) {
  TargetHold hold(control);
  OSStatus hit = TBSendControlEvent(control, kEventClassControl, kEventControlHit);
  if (outcome) outcome->hitStatus = hit;
  if (hit != eventNotHandledErr || !TBIsLiveControl(control) || !TBIsLiveWindow(control->window)) return;
  UInt32 command = control->command;
  UInt32 attributes = kHICommandFromControl;
  MenuRef menu = nullptr;
  auto item = static_cast<MenuItemIndex>(control->value);
  if (TBKindInfo(control->kind).items == ItemChoice::ValueCommand && control->menu && item >= 1 && item <= control->menu->items.size() &&
      control->menu->items[item - 1u].command) {
    command = control->menu->items[item - 1u].command;
    attributes = kHICommandFromMenu;
    menu = control->menu;
  }
  if (!command) return;
  OSStatus status = TBSendCommand(GetWindowEventTarget(control->window), command, attributes, control, menu, item);
  if (outcome) {
    outcome->commandSent = true;
    outcome->commandID = command;
    outcome->commandStatus = status;
  }
}

// A new raw keyboard event with the key's parameters.
EventRef newKeyEvent(UInt32 kind, UInt32 keyCode, const std::u16string& units) {
  EventRef e = TBNewEvent(kEventClassKeyboard, kind);
  if (!e) return nullptr;
  char mac = units.size() == 1 && units[0] < 0x80 ? static_cast<char>(units[0]) : '?';
  UInt32 modifiers = 0;
  if (SetEventParameter(e, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode) != noErr ||
      SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &mac) != noErr ||
      SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers) != noErr ||
      SetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, static_cast<ByteCount>(units.size() * 2),
                        units.data()) != noErr) {
    ReleaseEvent(e);
    return nullptr;
  }
  return e;
}

// Sends an event to the field when it is still there, else to the window.
OSStatus sendToFocus(EventRef e, ControlRef field, WindowRef window) {
  if (TBIsLiveControl(field)) return SendEventToEventTarget(e, field);
  if (TBIsLiveWindow(window)) return SendEventToEventTarget(e, window);
  return noErr;
}

// One key into the window: key filter of the focused field, the Unicode text event, key up.
OSStatus deliverKey(WindowRef window, UInt32 keyCode, UnicodeScalarValue character, TBInputOutcome* outcome) {
  ControlRef field = window->focus;
  TargetHold holdWindow(window);
  TargetHold holdField(field);
  std::u16string units;
  TBAppendScalar(&units, character);

  bool refused = false;
  if (field && field->keyFilter) {
    SInt16 key = static_cast<SInt16>(keyCode);
    SInt16 charCode = static_cast<SInt16>(character <= 0xFFFF ? character : 0xFFFD);
    SInt16 original = charCode;
    EventModifiers modifiers = 0;
    refused = field->keyFilter(field, &key, &charCode, &modifiers) == kControlKeyFilterBlockKey;
    if (!refused && charCode != original) units = std::u16string(1, static_cast<char16_t>(charCode));
  }
  if (outcome) outcome->refused = refused;

  EventRef down = newKeyEvent(kEventRawKeyDown, keyCode, units);
  if (!down) return memFullErr;
  if (!refused) {
    EventRef text = TBNewEvent(kEventClassTextInput, kEventTextInputUnicodeForKeyEvent);
    if (!text) {
      ReleaseEvent(down);
      return memFullErr;
    }
    OSStatus status = SetEventParameter(text, kEventParamTextInputSendText, typeUnicodeText,
                                        static_cast<ByteCount>(units.size() * 2), units.data());
    if (status == noErr)
      status = SetEventParameter(text, kEventParamTextInputSendKeyboardEvent, typeEventRef, sizeof down, &down);
    if (status == noErr) {
      TBInputOutcome* saved = gKeyOutcome;
      gKeyOutcome = outcome;
      sendToFocus(text, field, window);
      gKeyOutcome = saved;
    }
    ReleaseEvent(text);
  }
  ReleaseEvent(down);

  EventRef up = newKeyEvent(kEventRawKeyUp, keyCode, units);
  if (!up) return memFullErr;
  sendToFocus(up, field, window);
  ReleaseEvent(up);
  return noErr;
}

// The front window if input can go to it.
OSStatus frontWindowForKeys(WindowRef* out) {
  *out = FrontNonFloatingWindow();
  if (!*out) return kTBNoFrontWindowErr;
  if (TBWindowBlockedByModal(*out)) return refuseBehindModal();
  return noErr;
}

struct KeyInfo {
  TBKey key;
  const char* name;
  UInt32 keyCode;
  UnicodeScalarValue character;
};

const KeyInfo kKeys[] = {
    {kTBKeyBackspace, "backspace", 51, 8}, {kTBKeyDelete, "delete", 117, 127}, {kTBKeyLeft, "left", 123, 28},
    {kTBKeyRight, "right", 124, 29},       {kTBKeyTab, "tab", 48, 9},          {kTBKeyReturn, "return", 36, 13},
    {kTBKeyEscape, "escape", 53, 27},      {kTBKeyHome, "home", 115, 1},       {kTBKeyEnd, "end", 119, 4},
};

}  // namespace

void TBPressButtonForKey(ControlRef button) {
  if (checkReachable(button) != noErr) return;
  deliverClick(button, gKeyOutcome);
}

extern "C" {

WindowRef TBFrontWindow(void) { return FrontNonFloatingWindow(); }

OSStatus TBPressInWindow(WindowRef window, Point contentPoint, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  if (!outControl) return paramErr;
  if (!window->visible) return kTBControlNotVisibleErr;
  if (TBWindowBlockedByModal(window)) return refuseBehindModal();
  *outControl = TBFindControlAt(window, contentPoint);
  return noErr;
}

OSStatus TBClickControl(ControlRef control, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  return TBGuard([&]() -> OSStatus {
    switch (TBKindInfo(control->kind).click) {
      case ClickEffect::Toggle:
        SetControl32BitValue(control, control->value == 1 ? 0 : 1);
        break;
      case ClickEffect::Select:
        SetControl32BitValue(control, 1);
        break;
      case ClickEffect::Focus:
        TBSetFocusInternal(control->window, control, false);
        break;
      case ClickEffect::None:
        break;
    }
    deliverClick(control, outOutcome);
    return noErr;
  });
}

OSStatus TBChoosePopupItem(ControlRef control, MenuItemIndex item, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  if (!TBHasItems(control->kind) || !control->menu) return kTBWrongControlKindErr;
  if (item < 1 || item > control->menu->items.size()) return kTBItemOutOfRangeErr;
  if (!IsMenuItemEnabled(control->menu, item)) return kTBItemDisabledErr;
  return TBGuard([&]() -> OSStatus {
    if (TBKindInfo(control->kind).items == ItemChoice::FieldText) {
      TargetHold hold(control);
      TBSetFieldText(control, control->menu->items[item - 1u].text);
      OSStatus chosen = TBSendControlEvent(control, kEventClassHIComboBox, kEventComboBoxListItemSelected);
      if (outOutcome) outOutcome->hitStatus = chosen;
      return noErr;
    }
    SetControl32BitValue(control, item);
    deliverClick(control, outOutcome);
    return noErr;
  });
}

OSStatus TBChoosePopupItemWithText(ControlRef control, const char* utf8Text, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  if (!utf8Text) return paramErr;
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  if (!TBHasItems(control->kind) || !control->menu) return kTBWrongControlKindErr;
  const auto& items = control->menu->items;
  for (size_t i = 0; i < items.size() && i < 0xFFFF; ++i) {
    bool same = TBGuardValue(false, [&] { return TBUtf8(items[i].text) == utf8Text; });
    if (same) return TBChoosePopupItem(control, static_cast<MenuItemIndex>(i + 1), outOutcome);
  }
  return kTBItemNotFoundErr;
}

OSStatus TBFocusControl(ControlRef control) {
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  if (!TBIsEditKind(control->kind)) return kTBWrongControlKindErr;
  TBSetFocusInternal(control->window, control, false);
  return noErr;
}

OSStatus TBTypeCharacter(UnicodeScalarValue character, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return kTBBadTextErr;
  WindowRef window = nullptr;
  OSStatus status = frontWindowForKeys(&window);
  if (status != noErr) return status;
  if (!window->focus) return kTBNoFocusErr;
  return TBGuard([&]() -> OSStatus { return deliverKey(window, 0, character, outOutcome); });
}

OSStatus TBTypeText(const char* utf8Text) {
  if (!utf8Text) return paramErr;
  size_t length = std::strlen(utf8Text);
  std::u16string check;
  // The text may be a code typed into a password field: the checked copy does not stay behind.
  PlatformBase::WipeAtExit wipe(check);
  if (!TBGuardValue(false, [&] { return TBUtf16FromUtf8(utf8Text, length, &check); })) return kTBBadTextErr;
  size_t pos = 0;
  while (pos < length) {
    UnicodeScalarValue c = 0;
    TBNextScalar(utf8Text, length, &pos, &c);
    OSStatus status = TBTypeCharacter(c, nullptr);
    if (status != noErr) return status;
  }
  return noErr;
}

OSStatus TBPressKey(TBKey key, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  for (const auto& k : kKeys) {
    if (k.key != key) continue;
    WindowRef window = nullptr;
    OSStatus status = frontWindowForKeys(&window);
    if (status != noErr) return status;
    return TBGuard([&]() -> OSStatus { return deliverKey(window, k.keyCode, k.character, outOutcome); });
  }
  return paramErr;
}

const char* TBKeyName(TBKey key) {
  for (const auto& k : kKeys)
    if (k.key == key) return k.name;
  return nullptr;
}

const char* TBKeyNameList(void) {
  return TBGuardValue("", [] {
    static const std::string list = [] {
      std::string names;
      for (const auto& k : kKeys) names += std::string(names.empty() ? "" : ", ") + k.name;
      return names;
    }();
    return list.c_str();
  });
}

Boolean TBKeyFromName(const char* name, TBKey* outKey) {
  if (!name || !outKey) return false;
  for (const auto& k : kKeys) {
    if (std::strcmp(name, k.name) == 0) {
      *outKey = k.key;
      return true;
    }
  }
  return false;
}

Boolean TBParseControlID(const char* text, ControlID* outID) {
  if (!text || !outID) return false;
  const char* colon = std::strrchr(text, ':');
  if (!colon || colon == text || colon - text > 4 || text[0] == ' ') return false;
  char sign[4] = {' ', ' ', ' ', ' '};
  for (const char* c = text; c < colon; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    if (u < 0x20 || u > 0x7e) return false;
    sign[c - text] = *c;
  }
  const char* p = colon + 1;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p == '\0') return false;
  long long value = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > 2147483648LL) return false;
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return false;
  outID->signature = PDE_FOUR_CHAR(sign[0], sign[1], sign[2], sign[3]);
  outID->id = static_cast<SInt32>(value);
  return true;
}

Boolean TBFormatControlID(const ControlID* id, char* buffer, size_t size) {
  if (!id || !buffer || size == 0) return false;
  char sign[5] = {};
  for (int i = 0; i < 4; ++i) {
    unsigned char c = static_cast<unsigned char>((id->signature >> (24 - 8 * i)) & 0xff);
    sign[i] = (c >= 0x20 && c <= 0x7e) ? static_cast<char>(c) : '?';
  }
  for (int i = 3; i >= 0 && sign[i] == ' '; --i) sign[i] = '\0';
  int written = std::snprintf(buffer, size, "%s:%d", sign, static_cast<int>(id->id));
  if (written < 0 || static_cast<size_t>(written) >= size) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

const char* TBControlKindName(ControlRef control) { return TBIsLiveControl(control) ? TBKindName(control->kind) : ""; }

const char* TBStatusDescription(OSStatus status) {
  switch (status) {
    case kTBInputExhaustedErr:
      return "input ran out while a modal window was up";
    case kTBControlNotVisibleErr:
      return "control is not visible";
    case kTBControlNotEnabledErr:
      return "control is disabled";
    case kTBNoFocusErr:
      return "no field has the keyboard focus";
    case kTBWrongControlKindErr:
      return "control does not take this action";
    case kTBItemOutOfRangeErr:
      return "no such item";
    case kTBItemNotFoundErr:
      return "no item with that text";
    case kTBWindowBlockedErr:
      return "a modal window is in front";
    case kTBNoFrontWindowErr:
      return "no window is shown";
    case kTBBadTextErr:
      return "text is not valid UTF-8";
    case kTBItemDisabledErr:
      return "item is disabled";
    case errUnknownControl:
      return "no such control";
    case errInvalidWindowRef:
      return "no such window";
    case kIBCarbonRuntimeCantFindNibFile:
      return "nib file not found";
    case kIBCarbonRuntimeObjectNotOfRequestedType:
      return "nib file is not valid";
    case kIBCarbonRuntimeCantFindObject:
      return "no such window in the nib";
    case paramErr:
      return "bad argument";
    case memFullErr:
      return "out of memory";
    default:
      return nullptr;
  }
}

}  // extern "C"
