// Control data by tag, font styles, titles, properties, commands, reference constants and key
// filter routines.
#include "AccessibilityHooks.h"
#include "ControlObject.h"
#include "MenuObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"

#include <PlatformBase/Wipe.h>

#include <algorithm>
#include <cstring>

namespace {

// The group of control data that the tag belongs to; 0 for the font style, which every kind
// takes, and for tags outside every group.
unsigned groupOf(ResType tag) {
  // The string and plain text forms of a tag share a group, so a kind takes both forms or neither.
  switch (tag) {
    case kControlEditTextCFStringTag:
    case kControlEditTextTextTag:
      return kDataText;
    case kControlEditTextPasswordCFStringTag:
    case kControlEditTextPasswordTag:
      return kDataPassword;
    case kControlEditTextSelectionTag:
    case kControlEditTextKeyFilterTag:
    case kControlEditTextSingleLineTag:
      return kDataField;
    case kControlPopupButtonMenuHandleTag:
      return kDataMenu;
    default:
      return 0;
  }
}

// Group 0 is ambiguous by itself, so the font style is named here to tell it from a tag outside
// every group.
bool isKnownTag(ResType tag) { return tag == kControlFontStyleTag || groupOf(tag) != 0; }

// Whether the control's kind takes the tag at all.
bool acceptsTag(const OpaqueControlRef* c, ResType tag) {
  // The font style asks for group 0, and (data & 0) == 0 holds for every row, so each kind accepts
  // it. A separator, with no data bits, still refuses a text tag because (0 & kDataText) is not
  // kDataText.
  if (isKnownTag(tag)) return TBAcceptsData(c->kind, groupOf(tag));
  // Tags outside the groups need kDataKeepAny, which only the scrolling text row has.
  return TBAcceptsData(c->kind, kDataKeepAny);
}

// The part is checked and then dropped: it is not passed on to setData or getData, so the three
// accepted parts behave alike.
bool acceptsPart(ControlPartCode part) {
  return part == kControlEntireControl || part == kControlMenuPart || part == kControlEditTextPart;
}

// Copies a fixed-size value out: the buffer must hold it.
OSErr copyFixed(const void* value, Size size, Size bufferSize, void* buffer, Size* actualSize) {
  // The size is reported before the buffer is judged. A null buffer with size 0 is therefore a
  // size query, which GetControlDataSize relies on, and a caller whose buffer is too small learns
  // the size needed. A short buffer is left untouched.
  if (actualSize) *actualSize = size;
  if (!buffer) return bufferSize == 0 ? noErr : paramErr;
  if (bufferSize < size) return errDataSizeMismatch;
  std::memcpy(buffer, value, static_cast<size_t>(size));
  return noErr;
}

// Copies text out, as much as fits.
OSErr copyText(const std::string& text, Size bufferSize, void* buffer, Size* actualSize) {
  // This is the full length, not the number of bytes copied: 10 bytes of text with a 4-byte buffer
  // report 10 and copy 4. No terminating zero is added.
  if (actualSize) *actualSize = static_cast<Size>(text.size());
  // Negative sizes must be refused before the cast below, which would turn them into huge unsigned
  // counts. A null buffer with size 0 passes and copies nothing.
  if (bufferSize < 0 || (bufferSize > 0 && !buffer)) return paramErr;
  size_t n = std::min(text.size(), static_cast<size_t>(bufferSize));
  if (n) std::memcpy(buffer, text.data(), n);
  return noErr;
}

// Puts new text into the control: fields take the caret after it.
void applyText(OpaqueControlRef* c, const std::u16string& text) {
  // The other kinds that accept text tags, static and scrolling text, have no caret to move, so
  // their text is stored as it is and the change is announced here.
  if (TBIsEditKind(c->kind)) {
    TBSetFieldText(c, text);
  } else {
    c->text = text;
    TBNotifyControlChanged(c, kTBAccessibleTextChanged);
  }
}

// The control must already be known to be live. Sizes and references are checked before the
// control is changed, so an error returned from here leaves its old setting in place.
OSErr setData(ControlRef c, ResType tag, Size size, const void* data) {
  // Null data gets through only with size 0. The fixed-size cases below then refuse it by their
  // exact size test, before they read from the pointer.
  if (size < 0 || (size > 0 && !data)) return paramErr;
  if (!acceptsTag(c, tag)) return errDataNotSupported;
  switch (tag) {
    case kControlEditTextCFStringTag:
    case kControlEditTextPasswordCFStringTag: {
      if (size != static_cast<Size>(sizeof(CFStringRef))) return errDataSizeMismatch;
      CFStringRef s = nullptr;
      // The data holds the string reference itself, not characters. Copying its bytes out avoids
      // relying on the alignment of the caller's buffer, and the other fixed-size records are
      // mostly read the same way.
      std::memcpy(&s, data, sizeof s);
      // A field's text may be a code: the copies made on the way in are wiped.
      std::u16string text = TBStringFromCF(s);
      // Declared after the text, so it is destroyed first, while the string still exists.
      PlatformBase::WipeAtExit wipe(text);
      applyText(c, text);
      return noErr;
    }
    case kControlEditTextTextTag:
    case kControlEditTextPasswordTag: {
      std::u16string text;
      // Set up before the conversion, so that the early return for undecodable bytes passes
      // through it too.
      PlatformBase::WipeAtExit wipe(text);
      if (!TBUtf16FromUtf8(static_cast<const char*>(data), static_cast<size_t>(size), &text)) return paramErr;
      applyText(c, text);
      return noErr;
    }
    case kControlEditTextSelectionTag: {
      if (size != static_cast<Size>(sizeof(ControlEditTextSelectionRec))) return errDataSizeMismatch;
      ControlEditTextSelectionRec sel;
      std::memcpy(&sel, data, sizeof sel);
      // Selection offsets are 16-bit, so they can reach no further than 32767 even in a longer
      // text. They count UTF-16 units, not the UTF-8 bytes of the text tags.
      int length = static_cast<int>(std::min<size_t>(c->text.size(), 32767));
      int start = std::clamp<int>(sel.selStart, 0, length);
      int end = std::clamp<int>(sel.selEnd, 0, length);
      // Offsets outside the text are pulled in and a reversed pair is put in order: in a text of 5
      // units, 8 and 2 become 5 and 2, then 2 and 5. So selStart <= selEnd holds for what is
      // stored.
      if (start > end) std::swap(start, end);
      c->selStart = static_cast<SInt16>(start);
      c->selEnd = static_cast<SInt16>(end);
      TBKeepCaretInView(c);
      return noErr;
    }
    case kControlEditTextKeyFilterTag:
      if (size != static_cast<Size>(sizeof(ControlKeyFilterUPP))) return errDataSizeMismatch;
      std::memcpy(&c->keyFilter, data, sizeof c->keyFilter);
      return noErr;
    case kControlEditTextSingleLineTag:
      if (size != static_cast<Size>(sizeof(Boolean))) return errDataSizeMismatch;
      c->singleLine = *static_cast<const Boolean*>(data) != 0;
      return noErr;
    case kControlFontStyleTag:
      if (size != static_cast<Size>(sizeof(ControlFontStyleRec))) return errDataSizeMismatch;
      std::memcpy(&c->font, data, sizeof c->font);
      return noErr;
    case kControlPopupButtonMenuHandleTag: {
      if (size != static_cast<Size>(sizeof(MenuRef))) return errDataSizeMismatch;
      MenuRef menu = nullptr;
      std::memcpy(&menu, data, sizeof menu);
      // Null is allowed and passed on as no menu; any other reference must be a live menu before
      // the control is given it.
      if (menu && !TBIsLiveMenu(menu)) return paramErr;
      TBSetControlMenu(c, menu);
      return noErr;
    }
    default: {
      // The kind keeps its other settings as given (the scrolling text view's).
      const auto* bytes = static_cast<const UInt8*>(data);
      // Setting a tag again replaces its bytes. Size 0 stores an empty value, which getData still
      // finds, unlike a tag that was never set.
      c->extraData[tag].assign(bytes, bytes + size);
      return noErr;
    }
  }
}

// Each case reports the size before looking at the buffer, so a null buffer with size 0 asks for
// the size alone. As in setData, the control must already be known to be live.
OSErr getData(ControlRef c, ResType tag, Size bufferSize, void* buffer, Size* actualSize) {
  if (!acceptsTag(c, tag)) return errDataNotSupported;
  switch (tag) {
    case kControlEditTextCFStringTag:
    case kControlEditTextPasswordCFStringTag: {
      if (actualSize) *actualSize = sizeof(CFStringRef);
      if (!buffer) return bufferSize == 0 ? noErr : paramErr;
      if (bufferSize < static_cast<Size>(sizeof(CFStringRef))) return errDataSizeMismatch;
      // A new string is made on each call, and only after the buffer is known to hold its
      // reference, so none is created without a place to put it.
      CFStringRef s = TBCreateCFString(c->text);
      if (!s) return memFullErr;
      std::memcpy(buffer, &s, sizeof s);
      return noErr;
    }
    case kControlEditTextTextTag:
    case kControlEditTextPasswordTag: {
      std::string text = TBUtf8(c->text);
      // The UTF-8 copy may hold a password, so it is wiped once the caller's buffer has been
      // filled.
      PlatformBase::WipeAtExit wipe(text);
      return copyText(text, bufferSize, buffer, actualSize);
    }
    case kControlEditTextSelectionTag: {
      ControlEditTextSelectionRec sel{c->selStart, c->selEnd};
      return copyFixed(&sel, sizeof sel, bufferSize, buffer, actualSize);
    }
    case kControlEditTextKeyFilterTag:
      return copyFixed(&c->keyFilter, sizeof c->keyFilter, bufferSize, buffer, actualSize);
    case kControlEditTextSingleLineTag: {
      // Going through a Boolean makes the value handed out the same size that setData demands for
      // this tag.
      Boolean single = c->singleLine;
      return copyFixed(&single, sizeof single, bufferSize, buffer, actualSize);
    }
    case kControlFontStyleTag:
      return copyFixed(&c->font, sizeof c->font, bufferSize, buffer, actualSize);
    case kControlPopupButtonMenuHandleTag:
      return copyFixed(&c->menu, sizeof c->menu, bufferSize, buffer, actualSize);
    default: {
      auto it = c->extraData.find(tag);
      // An accepted tag that was never set gives the same error as a tag the kind refuses.
      if (it == c->extraData.end()) return errDataNotSupported;
      return copyFixed(it->second.data(), static_cast<Size>(it->second.size()), bufferSize, buffer, actualSize);
    }
  }
}

}  // namespace

