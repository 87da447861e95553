// The Create...Control calls: each makes a control of one kind in the window's root control.
#include "ControlObject.h"
#include "MenuObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"

namespace {

// A new control of the kind with the common checks; *out receives it.
OSStatus create(WindowRef window, const Rect* bounds, ControlKind kind, ControlRef* out, OpaqueControlRef** made) {
  // Both results are cleared before the checks, so a refused call leaves null in the caller's
  // variable instead of an old reference. The caller's pointer may itself be null here, as the
  // next check comes after this.
  if (out) *out = nullptr;
  *made = nullptr;
  if (!out || !bounds) return paramErr;
  // The window must be known to be live before TBNewControl receives it, since a reference is an
  // object's own address.
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  *made = TBNewControl(window, kind, *bounds);
  if (!*made) return memFullErr;
  *out = *made;
  return noErr;
}

}  // namespace

extern "C" {

OSStatus CreateUserPaneControl(WindowRef window, const Rect* boundsRect, UInt32, ControlRef* outControl) {
  // The helper writes through its last argument without testing it, so a local is passed even
  // though nothing more is done with the control here. The unnamed UInt32 has no effect.
  OpaqueControlRef* c;
  return create(window, boundsRect, ControlKind::UserPane, outControl, &c);
}

OSStatus CreateStaticTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text,
                                 const ControlFontStyleRec* style, ControlRef* outControl) {
  OpaqueControlRef* c;
  OSStatus status = create(window, boundsRect, ControlKind::StaticText, outControl, &c);
  // After a failure c is null, so it must not be touched past this point.
  if (status != noErr) return status;
  return TBGuard([&]() -> OSStatus {
    c->text = TBStringFromCF(text);
    // Without a style the control keeps the font it was made with.
    if (style) c->font = *style;
    return noErr;
  });
}

OSStatus CreateEditTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text, Boolean isPassword, Boolean,
                               const ControlFontStyleRec* style, ControlRef* outControl) {
  OpaqueControlRef* c;
  // The password flag picks the kind, and so the data tags accepted later: a PasswordText control
  // takes the password tags as well as the plain text ones, while EditText refuses them.
  OSStatus status =
      create(window, boundsRect, isPassword ? ControlKind::PasswordText : ControlKind::EditText, outControl, &c);
  if (status != noErr) return status;
  return TBGuard([&]() -> OSStatus {
    // Field text goes through TBSetFieldText, as in SetControlData, and is not assigned directly
    // the way static text is.
    TBSetFieldText(c, TBStringFromCF(text));
    if (style) c->font = *style;
    return noErr;
  });
}

OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text, Boolean isPassword,
                                      const ControlFontStyleRec* style, ControlRef* outControl) {
  // The false fills an argument that CreateEditTextControl ignores.
  return CreateEditTextControl(window, boundsRect, text, isPassword, false, style, outControl);
}

OSStatus CreatePushButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, ControlRef* outControl) {
  OpaqueControlRef* c;
  OSStatus status = create(window, boundsRect, ControlKind::PushButton, outControl, &c);
  if (status != noErr) return status;
  // The new control is already in *outControl here; the title setter's status becomes the result
  // of the call.
  return SetControlTitleWithCFString(c, title);
}

OSStatus CreateCheckBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt32 initialValue, Boolean,
                               ControlRef* outControl) {
  OpaqueControlRef* c;
  OSStatus status = create(window, boundsRect, ControlKind::CheckBox, outControl, &c);
  if (status != noErr) return status;
  // The kind's range starts as 0 to 2, so an initial value of 2 (mixed) lies within it.
  SetControl32BitValue(c, initialValue);
  return SetControlTitleWithCFString(c, title);
}

OSStatus CreateRadioButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt32 initialValue,
                                  Boolean, ControlRef* outControl) {
  OpaqueControlRef* c;
  OSStatus status = create(window, boundsRect, ControlKind::RadioButton, outControl, &c);
  if (status != noErr) return status;
  // A radio button's range starts as 0 to 1.
  SetControl32BitValue(c, initialValue);
  return SetControlTitleWithCFString(c, title);
}

OSStatus CreatePopupButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt16 menuID, Boolean,
                                  SInt16, SInt16, Style, ControlRef* outControl) {
  OpaqueControlRef* c;
  OSStatus status = create(window, boundsRect, ControlKind::PopupButton, outControl, &c);
  if (status != noErr) return status;
  // No menu is looked up by menuID: the number is written into the menu the control already has,
  // and is dropped when it has none.
  if (c->menu) c->menu->id = menuID;
  return SetControlTitleWithCFString(c, title);
}

OSStatus CreateGroupBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, Boolean,
                               ControlRef* outControl) {
  OpaqueControlRef* c;
  OSStatus status = create(window, boundsRect, ControlKind::GroupBox, outControl, &c);
  if (status != noErr) return status;
  return SetControlTitleWithCFString(c, title);
}

OSStatus CreateSeparatorControl(WindowRef window, const Rect* boundsRect, ControlRef* outControl) {
  OpaqueControlRef* c;
  // A separator has no title or value to set, so the helper's status is the whole result.
  return create(window, boundsRect, ControlKind::Separator, outControl, &c);
}

}  // extern "C"
