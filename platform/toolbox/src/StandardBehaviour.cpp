// What a target does with an event that its handlers passed on: controls paint themselves on
// draw events and edit fields take typed text; windows move the focus on Tab and Shift+Tab,
// press their default or cancel button on Return or Escape, and, for a focused control that is
// no field (full keyboard access), press it on Space and move within its radio group on Up and
// Down.
#include "AccessibilityHooks.h"
#include "ControlObject.h"
#include "Registries.h"
#include "WindowObject.h"

#include <PlatformBase/Wipe.h>

#include <algorithm>

namespace {

constexpr size_t kMaxFieldLength = 32767;  // selection offsets are 16-bit

bool isSecret(const OpaqueControlRef* f) { return f->kind == ControlKind::PasswordText; }

// Replaces units [start, end) of the field's text with insert; a text grown past the field's
// length loses its end. A password field's text is built anew and the old buffer wiped, so that
// neither a grown string's freed block nor the tail that an erase leaves behind its end keeps
// characters of the password.
void replaceText(OpaqueControlRef* f, size_t start, size_t end, std::u16string_view insert) {
  if (!isSecret(f)) {
    f->text.replace(start, end - start, insert);
    if (f->text.size() > kMaxFieldLength) f->text.resize(kMaxFieldLength);
    return;
  }
  std::u16string next;
  next.reserve(std::min(f->text.size() - (end - start) + insert.size(), kMaxFieldLength));
  next.append(f->text, 0, start);
  next.append(insert.substr(0, kMaxFieldLength - next.size()));
  next.append(f->text, end, kMaxFieldLength - next.size());
  PlatformBase::ReplaceWiping(f->text, next);
}

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Keeps the selection inside the text and in order.
void normaliseSelection(OpaqueControlRef* f) {
  auto length = static_cast<SInt16>(std::min(f->text.size(), kMaxFieldLength));
  f->selStart = std::clamp<SInt16>(f->selStart, 0, length);
  f->selEnd = std::clamp<SInt16>(f->selEnd, 0, length);
  if (f->selStart > f->selEnd) std::swap(f->selStart, f->selEnd);
}

// The text that a Unicode text event carries.
bool eventText(EventRef event, std::u16string* text) {
  ByteCount size = 0;
  if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size, nullptr) != noErr)
    return false;
  text->resize(size / sizeof(char16_t));
  if (text->empty()) return true;
  return GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr,
                           static_cast<ByteCount>(text->size() * sizeof(char16_t)), nullptr, text->data()) == noErr;
}

// An edit field's reaction to a typed key or text.
OSStatus editField(OpaqueControlRef* f, EventRef event) {
  std::u16string text;
  if (!eventText(event, &text) || text.empty()) return eventNotHandledErr;
  // Every key that reaches the field may change its text or its caret.
  TBDamageControl(f);
  normaliseSelection(f);
  size_t start = static_cast<size_t>(f->selStart);
  size_t end = static_cast<size_t>(f->selEnd);
  if (text.size() == 1 && (text[0] < 0x20 || text[0] == 0x7F)) {
    switch (text[0]) {
      case 8:  // backspace
        if (start == end && start > 0) start -= (start >= 2 && isLow(f->text[start - 1]) && isHigh(f->text[start - 2])) ? 2 : 1;
        replaceText(f, start, end, {});
        f->selStart = f->selEnd = static_cast<SInt16>(start);
        break;
      case 0x7F:  // forward delete
        if (start == end && end < f->text.size())
          end += (end + 1 < f->text.size() && isHigh(f->text[end]) && isLow(f->text[end + 1])) ? 2 : 1;
        replaceText(f, start, end, {});
        f->selStart = f->selEnd = static_cast<SInt16>(start);
        break;
      case 28:  // left arrow
        if (start == end && start > 0) start -= (start >= 2 && isLow(f->text[start - 1]) && isHigh(f->text[start - 2])) ? 2 : 1;
        f->selStart = f->selEnd = static_cast<SInt16>(start);
        break;
      case 29:  // right arrow
        if (start == end && end < f->text.size())
          end += (end + 1 < f->text.size() && isHigh(f->text[end]) && isLow(f->text[end + 1])) ? 2 : 1;
        f->selStart = f->selEnd = static_cast<SInt16>(end);
        break;
      case 1:  // Home: the caret before the text
        f->selStart = f->selEnd = 0;
        break;
      case 4:  // End: the caret after it
        f->selStart = f->selEnd = static_cast<SInt16>(std::min(f->text.size(), kMaxFieldLength));
        break;
      default:  // Tab, Return, Escape and the rest go on to the window
        return eventNotHandledErr;
    }
    // The caret may have left the view: the text scrolls to keep it there.
    TBKeepCaretInView(f);
    return noErr;
  }
  // Printable text; a single-line field drops line breaks.
  std::u16string insert;
  for (char16_t c : text) {
    if (c == 0x7F || (c < 0x20 && (f->singleLine || (c != '\n' && c != '\r')))) continue;
    insert += c;
  }
  if (insert.empty()) return eventNotHandledErr;
  if (f->text.size() - (end - start) + insert.size() > kMaxFieldLength) {
    SysBeep(10);
    return noErr;
  }
  TBReplaceSelection(f, insert);
  return noErr;
}