// Works on a store, not on a control, so it checks no reference; the caller does that first. A
// value is found by creator and tag together, and setting the pair again replaces the value. Size
// 0 with null data stores an empty value.
OSStatus TBPropertySet(PropertyStore& store, OSType creator, OSType tag, ByteCount size, const void* data) {
  if (size && !data) return paramErr;
  // Creator 0 is refused when setting; the lookups have no such test and simply report a pair that
  // is not found.
  if (creator == 0) return controlPropertyInvalid;
  return TBGuard([&]() -> OSStatus {
    const auto* bytes = static_cast<const UInt8*>(data);
    store[{creator, tag}].assign(bytes, bytes + size);
    return noErr;
  });
}

// With an 8-byte value and a 4-byte buffer, *actualSize becomes 8, nothing is copied and
// errDataSizeMismatch is returned. When the property does not exist, *actualSize is left as it
// was.
OSStatus TBPropertyGet(const PropertyStore& store, OSType creator, OSType tag, ByteCount bufferSize, ByteCount* actualSize,
                       void* buffer) {
  auto it = store.find({creator, tag});
  if (it == store.end()) return controlPropertyNotFoundErr;
  auto size = static_cast<ByteCount>(it->second.size());
  if (actualSize) *actualSize = size;
  if (!buffer) return bufferSize == 0 ? noErr : paramErr;
  if (bufferSize < size) return errDataSizeMismatch;
  // An empty value may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (size) std::memcpy(buffer, it->second.data(), size);
  return noErr;
}

