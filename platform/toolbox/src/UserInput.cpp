// The host's input primitives: clicks, popup choices, focus, typed characters and keys, and the
// open popup menu that the keys and the mouse choose from, delivered through the same events a
// user's input would cause.
#include "ControlObject.h"
#include "MenuObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <PlatformBase/Wipe.h>
#include <Toolbox/Repaint.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The outcome record of the key press under way, for a button that Return or Escape presses.
TBInputOutcome* gKeyOutcome = nullptr;

// Holds a reference to a target for the length of an input action.
class TargetHold {
 public:
  // Null is accepted and holds nothing, so deliverKey can hold a window's focus without first
  // testing whether there is one.
  explicit TargetHold(OpaqueEventTargetRef* target) : target_(target) {
    if (target_) TBRetainTarget(target_);
  }
  ~TargetHold() {
    if (target_) TBReleaseTarget(target_);
  }
  // A copy would release the same reference a second time, so copying is ruled out.
  TargetHold(const TargetHold&) = delete;
  TargetHold& operator=(const TargetHold&) = delete;

 private:
  OpaqueEventTargetRef* target_;
};

void resetOutcome(TBInputOutcome* outcome) {
  if (!outcome) return;
  std::memset(outcome, 0, sizeof *outcome);
  // Zero is noErr, which would read as "handled", so both statuses start as not handled. The entry
  // points reset the record before their checks, and a refused action therefore leaves a
  // well-defined record.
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
  // The registry check has to come before any field of the control is read. The order of the
  // checks also decides the answer: a hidden control behind a modal window is reported as not
  // visible without a beep, and a disabled one there beeps and is reported as blocked.
  if (!TBIsLiveControl(control)) return errUnknownControl;
  WindowRef w = control->window;
  if (!TBIsLiveWindow(w) || !w->visible || !TBIsEffectivelyVisible(control)) return kTBControlNotVisibleErr;
  if (TBWindowBlockedByModal(w)) return refuseBehindModal();
  if (!TBIsEffectivelyEnabled(control)) return kTBControlNotEnabledErr;
  return noErr;
}

