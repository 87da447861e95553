// Core Foundation's user notification alerts in scripted runs: each becomes an `alert:` line of
// the transcript and is answered with its default button, as if the user dismissed it at once.
#pragma once

#include "Transcript.h"

namespace host {

// Registers the transcript as Core Foundation's alert presenter; it must outlive the
// registration.
void InstallNotificationAlerts(Transcript& transcript);
void UninstallNotificationAlerts();

}  // namespace host