OSStatus TBPropertySize(const PropertyStore& store, OSType creator, OSType tag, ByteCount* size) {
  if (!size) return paramErr;
  auto it = store.find({creator, tag});
  if (it == store.end()) return controlPropertyNotFoundErr;
  *size = static_cast<ByteCount>(it->second.size());
  return noErr;
}

OSStatus TBPropertyRemove(PropertyStore& store, OSType creator, OSType tag) {
  // erase returns how many entries it removed, so 0 means the pair was not there.
  return store.erase({creator, tag}) ? OSStatus(noErr) : OSStatus(controlPropertyNotFoundErr);
}

extern "C" {

OSErr SetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inSize, const void* inData) {
  // A reference is an object's address and may be stale, so it is looked up among the live
  // controls before anything reads through it.
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!acceptsPart(inPart)) return errInvalidPartCode;
  return static_cast<OSErr>(TBGuard([&]() -> OSStatus {
    // Any data may change what the control shows (text, selection, a picture, a font).
    OSStatus status = setData(inControl, inTagName, inSize, inData);
    // A refused setting changes nothing that shows, so only a successful one asks for a redraw.
    if (status == noErr) TBDamageControl(inControl);
    return status;
  }));
}

OSErr GetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inBufferSize, void* inBuffer,
                     Size* outActualSize) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!acceptsPart(inPart)) return errInvalidPartCode;
  return static_cast<OSErr>(
      TBGuard([&]() -> OSStatus { return getData(inControl, inTagName, inBufferSize, inBuffer, outActualSize); }));
}

