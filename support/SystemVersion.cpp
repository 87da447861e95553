// The system version, asked once per process.
#include <Support/SystemVersion.h>

namespace {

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

void ResetSystemVersionAnswers() {
  g104 = {};
  g105 = {};
}

}  // namespace support

extern "C" {

Boolean RunningOn104OrLater(void) { return runningOnOrLater(g104, 4, 3); }

Boolean RunningOn105OrLater(void) { return runningOnOrLater(g105, 5, 4); }

}  // extern "C"
