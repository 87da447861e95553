// The running system's version, asked once per process.
//
// Threads: main thread only.
#pragma once

#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// Whether the system is at least 10.4, resp. 10.5 (Gestalt 'sys1' and 'sys2'). Each asks once
// per process and keeps its answer; a failed request answers false.
PDE_EXPORT Boolean RunningOn104OrLater(void);
PDE_EXPORT Boolean RunningOn105OrLater(void);

PDE_EXTERN_C_END

#ifdef __cplusplus
namespace support {
// Forgets the cached system-version answers, so that tests can ask again.
void ResetSystemVersionAnswers();
}  // namespace support
#endif
