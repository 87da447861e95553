// Localized titles: texts from the PDE bundle's strings set into static texts, control titles,
// window titles and menu items. The neighbouring helpers have units of their own: best
// rectangles and embedding (ControlLayout.h), the help book (HelpBook.h), numbers for the user's
// locale and digit counts (NumberText.h), the running system version (SystemVersion.h), and
// moving nib views into a pane (ViewMoves.h).
//
// Threads: main thread only. Ownership: every argument is borrowed.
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

PDE_EXTERN_C_END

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
