// The host's presenter (alerts, beeps, help, windows shown and closed), the help viewer calls,
// SysBeep and the system version that Gestalt reports.
#include "Presenters.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Static storage for the host's callbacks, zeroed at first use. The TBPresent functions look a
// callback up here at the moment of the call, so a change made by TBSetPresenter counts from the
// next alert, beep, help request or window message on.
TBPresenter& presenter() {
  static TBPresenter p{};
  return p;
}

// The version Gestalt reports until TBSetSystemVersion replaces it as a whole.
struct SystemVersion {
  SInt32 major = 10;
  SInt32 minor = 5;
  SInt32 bugFix = 8;
};

SystemVersion& systemVersion() {
  static SystemVersion v;
  return v;
}

// The callbacks for closed windows come through here too: a window already off the registry is
// reported with an empty title.
std::string windowTitle(WindowRef window) { return TBIsLiveWindow(window) ? TBUtf8(window->title) : std::string(); }

// Reads a non-negative decimal number at *p.
bool readNumber(const char** p, SInt32* out) {
  const char* s = *p;
  if (*s < '0' || *s > '9') return false;
  long v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s - '0');
    // Checked after each digit, so v never passes 99999 and a long run of digits cannot overflow
    // it. On failure *p and *out keep their values.
    if (v > 9999) return false;
    ++s;
  }
  *out = static_cast<SInt32>(v);
  *p = s;
  return true;
}

}  // namespace

void TBPresentAlert(AlertType type, const std::u16string& message, const std::u16string* explanation) {
  std::string m = TBUtf8(message);
  std::string e = explanation ? TBUtf8(*explanation) : std::string();
  const TBPresenter& p = presenter();
  if (p.alertShown) {
    // A null explanation stays null for the host, which can thus tell a missing one from an empty
    // one. The stderr line leaves the explanation out.
    p.alertShown(p.context, type, m.c_str(), explanation ? e.c_str() : nullptr);
  } else {
    std::fprintf(stderr, "alert: %s\n", m.c_str());
  }
}

void TBPresentBeep(SInt16 duration) {
  const TBPresenter& p = presenter();
  if (p.beep) {
    p.beep(p.context, duration);
  } else {
    std::fprintf(stderr, "beep\n");
  }
}

void TBPresentHelp(const std::string& book, const std::string* page, const std::string* anchor) {
  const TBPresenter& p = presenter();
  if (p.help) {
    p.help(p.context, book.c_str(), page ? page->c_str() : nullptr, anchor ? anchor->c_str() : nullptr);
  } else {
    std::fprintf(stderr, "help: %s%s%s%s%s\n", book.c_str(), page ? " " : "", page ? page->c_str() : "",
                 anchor ? " " : "", anchor ? anchor->c_str() : "");
  }
}

void TBPresentWindowShown(WindowRef window) {
  std::string title = windowTitle(window);
  const TBPresenter& p = presenter();
  if (p.windowShown) {
    p.windowShown(p.context, window, title.c_str());
  } else {
    std::fprintf(stderr, "window shown: %s\n", title.c_str());
  }
}

void TBPresentWindowClosed(WindowRef window) {
  std::string title = windowTitle(window);
  const TBPresenter& p = presenter();
  if (p.windowClosed) {
    p.windowClosed(p.context, window, title.c_str());
  } else {
    std::fprintf(stderr, "window closed: %s\n", title.c_str());
  }
}

void TBPresentInputExhausted(WindowRef window) {
  std::string title = windowTitle(window);
  const TBPresenter& p = presenter();
  if (p.inputExhausted) {
    p.inputExhausted(p.context, window, title.c_str());
  } else {
    std::fprintf(stderr, "input ran out in modal window: %s\n", title.c_str());
  }
}

extern "C" {

// Assigning a fresh record for NULL also drops the old context, and the stderr lines take over
// again.
void TBSetPresenter(const TBPresenter* p) { presenter() = p ? *p : TBPresenter{}; }

void SysBeep(SInt16 duration) {
  TBGuardVoid([&] { TBPresentBeep(duration); });
}

OSStatus AHGotoPage(CFStringRef bookname, CFStringRef path, CFStringRef anchor) {
  if (!bookname) return paramErr;
  return TBGuard([&]() -> OSStatus {
    // A NULL path or anchor converts to an empty string here, so the pointers passed below are
    // chosen from the original arguments: absent stays null.
    std::string page = TBUtf8(TBStringFromCF(path));
    std::string mark = TBUtf8(TBStringFromCF(anchor));
    TBPresentHelp(TBUtf8(TBStringFromCF(bookname)), path ? &page : nullptr, anchor ? &mark : nullptr);
    return noErr;
  });
}

OSStatus AHLookupAnchor(CFStringRef bookname, CFStringRef anchor) {
  if (!bookname || !anchor) return paramErr;
  return TBGuard([&]() -> OSStatus {
    std::string mark = TBUtf8(TBStringFromCF(anchor));
    TBPresentHelp(TBUtf8(TBStringFromCF(bookname)), nullptr, &mark);
    return noErr;
  });
}

OSErr Gestalt(OSType selector, SInt32* response) {
  if (!response) return paramErr;
  const SystemVersion& v = systemVersion();
  switch (selector) {
    case gestaltSystemVersion: {
      // Two BCD digits for the major version, one each for minor and bug fix.
      SInt32 major = v.major % 100;
      // Each of these has one hex digit in the packed value, so larger numbers stop at 9: 10.5.8
      // gives 0x1058, while 10.15.7 gives 0x1097. The separate selectors below return the numbers
      // uncut.
      SInt32 minor = v.minor > 9 ? 9 : v.minor;
      SInt32 bugFix = v.bugFix > 9 ? 9 : v.bugFix;
      *response = ((major / 10) << 12) | ((major % 10) << 8) | (minor << 4) | bugFix;
      return noErr;
    }
    case gestaltSystemVersionMajor:
      *response = v.major;
      return noErr;
    case gestaltSystemVersionMinor:
      *response = v.minor;
      return noErr;
    case gestaltSystemVersionBugFix:
      *response = v.bugFix;
      return noErr;
    default:
      return gestaltUndefSelectorErr;
  }
}

OSStatus TBSetSystemVersion(SInt32 major, SInt32 minor, SInt32 bugFix) {
  // Only negative numbers are refused, and then the earlier version stays in force.
  if (major < 0 || minor < 0 || bugFix < 0) return paramErr;
  systemVersion() = SystemVersion{major, minor, bugFix};
  return noErr;
}

Boolean TBParseSystemVersion(const char* text, SInt32* major, SInt32* minor, SInt32* bugFix) {
  if (!text || !major || !minor || !bugFix) return false;
  SInt32 a = 0, b = 0, c = 0;
  const char* p = text;
  // The dot is stepped over in the same test. If the text ends after the major number, the test
  // fails right there and the moved pointer is not read again. "10" is refused, since a minor
  // number is required.
  if (!readNumber(&p, &a) || *p++ != '.' || !readNumber(&p, &b)) return false;
  if (*p == '.') {
    ++p;
    if (!readNumber(&p, &c)) return false;
  }
  // Anything left over refuses the text, as in "10.5.8b". The results are written only after this,
  // so a failed parse leaves the caller's numbers alone; "10.5" gives 10, 5 and 0.
  if (*p != '\0') return false;
  *major = a;
  *minor = b;
  *bugFix = c;
  return true;
}

}  // extern "C"
