// Localized titles: bundle texts into static texts, control titles, window titles and menus.
#define SUPPORT_LOCALIZED_PLAIN_NAMES
#include <Support/LocalizedControls.h>

#include <CoreFoundation/CFRef.h>

#include <cstdarg>
#include <optional>

namespace {

// The text shown for a key that the strings table lacks.
#define kStringNotFound CFSTR("STRING NOT FOUND")

// The argument count of the plain setters: none given, the caller passed what the format's
// specifiers ask for, as with any printf-style function.
constexpr std::optional<CFIndex> kArgumentsAsTheFormatSays = std::nullopt;

// The localized text of the key formatted with argumentCount arguments from the list (with as
// many as its specifiers ask for when no count is given); NULL when a step fails, a negative
// count included.
CFStringRef createLocalizedText(CFBundleRef bundle, CFStringRef key, std::optional<CFIndex> argumentCount,
                                va_list arguments) {
  CFRef<CFStringRef> localized(CFBundleCopyLocalizedString(bundle, key, kStringNotFound, nullptr));
  if (!localized) return nullptr;
  if (!argumentCount) return CFStringCreateWithFormatAndArguments(nullptr, nullptr, localized.get(), arguments);
  return CFStringCreateWithFormatAndCountedArguments(nullptr, nullptr, localized.get(), *argumentCount, arguments);
}

void applyStaticText(ControlRef control, CFStringRef text) {
  if (SetControlData(control, kControlEntireControl, kControlStaticTextCFStringTag, sizeof(text), &text) == noErr)
    Draw1Control(control);
}

// Puts a text into item `item` of a menu.
auto menuItemTextSetter(UInt16 item) {
  return [item](MenuRef menu, CFStringRef text) { SetMenuItemTextWithCFString(menu, item, text); };
}

// The procedure the four setters share: all of bundle, key and target, the localized text built,
// then handed to apply, which puts it where the setter's target keeps it.
template <typename Target, typename Apply>
void setLocalized(CFBundleRef bundle, CFStringRef key, Target target, std::optional<CFIndex> argumentCount, va_list arguments,
                  Apply&& apply) {
  if (!bundle || !key || !target) return;
  CFRef<CFStringRef> text(createLocalizedText(bundle, key, argumentCount, arguments));
  if (text) apply(target, text.get());
}

}  // namespace

extern "C" {

void SetLocalizedStaticTextWithArguments(CFBundleRef bundle, CFStringRef key, ControlRef control, CFIndex argumentCount,
                                         ...) {
  va_list arguments;
  va_start(arguments, argumentCount);
  setLocalized(bundle, key, control, argumentCount, arguments, applyStaticText);
  va_end(arguments);
}

void SetLocalizedStaticText(CFBundleRef bundle, CFStringRef key, ControlRef control, ...) {
  va_list arguments;
  va_start(arguments, control);
  setLocalized(bundle, key, control, kArgumentsAsTheFormatSays, arguments, applyStaticText);
  va_end(arguments);
}

void SetLocalizedControlTitleWithArguments(CFBundleRef bundle, CFStringRef key, ControlRef control,
                                           CFIndex argumentCount, ...) {
  va_list arguments;
  va_start(arguments, argumentCount);
  setLocalized(bundle, key, control, argumentCount, arguments, SetControlTitleWithCFString);
  va_end(arguments);
}

void SetLocalizedControlTitle(CFBundleRef bundle, CFStringRef key, ControlRef control, ...) {
  va_list arguments;
  va_start(arguments, control);
  setLocalized(bundle, key, control, kArgumentsAsTheFormatSays, arguments, SetControlTitleWithCFString);
  va_end(arguments);
}

void SetLocalizedWindowTitleWithArguments(CFBundleRef bundle, CFStringRef key, WindowRef window, CFIndex argumentCount,
                                          ...) {
  va_list arguments;
  va_start(arguments, argumentCount);
  setLocalized(bundle, key, window, argumentCount, arguments, SetWindowTitleWithCFString);
  va_end(arguments);
}

void SetLocalizedWindowTitle(CFBundleRef bundle, CFStringRef key, WindowRef window, ...) {
  va_list arguments;
  va_start(arguments, window);
  setLocalized(bundle, key, window, kArgumentsAsTheFormatSays, arguments, SetWindowTitleWithCFString);
  va_end(arguments);
}

void SetLocalizedMenuTitleWithArguments(CFBundleRef bundle, CFStringRef key, MenuRef menu, UInt16 item,
                                        CFIndex argumentCount, ...) {
  va_list arguments;
  va_start(arguments, argumentCount);
  setLocalized(bundle, key, menu, argumentCount, arguments, menuItemTextSetter(item));
  va_end(arguments);
}

// The exported prototype has the 16-bit item as its last named parameter, which C calls
// undefined for va_start because the type is promoted. The compilers of this platform find the
// variable arguments by the count of named parameters alone (the x86-64 and AArch64 calling
// conventions place them after the named ones whatever their type), so the prototype that
// callers are built against stays as it is.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
void SetLocalizedMenuTitle(CFBundleRef bundle, CFStringRef key, MenuRef menu, UInt16 item, ...) {
  va_list arguments;
  va_start(arguments, item);
  setLocalized(bundle, key, menu, kArgumentsAsTheFormatSays, arguments, menuItemTextSetter(item));
  va_end(arguments);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

}  // extern "C"