// What a click does to the control before its hit is sent.
void applyClickEffect(ControlRef control) {
  // The effect depends on the control's kind alone. It comes before the hit so that a handler of
  // the hit already finds the new value or focus.
  switch (TBKindInfo(control->kind).click) {
    case ClickEffect::Toggle:
      // Any value but 1 turns into 1, so a box holding 2 goes to 1 first and to 0 on the next
      // click.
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
}

// ---- the open popup menu ---------------------------------------------------------------------

bool menuIsOpen(WindowRef window) {
  // openMenu can outlive the control it names, so the control is looked up in the registry before
  // its menu is read. Callers may use window->openMenu->menu freely once this returns true.
  return TBIsLiveWindow(window) && window->openMenu && TBIsLiveControl(window->openMenu) && window->openMenu->menu;
}

// Closing only clears the window's two fields: no event is sent and the popup's value stays.
// Anyone who needs the popup or the highlighted item afterwards must copy them first.
void closeMenu(WindowRef window) {
  if (!TBIsLiveWindow(window)) return;
  window->openMenu = nullptr;
  window->menuHighlight = 0;
}

bool itemEnabled(ControlRef popup, MenuItemIndex item) {
  // Items count from 1, and 0 stands for no highlight, which fails here. The range test also
  // guards the items[item - 1] lookups that follow in the callers.
  return item >= 1 && item <= popup->menu->items.size() && IsMenuItemEnabled(popup->menu, item);
}

// The enabled item after (step 1) or before (step -1) the highlighted one, which stays when there
// is none; from no highlight, Down starts at the top and Up at the bottom.
MenuItemIndex nextEnabledItem(ControlRef popup, MenuItemIndex from, int step) {
  // MenuItemIndex is 16 bits wide, so counting stops at 65535. The loop runs on a signed long so
  // that stepping up from item 1 reaches 0 and ends instead of wrapping round.
  long count = static_cast<long>(std::min<size_t>(popup->menu->items.size(), 0xFFFF));
  // With items 1 and 3 enabled and 2 disabled, Down from 1 tries 2 and returns 3; Down from 3
  // tries 4, leaves the loop and returns 3 again. The highlight does not wrap from one end to the
  // other.
  long i = from == 0 ? (step > 0 ? 1 : count) : static_cast<long>(from) + step;
  for (; i >= 1 && i <= count; i += step)
    if (itemEnabled(popup, static_cast<MenuItemIndex>(i))) return static_cast<MenuItemIndex>(i);
  return from;
}

// A key while the window's menu is open: the menu takes it.
OSStatus menuKey(WindowRef window, TBKey key, TBInputOutcome* outcome) {
  // The caller must have checked menuIsOpen, since the popup is used here without another test.
  ControlRef popup = window->openMenu;
  switch (key) {
    case kTBKeyUp:
    case kTBKeyDown:
      window->menuHighlight = nextEnabledItem(popup, window->menuHighlight, key == kTBKeyUp ? -1 : 1);
      return noErr;
    case kTBKeyReturn:
    case kTBKeySpace:
      return TBChooseHighlightedMenuItem(window, outcome);
    case kTBKeyEscape:
      closeMenu(window);
      return noErr;
    default:
      // Keys the menu has no use for, such as Tab, are swallowed with success, so they do not
      // reach the focused control behind the menu.
      return noErr;
  }
}

// Sends the hit and, when nobody took it, the control's (or the chosen item's) command.
void deliverClick(ControlRef control, TBInputOutcome* outcome) {
  // A handler of the hit may dispose of the control. The hold keeps the object for the rest of
  // this function, but it does not keep the control live.
  TargetHold hold(control);
  OSStatus hit = TBSendControlEvent(control, kEventClassControl, kEventControlHit);
  if (outcome) outcome->hitStatus = hit;
  // Any status other than eventNotHandledErr ends the click here, an error from a handler
  // included. The control and its window are looked up again because the handlers have just run.
  if (hit != eventNotHandledErr || !TBIsLiveControl(control) || !TBIsLiveWindow(control->window)) return;
  UInt32 command = control->command;
  UInt32 attributes = kHICommandFromControl;
  MenuRef menu = nullptr;
  auto item = static_cast<MenuItemIndex>(control->value);
  // For kinds whose value picks a command, the chosen item's command wins over the control's own:
  // value 3 reads items[2]. An item without a command, or a value outside the menu, leaves the
  // control's command in place.
  if (TBKindInfo(control->kind).items == ItemChoice::ValueCommand && control->menu && item >= 1 && item <= control->menu->items.size() &&
      control->menu->items[item - 1u].command) {
    command = control->menu->items[item - 1u].command;
    attributes = kHICommandFromMenu;
    menu = control->menu;
  }
  // Command 0 means there is nothing to send, and commandSent then stays false in the outcome.
  if (!command) return;
  OSStatus status = TBSendCommand(GetWindowEventTarget(control->window), command, attributes, control, menu, item);
  if (outcome) {
    // Set even when nobody handled the command; commandStatus tells that apart.
    outcome->commandSent = true;
    outcome->commandID = command;
    outcome->commandStatus = status;
  }
}

// A new raw keyboard event with the key's parameters.
EventRef newKeyEvent(UInt32 kind, UInt32 keyCode, const std::u16string& units, UInt32 modifiers) {
  // The caller owns the event returned and must release it; nullptr means that it could not be
  // made or filled.
  EventRef e = TBNewEvent(kEventClassKeyboard, kind);
  if (!e) return nullptr;
  // The one-byte character code exists only for a single ASCII unit: "a" is stored as itself,
  // while an accented letter or a surrogate pair becomes '?'. The full text travels in the Unicode
  // parameter below.
  char mac = units.size() == 1 && units[0] < 0x80 ? static_cast<char>(units[0]) : '?';
  if (SetEventParameter(e, kEventParamKeyCode, typeUInt32, sizeof keyCode, &keyCode) != noErr ||
      SetEventParameter(e, kEventParamKeyMacCharCodes, typeChar, 1, &mac) != noErr ||
      SetEventParameter(e, kEventParamKeyModifiers, typeUInt32, sizeof modifiers, &modifiers) != noErr ||
      SetEventParameter(e, kEventParamKeyUnicodes, typeUnicodeText, static_cast<ByteCount>(units.size() * 2),
                        units.data()) != noErr) {
    // A half-filled event is released here, so callers have nothing to clean up on nullptr.
    ReleaseEvent(e);
    return nullptr;
  }
  return e;
}

// Sends an event to the field when it is still there, else to the window.
OSStatus sendToFocus(EventRef e, ControlRef field, WindowRef window) {
  // Checked at each send, because the text event before a key up may have removed the field or
  // closed the window. With both gone the event is dropped, which counts as success.
  if (TBIsLiveControl(field)) return SendEventToEventTarget(e, field);
  if (TBIsLiveWindow(window)) return SendEventToEventTarget(e, window);
  return noErr;
}

// One key into the window: key filter of the focused field, the Unicode text event, key up. The
// events go to the focused control (a field, or with full keyboard access a button, box or
// popup), else to the window.
OSStatus deliverKey(WindowRef window, UInt32 keyCode, UnicodeScalarValue character, EventModifiers modifierKeys,
                    TBInputOutcome* outcome) {
  // The focus is read once. When the key moves it, as Tab does, the key up still goes to the
  // control that was focused when the key went down.
  ControlRef field = window->focus;
  // Both are held because the filter and the event handlers run in the middle of this function and
  // may dispose of either.
  TargetHold holdWindow(window);
  TargetHold holdField(field);
  std::u16string units;
  TBAppendScalar(&units, character);

  bool refused = false;
  if (field && field->keyFilter && TBIsEditKind(field->kind)) {
    SInt16 key = static_cast<SInt16>(keyCode);
    // The filter takes a 16-bit character, so one beyond U+FFFF is shown to it as U+FFFD.
    SInt16 charCode = static_cast<SInt16>(character <= 0xFFFF ? character : 0xFFFD);
    SInt16 original = charCode;
    EventModifiers modifiers = modifierKeys;
    refused = field->keyFilter(field, &key, &charCode, &modifiers) == kControlKeyFilterBlockKey;
    // The text is replaced only if the filter changed the character. Otherwise a character beyond
    // U+FFFF, which the filter saw as U+FFFD, would lose its surrogate pair.
    if (!refused && charCode != original) units = std::u16string(1, static_cast<char16_t>(charCode));
  }
  if (outcome) outcome->refused = refused;

  // The raw key down is not sent by itself: it rides inside the text event, where windowKey finds
  // the modifiers that tell Shift+Tab from Tab.
  EventRef down = newKeyEvent(kEventRawKeyDown, keyCode, units, modifierKeys);
  if (!down) return memFullErr;
  // A refused key produces no text event, yet its key up below is still sent.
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
      // While the text event is handled, Return or Escape may press a button through
      // TBPressControlForKey, which writes the click's result into this record. The previous
      // pointer is put back afterwards, so a key pressed from inside a handler does not take over
      // the outer key's record.
      gKeyOutcome = outcome;
      sendToFocus(text, field, window);
      gKeyOutcome = saved;
    }
    ReleaseEvent(text);
  }
  ReleaseEvent(down);

  EventRef up = newKeyEvent(kEventRawKeyUp, keyCode, units, modifierKeys);
  if (!up) return memFullErr;
  sendToFocus(up, field, window);
  ReleaseEvent(up);
  return noErr;
}