// The size of the value under the tag, without copying it (strings are not made).
OSErr GetControlDataSize(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size* outMaxSize) {
  if (!outMaxSize) return paramErr;
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!acceptsPart(inPart)) return errInvalidPartCode;
  if (inTagName == kControlEditTextCFStringTag || inTagName == kControlEditTextPasswordCFStringTag) {
    if (!acceptsTag(inControl, inTagName)) return errDataNotSupported;
    *outMaxSize = sizeof(CFStringRef);
    return noErr;
  }
  // The null buffer and size 0 make this a size query. Text is still converted to be measured,
  // because the answer is in UTF-8 bytes: a lone é is one UTF-16 unit but gives 2.
  return static_cast<OSErr>(TBGuard([&]() -> OSStatus { return getData(inControl, inTagName, 0, nullptr, outMaxSize); }));
}

OSErr SetControlFontStyle(ControlRef inControl, const ControlFontStyleRec* inStyle) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!inStyle) return paramErr;
  // The whole record is replaced, as with kControlFontStyleTag in SetControlData. No check of the
  // kind is needed, since every kind takes a font style.
  inControl->font = *inStyle;
  TBDamageControl(inControl);
  return noErr;
}

OSStatus SetControlTitleWithCFString(ControlRef inControl, CFStringRef inString) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  return TBGuard([&]() -> OSStatus {
    inControl->title = TBStringFromCF(inString);
    // The redraw and the accessibility notice both follow the assignment, so whoever reads the
    // title in response finds the new one.
    TBDamageControl(inControl);
    TBNotifyControlChanged(inControl, kTBAccessibleTextChanged);
    return noErr;
  });
}

OSStatus CopyControlTitleAsCFString(ControlRef inControl, CFStringRef* outString) {
  if (!outString) return paramErr;
  *outString = nullptr;
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  *outString = TBCreateCFString(inControl->title);
  return *outString ? noErr : memFullErr;
}

OSStatus SetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount propertySize,
                            const void* propertyData) {
  if (!TBIsLiveControl(control)) return errUnknownControl;
  // Properties are the client's own data: unlike control data they are not checked against the
  // kind and cause no redraw.
  return TBPropertySet(control->properties, propertyCreator, propertyTag, propertySize, propertyData);
}

OSStatus GetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount bufferSize,
                            ByteCount* actualSize, void* propertyBuffer) {
  if (!TBIsLiveControl(control)) return errUnknownControl;
  return TBPropertyGet(control->properties, propertyCreator, propertyTag, bufferSize, actualSize, propertyBuffer);
}

OSStatus GetControlPropertySize(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount* size) {
  if (!TBIsLiveControl(control)) return errUnknownControl;
  return TBPropertySize(control->properties, propertyCreator, propertyTag, size);
}

OSStatus RemoveControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag) {
  if (!TBIsLiveControl(control)) return errUnknownControl;
  return TBPropertyRemove(control->properties, propertyCreator, propertyTag);
}

OSStatus SetControlCommandID(ControlRef inControl, UInt32 inCommandID) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  inControl->command = inCommandID;
  return noErr;
}

OSStatus GetControlCommandID(ControlRef inControl, UInt32* outCommandID) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!outCommandID) return paramErr;
  *outCommandID = inControl->command;
  return noErr;
}

void SetControlReference(ControlRef theControl, SRefCon data) {
  // There is no status to return, so a dead reference is ignored.
  if (TBIsLiveControl(theControl)) theControl->refCon = data;
}

// The 0 for a dead control cannot be told from a stored 0.
SRefCon GetControlReference(ControlRef theControl) { return TBIsLiveControl(theControl) ? theControl->refCon : 0; }

// The UPP is the routine's own pointer. Nothing is allocated, so disposing of it frees nothing,
// and a control that still holds the filter can go on using it.
ControlKeyFilterUPP NewControlKeyFilterUPP(ControlKeyFilterProcPtr userRoutine) { return userRoutine; }

void DisposeControlKeyFilterUPP(ControlKeyFilterUPP) {}

ControlKeyFilterResult InvokeControlKeyFilterUPP(ControlRef theControl, SInt16* keyCode, SInt16* charCode,
                                                 EventModifiers* modifiers, ControlKeyFilterUPP userUPP) {
  // Without a filter the key passes, so callers need not test for null.
  if (!userUPP) return kControlKeyFilterPassKey;
  return userUPP(theControl, keyCode, charCode, modifiers);
}

}  // extern "C"
