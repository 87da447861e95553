// Limited text input: limits stored as control properties, one shared handler that refuses
// keystrokes past them and announces the field's state after each accepted one.
#include <Support/LimitedInput.h>

#include <CoreFoundation/CFRef.h>

namespace {

// The handler routine that every limited field shares, made when the library is loaded.
const EventHandlerUPP gLimitInputEventHandlerUPP = NewEventHandlerUPP(LimitInputEventHandler);

const EventTypeSpec kLimitedFieldEvents[] = {
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
    {kEventClassControl, kEventControlDispose},
    {kEventClassHIComboBox, kEventComboBoxListItemSelected},
};

// A length property, or fallback when the control has none.
SInt32 lengthProperty(ControlRef field, OSType tag, SInt32 fallback) {
  SInt32 value = 0;
  if (GetControlProperty(field, kSarviPDEPropertyCreator, tag, sizeof value, nullptr, &value) != noErr) return fallback;
  return value;
}

void storeLength(ControlRef field, OSType tag, SInt32 length) {
  if (length >= 1)
    SetControlProperty(field, kSarviPDEPropertyCreator, tag, sizeof length, &length);
  else
    RemoveControlProperty(field, kSarviPDEPropertyCreator, tag);
}

// The stored character set (borrowed from the property), or NULL.
CFCharacterSetRef storedCharacters(ControlRef field) {
  CFCharacterSetRef set = nullptr;
  if (GetControlProperty(field, kSarviPDEPropertyCreator, kLimitInputCharactersTag, sizeof set, nullptr, &set) != noErr)
    return nullptr;
  return set;
}

// Releases and removes the stored character set, if any.
void forgetCharacters(ControlRef field) {
  CFCharacterSetRef set = storedCharacters(field);
  if (!set) return;
  RemoveControlProperty(field, kSarviPDEPropertyCreator, kLimitInputCharactersTag);
  CFRelease(set);
}

// The field's text (a new string), or NULL when it cannot be read.
CFStringRef copyFieldText(ControlRef field) {
  CFStringRef text = nullptr;
  if (GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof text, &text, nullptr) != noErr)
    return nullptr;
  return text;
}

// Sends the input-status event of the kind to the field's own event target.
void sendInputStatus(ControlRef field, UInt32 kind) {
  EventRef event = nullptr;
  if (CreateEvent(nullptr, kEventClassInputStatus, kind, 0, kEventAttributeNone, &event) != noErr) return;
  if (SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof field, &field) == noErr)
    SendEventToEventTarget(event, GetControlEventTarget(field));
  ReleaseEvent(event);
}

// The status event that the field's current text calls for; nothing when it cannot be read.
void announceLength(ControlRef field) {
  CFRef<CFStringRef> text(copyFieldText(field));
  if (!text) return;
  CFIndex length = CFStringGetLength(text.get());
  SInt32 minimum = lengthProperty(field, kLimitInputMinimumLengthTag, 1);
  UInt32 kind = length == 0 ? kEventInputStatusEmpty
                : length < minimum ? kEventInputStatusTooShort
                                   : kEventInputStatusSufficient;
  sendInputStatus(field, kind);
}

// The UTF-16 text that the keystroke brings.
CFStringRef copyTypedText(EventRef event) {
  ByteCount size = 0;
  if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, 0, &size, nullptr) != noErr)
    return nullptr;
  CFIndex count = static_cast<CFIndex>(size / sizeof(UniChar));
  if (count == 0) return CFStringCreateWithCharacters(nullptr, nullptr, 0);
  UniChar inline_[16];
  UniChar* units = inline_;
  CFRef<CFMutableDataRef> spill;
  if (count > static_cast<CFIndex>(sizeof inline_ / sizeof inline_[0])) {
    spill.reset(CFDataCreateMutable(nullptr, 0));
    if (!spill) return nullptr;
    CFDataSetLength(spill.get(), count * static_cast<CFIndex>(sizeof(UniChar)));
    units = reinterpret_cast<UniChar*>(CFDataGetMutableBytePtr(spill.get()));
  }
  if (GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr,
                        static_cast<ByteCount>(count) * sizeof(UniChar), nullptr, units) != noErr)
    return nullptr;
  return CFStringCreateWithCharacters(nullptr, units, count);
}

// True when the keystroke would take the field past its maximum length.
bool exceedsMaximum(ControlRef field, CFIndex typedLength) {
  SInt32 maximum = lengthProperty(field, kLimitInputMaximumLengthTag, 0);
  if (maximum < 1) return false;
  CFRef<CFStringRef> text(copyFieldText(field));
  ControlEditTextSelectionRec selection{0, 0};
  GetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof selection, &selection, nullptr);
  CFIndex current = text ? CFStringGetLength(text.get()) : 0;
  CFIndex after = current + typedLength - (selection.selEnd - selection.selStart);
  return after > maximum;
}