// The front window if input can go to it.
OSStatus frontWindowForKeys(WindowRef* out) {
  *out = FrontNonFloatingWindow();
  if (!*out) return kTBNoFrontWindowErr;
  // *out is already set when the window is blocked, so callers must go by the status and not by
  // the pointer.
  if (TBWindowBlockedByModal(*out)) return refuseBehindModal();
  return noErr;
}

// One row per named key: what the host calls it, and what its events carry.
struct KeyInfo {
  TBKey key;
  const char* name;
  UInt32 keyCode;
  UnicodeScalarValue character;
  EventModifiers modifiers;
};

// The characters must match the codes that editField and windowKey switch on, for instance 28 and
// 29 for the arrows or 1 and 4 for Home and End. Tab and Shift+Tab share key code and character
// and differ only in the modifiers. The order of the rows is the order of TBKeyNameList.
const KeyInfo kKeys[] = {
    {kTBKeyBackspace, "backspace", 51, 8, 0}, {kTBKeyDelete, "delete", 117, 127, 0},
    {kTBKeyLeft, "left", 123, 28, 0},         {kTBKeyRight, "right", 124, 29, 0},
    {kTBKeyTab, "tab", 48, 9, 0},             {kTBKeyReturn, "return", 36, 13, 0},
    {kTBKeyEscape, "escape", 53, 27, 0},      {kTBKeyHome, "home", 115, 1, 0},
    {kTBKeyEnd, "end", 119, 4, 0},            {kTBKeyShiftTab, "shift-tab", 48, 9, shiftKey},
    {kTBKeySpace, "space", 49, ' ', 0},       {kTBKeyUp, "up", 126, 30, 0},
    {kTBKeyDown, "down", 125, 31, 0},
};

}  // namespace

