/* The system version, as a host setting (default 10.5.8). */
#pragma once

#include <CoreFoundation/MacTypes.h>

PDE_EXTERN_C_BEGIN

enum {
  gestaltSystemVersion = PDE_FOUR_CHAR('s', 'y', 's', 'v'),      /* 0xMMmb: 10.5.8 gives 0x1058 */
  gestaltSystemVersionMajor = PDE_FOUR_CHAR('s', 'y', 's', '1'), /* 10 */
  gestaltSystemVersionMinor = PDE_FOUR_CHAR('s', 'y', 's', '2'), /* 5 */
  gestaltSystemVersionBugFix = PDE_FOUR_CHAR('s', 'y', 's', '3') /* 8 */
};
enum { gestaltUndefSelectorErr = -5551 };

/* Answers the selectors above; gestaltUndefSelectorErr for any other, paramErr for NULL.
 * 'sysv' packs minor and bug fix into one digit each (at most 9), as the platform does. */
PDE_EXPORT OSErr Gestalt(OSType selector, SInt32* response);

/* Sets the version that Gestalt reports; negative parts give paramErr and change nothing. */
PDE_EXPORT OSStatus TBSetSystemVersion(SInt32 major, SInt32 minor, SInt32 bugFix);
/* Reads "10.5.8" or "10.4" (bug fix 0); false for anything else. */
PDE_EXPORT Boolean TBParseSystemVersion(const char* text, SInt32* major, SInt32* minor, SInt32* bugFix);

PDE_EXTERN_C_END