// The character codes of the keys that edit the text or leave the field instead of bringing text.
enum : UniChar {
  kHomeKey = 0x01,
  kEnterKey = 0x03,
  kEndKey = 0x04,
  kBackspaceKey = 0x08,
  kTabKey = 0x09,
  kPageUpKey = 0x0B,
  kPageDownKey = 0x0C,
  kReturnKey = 0x0D,
  kEscapeKey = 0x1B,
  kLeftArrowKey = 0x1C,
  kRightArrowKey = 0x1D,
  kUpArrowKey = 0x1E,
  kDownArrowKey = 0x1F,
  kForwardDeleteKey = 0x7F,
};

// Whether the field keeps to one line; a field that cannot say is taken as one, as edit fields
// are made.
bool isSingleLine(ControlRef field) {
  Boolean single = true;
  if (GetControlData(field, kControlEditTextPart, kControlEditTextSingleLineTag, sizeof single, &single, nullptr) != noErr)
    return true;
  return single != 0;
}

// True when the keystroke is one key that edits the text or leaves the field: Backspace,
// forward Delete, the arrows, Home, End, Page Up and Down, Tab and Escape, and Return and Enter
// where the field passes them on (a field of one line). Only these pass the limits; any other
// text, control and format characters included, counts and is checked against the allowed set.
bool isEditingKey(ControlRef field, CFStringRef typed) {
  if (CFStringGetLength(typed) != 1) return false;
  switch (CFStringGetCharacterAtIndex(typed, 0)) {
    case kHomeKey:
    case kEndKey:
    case kBackspaceKey:
    case kTabKey:
    case kPageUpKey:
    case kPageDownKey:
    case kEscapeKey:
    case kLeftArrowKey:
    case kRightArrowKey:
    case kUpArrowKey:
    case kDownArrowKey:
    case kForwardDeleteKey:
      return true;
    case kReturnKey:
    case kEnterKey:
      return isSingleLine(field);
    default:
      return false;
  }
}

// One keystroke into a limited field (see the header).
OSStatus limitTypedText(EventHandlerCallRef call, EventRef event, ControlRef field) {
  CFRef<CFStringRef> typed(copyTypedText(event));
  if (typed && !isEditingKey(field, typed.get())) {
    if (exceedsMaximum(field, CFStringGetLength(typed.get()))) {
      SysBeep(10);
      return noErr;
    }
    CFCharacterSetRef allowed = storedCharacters(field);
    if (allowed) {
      CFRef<CFCharacterSetRef> typedSet(CFCharacterSetCreateWithCharactersInString(nullptr, typed.get()));
      if (!typedSet || !CFCharacterSetIsSupersetOfSet(allowed, typedSet.get())) {
        SysBeep(10);
        return noErr;
      }
    }
  }
  OSStatus status = CallNextEventHandler(call, event);
  announceLength(field);
  return status;
}

}  // namespace

extern "C" {

void LimitInputLengthAndCharacters(ControlRef field, SInt32 minimumLength, SInt32 maximumLength,
                                   CFCharacterSetRef allowedCharacters) {
  if (!field) return;
  storeLength(field, kLimitInputMaximumLengthTag, maximumLength);
  storeLength(field, kLimitInputMinimumLengthTag, minimumLength);
  if (allowedCharacters) {
    CFCharacterSetRef previous = storedCharacters(field);
    CFRetain(allowedCharacters);
    if (SetControlProperty(field, kSarviPDEPropertyCreator, kLimitInputCharactersTag, sizeof allowedCharacters,
                           &allowedCharacters) == noErr) {
      if (previous) CFRelease(previous);
    } else {
      CFRelease(allowedCharacters);
    }
  } else {
    forgetCharacters(field);
  }
  InstallControlEventHandler(field, gLimitInputEventHandlerUPP,
                             sizeof kLimitedFieldEvents / sizeof kLimitedFieldEvents[0], kLimitedFieldEvents, field,
                             nullptr);
}

OSStatus LimitInputEventHandler(EventHandlerCallRef call, EventRef event, void* userData) {
  auto field = static_cast<ControlRef>(userData);
  if (!event || !field) return eventNotHandledErr;
  UInt32 eventClass = GetEventClass(event);
  UInt32 kind = GetEventKind(event);
  if (eventClass == kEventClassTextInput && kind == kEventTextInputUnicodeForKeyEvent)
    return limitTypedText(call, event, field);
  if (eventClass == kEventClassControl && kind == kEventControlDispose) {
    forgetCharacters(field);
    return eventNotHandledErr;
  }
  if (eventClass == kEventClassHIComboBox && kind == kEventComboBoxListItemSelected) {
    sendInputStatus(field, kEventInputStatusSufficient);
    return eventNotHandledErr;
  }
  return eventNotHandledErr;
}

}  // extern "C"