// The press goes through the same effect and hit as a mouse click, but a popup button opens its
// menu instead and an edit field does nothing. An unreachable control ends it without a status,
// since the caller gets none.
void TBPressControlForKey(ControlRef control) {
  if (checkReachable(control) != noErr) return;
  if (control->kind == ControlKind::PopupButton) {
    TBOpenPopupMenu(control);
    return;
  }
  if (TBIsEditKind(control->kind)) return;
  applyClickEffect(control);
  // Outside a key press gKeyOutcome is null, and the click then goes unrecorded.
  deliverClick(control, gKeyOutcome);
}

extern "C" {

WindowRef TBFrontWindow(void) { return FrontNonFloatingWindow(); }

OSStatus TBPressInWindow(WindowRef window, Point contentPoint, ControlRef* outControl) {
  // Cleared before the checks, so a refused press cannot leave an old control in the caller's
  // variable.
  if (outControl) *outControl = nullptr;
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  if (!outControl) return paramErr;
  if (!window->visible) return kTBControlNotVisibleErr;
  if (TBWindowBlockedByModal(window)) return refuseBehindModal();
  // A press anywhere but in the menu (which the host draws over the window) closes it.
  closeMenu(window);
  *outControl = TBFindControlAt(window, contentPoint);
  return noErr;
}

OSStatus TBClickControl(ControlRef control, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  // Closed only after the control proved reachable: a refused click leaves an open menu as it was.
  closeMenu(control->window);
  return TBGuard([&]() -> OSStatus {
    // Effect first, hit second; deliverClick reads the control's value after the handlers to find
    // an item's command.
    applyClickEffect(control);
    deliverClick(control, outOutcome);
    return noErr;
  });
}

OSStatus TBChoosePopupItem(ControlRef control, MenuItemIndex item, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  // The checks run from kind to range to enabled state, because the later ones read the menu. The
  // open menu is closed only once all have passed.
  if (!TBHasItems(control->kind) || !control->menu) return kTBWrongControlKindErr;
  if (item < 1 || item > control->menu->items.size()) return kTBItemOutOfRangeErr;
  if (!IsMenuItemEnabled(control->menu, item)) return kTBItemDisabledErr;
  closeMenu(control->window);
  return TBGuard([&]() -> OSStatus {
    // For these kinds the item's text goes into the field and the list selection event is sent; no
    // hit and no command follow. The hold covers the handlers of both steps.
    if (TBKindInfo(control->kind).items == ItemChoice::FieldText) {
      TargetHold hold(control);
      TBSetFieldText(control, control->menu->items[item - 1u].text);
      OSStatus chosen = TBSendControlEvent(control, kEventClassHIComboBox, kEventComboBoxListItemSelected);
      if (outOutcome) outOutcome->hitStatus = chosen;
      return noErr;
    }
    // The value is set before the hit, so handlers see the new choice and deliverClick finds this
    // item's command.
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
  // The index passed on is i + 1, so the bound keeps it within 16 bits.
  for (size_t i = 0; i < items.size() && i < 0xFFFF; ++i) {
    // The match is exact, byte for byte, case included. An item whose text cannot be converted for
    // lack of memory counts as different.
    bool same = TBGuardValue(false, [&] { return TBUtf8(items[i].text) == utf8Text; });
    // The first match decides: if it is disabled, kTBItemDisabledErr comes back even when a later
    // enabled item has the same text.
    if (same) return TBChoosePopupItem(control, static_cast<MenuItemIndex>(i + 1), outOutcome);
  }
  return kTBItemNotFoundErr;
}

OSStatus TBFocusControl(ControlRef control) {
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  // Only edit kinds are accepted here, though Tab may also put the focus on a button or box.
  if (!TBIsEditKind(control->kind)) return kTBWrongControlKindErr;
  closeMenu(control->window);
  TBSetFocusInternal(control->window, control, false);
  return noErr;
}

OSStatus TBTypeCharacter(UnicodeScalarValue character, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  // Surrogates and values past U+10FFFF are not characters and are refused before any window is
  // looked for.
  if (character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return kTBBadTextErr;
  WindowRef window = nullptr;
  OSStatus status = frontWindowForKeys(&window);
  if (status != noErr) return status;
  // Typed text is for fields; a focused button takes keys (TBPressKey), not text.
  if (!window->focus || !TBIsEditKind(window->focus->kind)) return kTBNoFocusErr;
  closeMenu(window);
  // Typed text carries key code 0 and no modifiers; a key filter sees the character alone.
  return TBGuard([&]() -> OSStatus { return deliverKey(window, 0, character, 0, outOutcome); });
}

OSStatus TBTypeText(const char* utf8Text) {
  if (!utf8Text) return paramErr;
  size_t length = std::strlen(utf8Text);
  std::u16string check;
  // The text may be a code typed into a password field: the checked copy does not stay behind.
  PlatformBase::WipeAtExit wipe(check);
  // The whole text is checked before the first character is sent, so invalid UTF-8 types nothing
  // at all.
  if (!TBGuardValue(false, [&] { return TBUtf16FromUtf8(utf8Text, length, &check); })) return kTBBadTextErr;
  size_t pos = 0;
  while (pos < length) {
    UnicodeScalarValue c = 0;
    // The result needs no test because the bytes have just passed the check, so each call moves
    // pos forward.
    TBNextScalar(utf8Text, length, &pos, &c);
    // Window and focus are looked up anew for each character, so if a handler moves the focus, the
    // rest goes to the new field. An error stops the typing, and what was already entered stays.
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
    // An open menu comes before the focused control: the key goes to menuKey and causes no
    // keyboard events.
    if (menuIsOpen(window)) return TBGuard([&]() -> OSStatus { return menuKey(window, key, outOutcome); });
    return TBGuard([&]() -> OSStatus { return deliverKey(window, k.keyCode, k.character, k.modifiers, outOutcome); });
  }
  // Reached only for a key that has no row in kKeys.
  return paramErr;
}

OSStatus TBOpenPopupMenu(ControlRef control) {
  OSStatus status = checkReachable(control);
  if (status != noErr) return status;
  if (control->kind != ControlKind::PopupButton || !control->menu) return kTBWrongControlKindErr;
  if (control->menu->items.empty()) return kTBItemOutOfRangeErr;
  WindowRef window = control->window;
  window->openMenu = control;
  // The chosen item is highlighted, as the menu opens over it; else the first that can be chosen.
  auto chosen = static_cast<MenuItemIndex>(std::clamp<SInt32>(control->value, 0, 0xFFFF));
  // With value 2 and item 2 disabled, the highlight falls on the first enabled item; value 0 leads
  // there too. A menu without any enabled item opens with highlight 0, that is none.
  window->menuHighlight = itemEnabled(control, chosen) ? chosen : nextEnabledItem(control, 0, 1);
  return noErr;
}

ControlRef TBGetOpenPopupMenu(WindowRef window, MenuItemIndex* outHighlighted) {
  if (outHighlighted) *outHighlighted = 0;
  // The highlight was set to 0 above, so the caller gets a defined number also when no menu is
  // open.
  if (!menuIsOpen(window)) return nullptr;
  if (outHighlighted) *outHighlighted = window->menuHighlight;
  return window->openMenu;
}

OSStatus TBHighlightMenuItem(WindowRef window, MenuItemIndex item) {
  if (!menuIsOpen(window)) return kTBNoOpenMenuErr;
  // Item 0 passes and removes the highlight. A disabled item passes as well; it is refused only
  // when it is to be chosen.
  if (item > window->openMenu->menu->items.size()) return kTBItemOutOfRangeErr;
  window->menuHighlight = item;
  return noErr;
}

OSStatus TBChooseHighlightedMenuItem(WindowRef window, TBInputOutcome* outOutcome) {
  resetOutcome(outOutcome);
  if (!menuIsOpen(window)) return kTBNoOpenMenuErr;
  // Popup and item are copied because closeMenu clears both fields before the choice is carried
  // out.
  ControlRef popup = window->openMenu;
  MenuItemIndex item = window->menuHighlight;
  // No highlight ends here as well, and the menu stays open so that the user can pick another
  // item.
  if (!itemEnabled(popup, item)) return kTBItemDisabledErr;
  closeMenu(window);
  return TBChoosePopupItem(popup, item, outOutcome);
}

void TBClosePopupMenu(WindowRef window) { closeMenu(window); }

const char* TBKeyName(TBKey key) {
  for (const auto& k : kKeys)
    if (k.key == key) return k.name;
  return nullptr;
}

const char* TBKeyNameList(void) {
  return TBGuardValue("", [] {
    // Built on the first call and kept for the life of the program, so the pointer returned stays
    // valid and the caller must not free it. If memory runs out while building, the result is an
    // empty string.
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
    // Names must match exactly, lower case and hyphen included, as in "shift-tab".
    if (std::strcmp(name, k.name) == 0) {
      *outKey = k.key;
      return true;
    }
  }
  return false;
}

Boolean TBParseControlID(const char* text, ControlID* outID) {
  if (!text || !outID) return false;
  // Splitting at the last colon lets the signature contain one: "a:b:5" gives the signature "a:b"
  // padded with a space, and the id 5.
  const char* colon = std::strrchr(text, ':');
  if (!colon || colon == text || colon - text > 4 || text[0] == ' ') return false;
  // Short signatures are filled up with spaces on the right, so "OK:1" has the signature "OK" plus
  // two spaces.
  char sign[4] = {' ', ' ', ' ', ' '};
  for (const char* c = text; c < colon; ++c) {
    unsigned char u = static_cast<unsigned char>(*c);
    if (u < 0x20 || u > 0x7e) return false;
    sign[c - text] = *c;
  }
  const char* p = colon + 1;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // A sign without digits, or nothing after the colon, is refused.
  if (*p == '\0') return false;
  long long value = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // One more than the largest SInt32 is let through here because "-2147483648" is valid. The
    // test after the sign is applied refuses the same number without a minus. Stopping at once
    // also keeps long digit runs from overflowing value.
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
    // Takes the bytes from the highest down, so the signature reads in its written order;
    // unprintable bytes show as '?'.
    unsigned char c = static_cast<unsigned char>((id->signature >> (24 - 8 * i)) & 0xff);
    sign[i] = (c >= 0x20 && c <= 0x7e) ? static_cast<char>(c) : '?';
  }
  // Drops the padding that TBParseControlID adds, so "OK" with two spaces and id 1 prints as
  // "OK:1". Spaces before other characters stay.
  for (int i = 3; i >= 0 && sign[i] == ' '; --i) sign[i] = '\0';
  int written = std::snprintf(buffer, size, "%s:%d", sign, static_cast<int>(id->id));
  // snprintf returns the full length even when it had to cut the text. "OK:1" needs five bytes
  // with its terminator; a smaller buffer is emptied instead of keeping a shortened id that could
  // pass for another.
  if (written < 0 || static_cast<size_t>(written) >= size) {
    buffer[0] = '\0';
    return false;
  }
  return true;
}

// A stale reference gives an empty string, never null.
const char* TBControlKindName(ControlRef control) { return TBIsLiveControl(control) ? TBKindName(control->kind) : ""; }

// The texts are literals, so callers neither free nor copy them. A status without a text gives
// nullptr, which the caller must handle before printing.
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
    case kTBNoOpenMenuErr:
      return "no popup menu is open";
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
