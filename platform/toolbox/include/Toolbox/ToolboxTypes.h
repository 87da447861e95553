/* Types shared by the toolbox's headers: the references to windows, controls, menus and dialogs,
 * reference constants and colours.
 *
 * References are pointer-sized. Reference constants (URefCon, SRefCon) are pointer-sized too, so
 * a slot that the platform laid out for "a number or a pointer" holds either here. */
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Drawing.h>

PDE_EXTERN_C_BEGIN

typedef struct OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
/* The same struct name as the printing system's forward declaration of the pane's parent. */
typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef ControlHandle;
typedef ControlRef HIViewRef;
typedef struct OpaqueMenuRef* MenuRef;
typedef MenuRef MenuHandle;
typedef struct OpaqueDialogPtr* DialogRef;
typedef DialogRef DialogPtr;

typedef uintptr_t URefCon;
typedef intptr_t SRefCon;
typedef UInt32 OptionBits;
typedef UInt32 ByteCount;
typedef UInt16 EventModifiers;
/* The modifier bit of the Shift key, in EventModifiers and in a key event's
 * kEventParamKeyModifiers. */
enum { shiftKey = 0x0200 };
typedef SInt16 Style;

typedef struct RGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
} RGBColor;

/* Geometry of the HIView calls: doubles, as on a 64-bit platform. */
typedef double CGFloat;
typedef struct CGPoint {
  CGFloat x;
  CGFloat y;
} CGPoint;
typedef struct CGSize {
  CGFloat width;
  CGFloat height;
} CGSize;
typedef struct CGRect {
  CGPoint origin;
  CGSize size;
} CGRect;

static inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  CGRect r;
  r.origin.x = x;
  r.origin.y = y;
  r.size.width = width;
  r.size.height = height;
  return r;
}

PDE_EXTERN_C_END
