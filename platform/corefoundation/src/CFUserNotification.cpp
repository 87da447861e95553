// The user notification alert, handed to the alert presenter that the program registered.
#include "CFStringInternal.h"

#include <CoreFoundation/CFUserNotification.h>

#include <string>

namespace {

CFUserNotificationAlertPresenter& presenter() {
  // Zero-initialized, so display is null until a presenter is registered.
  static CFUserNotificationAlertPresenter p{};
  return p;
}

}  // namespace

extern "C" {

// Copies the record, so p itself may go after the call, but its context pointer is kept and handed
// to later alerts. NULL, or a record without display, unregisters the presenter.
void CFUserNotificationSetAlertPresenter(const CFUserNotificationAlertPresenter* p) {
  presenter() = p && p->display ? *p : CFUserNotificationAlertPresenter{};
}

SInt32 CFUserNotificationDisplayAlert(CFTimeInterval, CFOptionFlags flags, CFURLRef, CFURLRef, CFURLRef,
                                      CFStringRef alertHeader, CFStringRef alertMessage, CFStringRef defaultButtonTitle,
                                      CFStringRef alternateButtonTitle, CFStringRef otherButtonTitle,
                                      CFOptionFlags* responseFlags) {
  // A copy, so one alert keeps the same display and context even if display registers another
  // presenter.
  const CFUserNotificationAlertPresenter p = presenter();
  CFOptionFlags response = kCFUserNotificationCancelResponse;
  SInt32 status = kCFUserNotificationNoPresenterErr;
  if (p.display) {
    status = PlatformBase::Guarded<SInt32>(memFullErr, coreFoundationUnknownErr, [&]() -> SInt32 {
      // A text that is not a string is treated as absent.
      auto text = [](CFStringRef s, std::string& out) -> const char* {
        if (!CFStringFrom(s)) return nullptr;
        out = CFStringToUTF8(s);
        return out.c_str();
      };
      // One buffer for each text: the pointers handed to display point into these strings and must
      // stay valid until it returns.
      std::string header, message, first, second, third;
      const char* defaultButton = text(defaultButtonTitle, first);
      if (!defaultButton) defaultButton = "OK";
      CFOptionFlags answer = p.display(p.context, flags & kCFUserNotificationAlertLevelMask, text(alertHeader, header),
                                       text(alertMessage, message), defaultButton, text(alternateButtonTitle, second),
                                       text(otherButtonTitle, third));
      // An answer above the cancel code counts as cancel: with cancel at 3, 7 becomes 3 and 1
      // stays 1.
      response = answer <= CFOptionFlags{kCFUserNotificationCancelResponse} ? answer : CFOptionFlags{kCFUserNotificationCancelResponse};
      return 0;
    });
  }
  // Written on failure too, when it still holds cancel.
  if (responseFlags) *responseFlags = response;
  return status;
}

}  // extern "C"
