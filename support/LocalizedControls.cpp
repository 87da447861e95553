// Localized control helpers: bundle texts into controls, windows and menus; best rectangles;
// embedding; the help book; locale-formatted numbers; digit counts; the system version; moving
// nib views into a pane.
#define SUPPORT_LOCALIZED_PLAIN_NAMES
#include <Support/LocalizedControls.h>

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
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

SInt16 clamp16(int64_t v) { return static_cast<SInt16>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
SInt32 clamp32(int64_t v) { return static_cast<SInt32>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// One axis of the best rectangle: the current edges b0 < b1, the best far edge r1 (the best
// rectangle starts at b0), pin bits for the near and far edge. Gives the new edges.
void layoutAxis(int64_t b0, int64_t b1, int64_t r1, bool pinNear, bool pinFar, int64_t& n0, int64_t& n1) {
  if (pinNear && pinFar) {
    n0 = b0;
    n1 = b1;
  } else if (pinNear) {
    n0 = b0;
    n1 = r1;
  } else if (pinFar) {
    n0 = b0 + b1 - r1;
    n1 = b1;
  } else {
    int64_t d = (b1 - r1) / 2;  // truncated toward zero: the extra unit goes to the far side
    n0 = b0 + d;
    n1 = r1 + d;
  }
}

// Shifts the axis by the offset and grows the offset by the axis's change of extent.
void applyOffset(SInt32* ioOffset, int64_t oldExtent, int64_t& n0, int64_t& n1) {
  if (!ioOffset) return;
  int64_t h = *ioOffset;
  n0 += h;
  n1 += h;
  *ioOffset = clamp32(h + (n1 - n0) - oldExtent);
}

struct VersionAnswer {
  bool asked = false;
  Boolean answer = false;
};
VersionAnswer g104;
VersionAnswer g105;

// Asks Gestalt once for this answer: at least 10.minor; assumedMinor stands for a failed request.
Boolean runningOnOrLater(VersionAnswer& cache, SInt32 minor, SInt32 assumedMinor) {
  if (cache.asked) return cache.answer;
  SInt32 major = 10;
  SInt32 systemMinor = assumedMinor;
  // A request that fails leaves the assumed value in place.
  if (Gestalt(gestaltSystemVersionMajor, &major) != noErr) major = 10;
  if (Gestalt(gestaltSystemVersionMinor, &systemMinor) != noErr) systemMinor = assumedMinor;
  cache.answer = major > 10 || (major == 10 && systemMinor >= minor);
  cache.asked = true;
  return cache.answer;
}

}  // namespace

namespace support {

Rect BestControlRect(const Rect& b, const Rect& r, UInt32 options, SInt32* ioHorizontalOffset,
                     SInt32* ioVerticalOffset) {
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  int64_t bestBottom = r.bottom;
  bool pinLeft = options & kBestRectPinLeft, pinRight = options & kBestRectPinRight;
  layoutAxis(b.left, b.right, r.right, pinLeft, pinRight, left, right);
  int64_t width = int64_t{b.right} - b.left;
  if (pinLeft && pinRight && r.right > b.right && width > 0) {
    // Wider content in a fixed width wraps: the box grows by the share of lines it needs.
    bestBottom += ((int64_t{r.bottom} - r.top) * (int64_t{r.right} - r.left)) / width;
  }
  layoutAxis(b.top, b.bottom, bestBottom, options & kBestRectPinTop, options & kBestRectPinBottom, top, bottom);
  applyOffset(ioHorizontalOffset, width, left, right);
  applyOffset(ioVerticalOffset, int64_t{b.bottom} - b.top, top, bottom);
  return Rect{clamp16(top), clamp16(left), clamp16(bottom), clamp16(right)};
}

void ResetSystemVersionAnswers() {
  g104 = {};
  g105 = {};
}

}  // namespace support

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

OSStatus SetControlBestRect(ControlRef control, UInt32 options, SInt32* ioHorizontalOffset, SInt32* ioVerticalOffset) {
  if (!control) return noErr;
  Rect bounds{};
  Rect best{};
  GetControlBounds(control, &bounds);
  SInt16 baseline = 0;
  if (GetBestControlRect(control, &best, &baseline) != noErr) return noErr;
  Rect n = support::BestControlRect(bounds, best, options, ioHorizontalOffset, ioVerticalOffset);
  SetControlBounds(control, &n);
  return noErr;
}

OSStatus EmbedAndShowControl(ControlRef control, ControlRef container) {
  OSStatus status = EmbedControl(control, container);
  if (status != noErr) return status;
  return SetControlVisibility(control, true, false);
}

OSStatus DisplayHelp(CFBundleRef bundle, CFStringRef page, CFStringRef anchor) {
  if (!bundle) return paramErr;
  CFTypeRef book = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleHelpBookName"));
  if (!book || CFGetTypeID(book) != CFStringGetTypeID()) return paramErr;
  CFStringRef bookName = static_cast<CFStringRef>(book);
  if (!page && anchor) return AHLookupAnchor(bookName, anchor);
  return AHGotoPage(bookName, page, anchor);
}

CFStringRef CreateLocalizedCFStringFromNumberWithDecimals(SInt32 value, UInt32 decimals) {
  CFRef<CFLocaleRef> locale(CFLocaleCopyCurrent());
  if (!locale) return nullptr;
  CFRef<CFNumberFormatterRef> formatter(CFNumberFormatterCreate(nullptr, locale.get(), kCFNumberFormatterDecimalStyle));
  if (!formatter) return nullptr;
  // The formatter caps the count itself; a 32-bit count passes through a 32-bit number clamped.
  SInt32 minimum = static_cast<SInt32>(std::min<UInt32>(decimals, INT32_MAX));
  CFRef<CFNumberRef> digits(CFNumberCreate(nullptr, kCFNumberSInt32Type, &minimum));
  CFNumberFormatterSetProperty(formatter.get(), kCFNumberFormatterMinFractionDigits, digits.get());
  if (decimals == 0) return CFNumberFormatterCreateStringWithValue(nullptr, formatter.get(), kCFNumberSInt32Type, &value);
  // Every 32-bit value is exact in a double, and so is the quotient's rounding to the nearest
  // double: 9999999 with one decimal shows 999999.9.
  double quotient = static_cast<double>(value) / std::pow(10.0, static_cast<double>(decimals));
  return CFNumberFormatterCreateStringWithValue(nullptr, formatter.get(), kCFNumberFloat64Type, &quotient);
}

SInt32 CountDigits(SInt32 value) {
  if (value == 0) return 1;
  // The magnitude in 64 bits, so that -2147483648 has one.
  double magnitude = std::fabs(static_cast<double>(static_cast<int64_t>(value)));
  // The small addend keeps exact powers of ten from falling one short.
  return static_cast<SInt32>(std::log10(magnitude) + 1.0 + 2.220446049250313e-16);
}

Boolean RunningOn104OrLater(void) { return runningOnOrLater(g104, 4, 3); }

Boolean RunningOn105OrLater(void) { return runningOnOrLater(g105, 5, 4); }

OSStatus AppendViewFromWindowAndUnpack(ControlRef destination, WindowRef window, ControlID id, float* ioTop) {
  if (!destination || !window || !ioTop) return paramErr;
  HIRect destinationBounds{};
  OSStatus status = HIViewGetBounds(destination, &destinationBounds);
  if (status != noErr) return status;
  HIViewRef found = nullptr;
  status = HIViewFindByID(HIViewGetRoot(window), id, &found);
  if (status != noErr || !found) return status != noErr ? status : errUnknownControl;
  HIRect foundBounds{};
  HIViewGetBounds(found, &foundBounds);
  HIViewMoveBy(found, destinationBounds.origin.x - foundBounds.origin.x,
               destinationBounds.origin.y - foundBounds.origin.y + *ioTop);
  *ioTop += static_cast<float>(foundBounds.size.height);
  status = noErr;
  // Take each next subview before moving the current one: the move unlinks it.
  for (HIViewRef sub = HIViewGetFirstSubview(found); sub;) {
    HIViewRef next = HIViewGetNextView(sub);
    status = HIViewAddSubview(destination, sub);
    if (status != noErr) break;
    sub = next;
  }
  return status;
}

void TranslateView(ControlRef view, float dx, float dy) {
  if (!view) return;
  HIRect frame{};
  if (HIViewGetFrame(view, &frame) != noErr) return;
  frame.origin.x += dx;
  frame.origin.y += dy;
  HIViewSetFrame(view, &frame);
}

}  // extern "C"
