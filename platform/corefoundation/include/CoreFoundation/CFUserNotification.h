/* The user notification alert: a message with up to three buttons, shown by whoever presents
 * the process's alerts.
 *
 * Core Foundation sits below any window system, so it shows nothing itself: the program that
 * has a user interface registers an alert presenter (pde-host registers its transcript or its
 * window front end). Without one the alert cannot be shown. */
#pragma once

#include <CoreFoundation/CFURL.h>

PDE_EXTERN_C_BEGIN

typedef double CFTimeInterval;

/* Alert levels, in the low bits of the flags. */
enum {
  kCFUserNotificationStopAlertLevel = 0,
  kCFUserNotificationNoteAlertLevel = 1,
  kCFUserNotificationCautionAlertLevel = 2,
  kCFUserNotificationPlainAlertLevel = 3
};
enum { kCFUserNotificationAlertLevelMask = 3 };

/* Responses: which button ended the alert. */
enum {
  kCFUserNotificationDefaultResponse = 0,
  kCFUserNotificationAlternateResponse = 1,
  kCFUserNotificationOtherResponse = 2,
  kCFUserNotificationCancelResponse = 3
};

/* Ours, not the platform's: what DisplayAlert answers when no presenter is registered. */
enum { kCFUserNotificationNoPresenterErr = -4961 };

/* Shows the alert and waits until a button ends it. The header is the alert's main text, the
 * message its explanation (either may be NULL); a NULL default button title is the standard
 * "OK". The timeout, the URLs and any flags above the alert level are accepted and not used.
 * Returns 0 and the response in responseFlags (when not NULL); without a registered presenter
 * it returns kCFUserNotificationNoPresenterErr and the response kCFUserNotificationCancelResponse. */
PDE_EXPORT SInt32 CFUserNotificationDisplayAlert(CFTimeInterval timeout, CFOptionFlags flags, CFURLRef iconURL,
                                                 CFURLRef soundURL, CFURLRef localizationURL, CFStringRef alertHeader,
                                                 CFStringRef alertMessage, CFStringRef defaultButtonTitle,
                                                 CFStringRef alternateButtonTitle, CFStringRef otherButtonTitle,
                                                 CFOptionFlags* responseFlags);

/* Ours, not the platform's: the presenter of user notification alerts. */
typedef struct CFUserNotificationAlertPresenter {
  void* context; /* passed back to display */
  /* Shows the alert and answers one of the responses above. Texts are UTF-8, valid during the
   * call only; header and message may be NULL, the default button title never is, the other
   * two are NULL when the alert has no such button. Runs on the caller's thread, inside
   * CFUserNotificationDisplayAlert; it must not throw. An answer other than the four responses
   * counts as kCFUserNotificationCancelResponse. */
  CFOptionFlags (*display)(void* context, CFOptionFlags level, const char* header, const char* message,
                           const char* defaultButton, const char* alternateButton, const char* otherButton);
} CFUserNotificationAlertPresenter;

/* Copies the presenter; NULL (or one without display) removes it. */
PDE_EXPORT void CFUserNotificationSetAlertPresenter(const CFUserNotificationAlertPresenter* presenter);

PDE_EXTERN_C_END