// The modifiers of the raw key event that a Unicode text event carries (0 without one).
UInt32 eventModifiers(EventRef event) {
  EventRef key = nullptr;
  if (GetEventParameter(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr, sizeof key, nullptr, &key) !=
          noErr ||
      !key)
    return 0;
  UInt32 modifiers = 0;
  if (GetEventParameter(key, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof modifiers, nullptr, &modifiers) != noErr)
    return 0;
  return modifiers;
}

// The focused control when it is one that full keyboard access reaches (not a field).
OpaqueControlRef* focusedNonField(OpaqueWindowPtr* w) {
  OpaqueControlRef* c = w->focus;
  return c && TBIsLiveControl(c) && !TBIsEditKind(c->kind) ? c : nullptr;
}

// Up (step -1) or Down (step 1) on a focused radio button: the focus and the choice move to the
// next radio button of its group, through a click as the mouse would give it.
void moveInRadioGroup(OpaqueWindowPtr* w, int step) {
  OpaqueControlRef* radio = focusedNonField(w);
  if (!radio || radio->kind != ControlKind::RadioButton) return;
  OpaqueControlRef* next = TBNextRadioInGroup(radio, step);
  if (next == radio) return;
  TBSetFocusInternal(w, next, false);
  TBPressControlForKey(next);
}

// A window's reaction to keys that its focused control passed on.
OSStatus windowKey(OpaqueWindowPtr* w, EventRef event) {
  std::u16string text;
  if (!eventText(event, &text) || text.size() != 1) return eventNotHandledErr;
  switch (text[0]) {
    case 9:
      if (eventModifiers(event) & shiftKey)
        ReverseKeyboardFocus(w);
      else
        AdvanceKeyboardFocus(w);
      return noErr;
    case ' ':
      if (OpaqueControlRef* c = focusedNonField(w)) {
        TBPressControlForKey(c);
        return noErr;
      }
      return eventNotHandledErr;
    case 30:  // up arrow
    case 31:  // down arrow
      if (!focusedNonField(w)) return eventNotHandledErr;
      moveInRadioGroup(w, text[0] == 30 ? -1 : 1);
      return noErr;
    case 3:
    case 13:
      if (w->defaultButton) TBPressControlForKey(w->defaultButton);
      return noErr;
    case 27:
      if (w->cancelButton) TBPressControlForKey(w->cancelButton);
      return noErr;
    default:
      return eventNotHandledErr;
  }
}

}  // namespace

void TBReplaceSelection(OpaqueControlRef* field, const std::u16string& insert) {
  normaliseSelection(field);
  TBDamageControl(field);
  size_t start = static_cast<size_t>(field->selStart);
  replaceText(field, start, static_cast<size_t>(field->selEnd), insert);
  auto caret = static_cast<SInt16>(std::min(start + insert.size(), field->text.size()));
  field->selStart = field->selEnd = caret;
  TBKeepCaretInView(field);
  TBNotifyControlChanged(field, kTBAccessibleTextChanged);
}

void TBSetFieldText(OpaqueControlRef* field, const std::u16string& text) {
  TBDamageControl(field);
  if (isSecret(field)) {
    std::u16string next(text, 0, kMaxFieldLength);
    PlatformBase::ReplaceWiping(field->text, next);
  } else {
    field->text = text.substr(0, kMaxFieldLength);
  }
  field->selStart = field->selEnd = static_cast<SInt16>(field->text.size());
  TBKeepCaretInView(field);
  TBNotifyControlChanged(field, kTBAccessibleTextChanged);
}

OSStatus TBStandardBehaviour(OpaqueEventTargetRef* target, EventRef event) {
  UInt32 cls = event->eventClass;
  UInt32 kind = event->eventKind;
  if (target->targetKind == TargetKind::Control) {
    auto* c = static_cast<OpaqueControlRef*>(target);
    if (cls == kEventClassControl && kind == kEventControlDraw) {
      ControlRef drawn = nullptr;
      GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof drawn, nullptr, &drawn);
      if (drawn != c) return eventNotHandledErr;
      TBPaintControl(c);
      return noErr;
    }
    if (cls == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent && TBIsEditKind(c->kind)) {
      return editField(c, event);
    }
    return eventNotHandledErr;
  }
  if (target->targetKind == TargetKind::Window && cls == kEventClassTextInput &&
      kind == kEventTextInputUnicodeForKeyEvent) {
    return windowKey(static_cast<OpaqueWindowPtr*>(target), event);
  }
  return eventNotHandledErr;
}
