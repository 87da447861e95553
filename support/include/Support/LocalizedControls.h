// Localized control helpers: texts from the PDE bundle's strings set into controls, windows and
// menus, controls resized to their best rectangle, embedding, the help book, numbers for the
// user's locale, digit counts, the running system version, and moving nib views into a pane.
//
// Threads: main thread only. Ownership: every argument is borrowed; only
// CreateLocalizedCFStringFromNumberWithDecimals returns a new string (the caller releases it).
//
// Format arguments. A localized text is used as a format, and a translation may carry a
// specifier that the caller's text did not (a stray "%" in a translated sentence is one). A C
// variadic function cannot see how many arguments it was given, so each setter comes in two
// forms:
//   - ...WithArguments(bundle, key, target, argumentCount, ...) takes the count explicitly and
//     reads no more than that many arguments; a specifier without its argument is shown as
//     written. A negative count sets nothing.
//   - The plain name, SetLocalizedStaticText(bundle, key, target, ...), is a macro of this header
//     that counts the arguments written at the call (at most 32) and calls the counted form, so
//     callers write the plain form and can never make a text read an argument they did not pass.
// The plain names are exported as functions too, for callers that reach them without this
// header (by name from the bundle, or written as (SetLocalizedStaticText)(...)). Those are
// printf-style functions: they read the arguments that the localized text's specifiers ask for
// ("Hello %@!" reads one object), so the caller passes one for each specifier of the text, and a
// translation with a specifier more than the development text reads an argument that was never
// passed. Code built against this header gets the counted form and is safe from that.
// Arguments must have the types that the specifiers of the development text ask for.
#pragma once

#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// SetControlBestRect options, one bit per pinned edge. On each axis: one edge pinned keeps that
// edge and takes the best extent, both keep the current extent, none centres the best extent on
// the current one (an odd difference puts the extra unit on the right or bottom side).
enum {
  kBestRectPinLeft = 0x1,
  kBestRectPinRight = 0x2,
  kBestRectPinTop = 0x4,
  kBestRectPinBottom = 0x8
};

// The text setters. Nothing happens unless bundle, key and target are all non-null. The key is
// looked up in the bundle's default strings table ("STRING NOT FOUND" for a missing key) and
// used as a format. A text that cannot be built or a target that refuses it leaves the target
// as it was.
//
// Static text: the control's text (control data 'cfst', part 0), then the control is drawn.
PDE_EXPORT void SetLocalizedStaticText(CFBundleRef bundle, CFStringRef key, ControlRef control, ...);
PDE_EXPORT void SetLocalizedStaticTextWithArguments(CFBundleRef bundle, CFStringRef key, ControlRef control,
                                                    CFIndex argumentCount, ...);
// The control's title; not drawn explicitly.
PDE_EXPORT void SetLocalizedControlTitle(CFBundleRef bundle, CFStringRef key, ControlRef control, ...);
PDE_EXPORT void SetLocalizedControlTitleWithArguments(CFBundleRef bundle, CFStringRef key, ControlRef control,
                                                      CFIndex argumentCount, ...);
// The window's title.
PDE_EXPORT void SetLocalizedWindowTitle(CFBundleRef bundle, CFStringRef key, WindowRef window, ...);
PDE_EXPORT void SetLocalizedWindowTitleWithArguments(CFBundleRef bundle, CFStringRef key, WindowRef window,
                                                     CFIndex argumentCount, ...);
// The text of item `item` (1-based) of the menu; the format arguments follow the item.
PDE_EXPORT void SetLocalizedMenuTitle(CFBundleRef bundle, CFStringRef key, MenuRef menu, UInt16 item, ...);
PDE_EXPORT void SetLocalizedMenuTitleWithArguments(CFBundleRef bundle, CFStringRef key, MenuRef menu, UInt16 item,
                                                   CFIndex argumentCount, ...);

// Resizes the control to the toolbox's best rectangle by the options above and returns 0 (a
// null control, or one that has no best rectangle, is left alone). The offsets (long* of the
// platform, 32-bit here; either may be NULL) shift the new rectangle and grow by its change of
// extent, so that one offset passed along a row or column moves each control by the growth of
// those before it. With both horizontal edges pinned and content wider than the control, the
// best height grows by height * best width / width (truncated), which gives wrapped text a
// taller box; a control of zero or negative width does not grow. The arithmetic is 64-bit; the
// rectangle is clamped to the 16-bit coordinates of a Rect and the offsets to 32 bits.
PDE_EXPORT OSStatus SetControlBestRect(ControlRef control, UInt32 options, SInt32* ioHorizontalOffset,
                                       SInt32* ioVerticalOffset);

