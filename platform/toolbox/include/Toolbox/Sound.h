/* The system beep: it goes to the host's presenter. */
#pragma once

#include <CoreFoundation/MacTypes.h>

PDE_EXTERN_C_BEGIN

/* duration is in ticks and only passed on. */
PDE_EXPORT void SysBeep(SInt16 duration);

PDE_EXTERN_C_END
