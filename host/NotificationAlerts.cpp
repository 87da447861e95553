#include "NotificationAlerts.h"

#include <CoreFoundation/CFUserNotification.h>

namespace host {

namespace {

// Runs inside a Core Foundation call from C code: nothing may escape. The header is the
// alert's main text and the message its explanation, as for the toolbox's standard alerts.
CFOptionFlags displayAlert(void* context, CFOptionFlags, const char* header, const char* message, const char*,
                           const char*, const char*) {
  try {
    auto* transcript = static_cast<Transcript*>(context);
    if (header) {
      TranscriptAlert(*transcript, header, message ? message : "");
    } else {
      TranscriptAlert(*transcript, message ? message : "", "");
    }
  } catch (...) {
  }
  return kCFUserNotificationDefaultResponse;
}

}  // namespace

void InstallNotificationAlerts(Transcript& transcript) {
  CFUserNotificationAlertPresenter presenter{&transcript, displayAlert};
  CFUserNotificationSetAlertPresenter(&presenter);
}

void UninstallNotificationAlerts() { CFUserNotificationSetAlertPresenter(nullptr); }

}  // namespace host