// Embeds the control in the container and makes it visible without drawing it; the status of
// the first step that fails, else 0.
PDE_EXPORT OSStatus EmbedAndShowControl(ControlRef control, ControlRef container);

// Opens a page of the bundle's help book (Info.plist key "CFBundleHelpBookName"): with a null
// page and an anchor, the anchor is looked up in the book; otherwise the page is opened at the
// anchor (both may be null). -50 for a null bundle or a bundle that names no book as a string;
// otherwise the help viewer's status.
PDE_EXPORT OSStatus DisplayHelp(CFBundleRef bundle, CFStringRef page, CFStringRef anchor);

// value / 10^decimals rendered for the user's locale in the decimal style with at least
// `decimals` fraction digits (at most 100 are shown); NULL when no locale or formatter can be
// had. The division is done in double precision, so every 32-bit value keeps its digits.
// value is a long of the platform (32-bit here).
PDE_EXPORT CFStringRef CreateLocalizedCFStringFromNumberWithDecimals(SInt32 value, UInt32 decimals);

// The number of decimal digits of value, sign not counted (1 for 0; 10 for -2147483648).
// value and the result are longs of the platform (32-bit here).
PDE_EXPORT SInt32 CountDigits(SInt32 value);

// Whether the system is at least 10.4, resp. 10.5 (Gestalt 'sys1' and 'sys2'). Each asks once
// per process and keeps its answer; a failed request answers false.
PDE_EXPORT Boolean RunningOn104OrLater(void);
PDE_EXPORT Boolean RunningOn105OrLater(void);

// Moves the view with the ID under the window's root view to the destination's origin, *ioTop
// further down, adds its height to *ioTop and moves its subviews, first to last, into the
// destination. The lookup's status when the view is missing (nothing changes), paramErr for a
// null destination, window or ioTop; otherwise the status of the last move (0 with no
// subviews), stopping at the first that fails.
PDE_EXPORT OSStatus AppendViewFromWindowAndUnpack(ControlRef destination, WindowRef window, ControlID id, float* ioTop);

// Moves the view's frame by (dx, dy); a null view or one whose frame cannot be read is left alone.
PDE_EXPORT void TranslateView(ControlRef view, float dx, float dy);

PDE_EXTERN_C_END

#ifdef __cplusplus
namespace support {
// The rectangle that SetControlBestRect gives a control with bounds b and best rectangle r (at
// b's top-left corner), updating the offsets as it does. Pure arithmetic, for the library and
// its tests.
Rect BestControlRect(const Rect& b, const Rect& r, UInt32 options, SInt32* ioHorizontalOffset,
                     SInt32* ioVerticalOffset);
// Forgets the cached system-version answers, so that tests can ask again.
void ResetSystemVersionAnswers();
}  // namespace support
#endif

// The counting macros: the number of arguments after the target, 0 to 32.
#define SUPPORT_ARGUMENT_COUNT(...) \
  SUPPORT_ARGUMENT_COUNT_PICK(0 __VA_OPT__(, ) __VA_ARGS__, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, \
                              18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define SUPPORT_ARGUMENT_COUNT_PICK(_0, _1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, \
                                    _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, N, ...) \
  N

#ifndef SUPPORT_LOCALIZED_PLAIN_NAMES
#define SetLocalizedStaticText(bundle, key, control, ...)                                        \
  SetLocalizedStaticTextWithArguments(bundle, key, control, SUPPORT_ARGUMENT_COUNT(__VA_ARGS__) \
                                      __VA_OPT__(, ) __VA_ARGS__)
#define SetLocalizedControlTitle(bundle, key, control, ...)                                        \
  SetLocalizedControlTitleWithArguments(bundle, key, control, SUPPORT_ARGUMENT_COUNT(__VA_ARGS__) \
                                        __VA_OPT__(, ) __VA_ARGS__)
#define SetLocalizedWindowTitle(bundle, key, window, ...)                                        \
  SetLocalizedWindowTitleWithArguments(bundle, key, window, SUPPORT_ARGUMENT_COUNT(__VA_ARGS__) \
                                       __VA_OPT__(, ) __VA_ARGS__)
#define SetLocalizedMenuTitle(bundle, key, menu, item, ...)                                        \
  SetLocalizedMenuTitleWithArguments(bundle, key, menu, item, SUPPORT_ARGUMENT_COUNT(__VA_ARGS__) \
                                     __VA_OPT__(, ) __VA_ARGS__)
#endif
