// The system version that Gestalt reports, set by the host.
#include <Toolbox/Gestalt.h>

namespace {

// Answers version queries from one process-wide record that starts at 10.5.8 and that
// TBSetSystemVersion replaces whole. Gestalt gives the parts singly or packed into one number.
// Parsing text is separate: it fills the caller's three numbers and leaves the record alone.
struct SystemVersion {
  SInt32 major = 10;
  SInt32 minor = 5;
  SInt32 bugFix = 8;
};

SystemVersion& systemVersion() {
  static SystemVersion v;
  return v;
}

// Reads a non-negative decimal number at *p.
bool readNumber(const char** p, SInt32* out) {
  const char* s = *p;
  if (*s < '0' || *s > '9') return false;
  long v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s - '0');
    // Checking after each digit keeps v from overflowing however long the run of digits is; 9999
    // passes, 10000 fails.
    if (v > 9999) return false;
    ++s;
  }
  *out = static_cast<SInt32>(v);
  *p = s;
  return true;
}

}  // namespace

extern "C" {

OSErr Gestalt(OSType selector, SInt32* response) {
  if (!response) return paramErr;
  const SystemVersion& v = systemVersion();
  switch (selector) {
    case gestaltSystemVersion: {
      // Two BCD digits for the major version, one each for minor and bug fix.
      SInt32 major = v.major % 100;
      // Minor and bug fix get four bits each, so larger values stop at 9: 10.5.8 packs to 0x1058
      // and 10.15.7 to 0x1097.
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
  if (major < 0 || minor < 0 || bugFix < 0) return paramErr;
  systemVersion() = SystemVersion{major, minor, bugFix};
  return noErr;
}

Boolean TBParseSystemVersion(const char* text, SInt32* major, SInt32* minor, SInt32* bugFix) {
  if (!text || !major || !minor || !bugFix) return false;
  SInt32 a = 0, b = 0, c = 0;
  const char* p = text;
  if (!readNumber(&p, &a) || *p++ != '.' || !readNumber(&p, &b)) return false;
  if (*p == '.') {
    ++p;
    if (!readNumber(&p, &c)) return false;
  }
  // Trailing text fails the parse before any output is written; "10.5" gives bug fix 0, while
  // "10.5." fails above.
  if (*p != '\0') return false;
  *major = a;
  *minor = b;
  *bugFix = c;
  return true;
}

}  // extern "C"
