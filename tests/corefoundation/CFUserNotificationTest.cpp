// The user notification alert: what reaches the registered presenter, and the answer without one.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks what an alert hands to the registered presenter and how the presenter's answer becomes
// the caller's response. The fixture registers record with a Seen as its context. record copies
// its arguments there and returns the answer that the test placed in it beforehand. The
// registration outlasts a single call, so TearDown clears it to keep one test's presenter out of
// the next.
struct Seen {
  int calls = 0;
  CFOptionFlags level = 99;
  std::string header, message, defaultButton, alternate, other;
  CFOptionFlags answer = kCFUserNotificationDefaultResponse;
};

CFOptionFlags record(void* context, CFOptionFlags level, const char* header, const char* message,
                     const char* defaultButton, const char* alternate, const char* other) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->calls;
  seen->level = level;
  // A std::string cannot be made from a null pointer, so an absent text is stored as a marker,
  // which also tells it from an empty one.
  seen->header = header ? header : "<null>";
  seen->message = message ? message : "<null>";
  seen->defaultButton = defaultButton ? defaultButton : "<null>";
  seen->alternate = alternate ? alternate : "<null>";
  seen->other = other ? other : "<null>";
  return seen->answer;
}

class CFUserNotification : public ::testing::Test {
 protected:
  void install() {
    // The context is the member seen, which still exists while TearDown removes the presenter.
    CFUserNotificationAlertPresenter p{&seen, record};
    CFUserNotificationSetAlertPresenter(&p);
  }
  void TearDown() override { CFUserNotificationSetAlertPresenter(nullptr); }
  Seen seen;
};

}  // namespace

TEST_F(CFUserNotification, WithoutPresenterAnswersAnErrorAndCancel) {
  // 77 is no expected response, so the check below proves that the call wrote one even though it
  // failed.
  CFOptionFlags response = 77;
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, kCFUserNotificationCautionAlertLevel, nullptr, nullptr, nullptr,
                                           CFSTR("Header"), CFSTR("Message"), nullptr, nullptr, nullptr, &response),
            kCFUserNotificationNoPresenterErr);
  EXPECT_EQ(response, CFOptionFlags{kCFUserNotificationCancelResponse});
  // A presenter without its callback is no presenter.
  CFUserNotificationAlertPresenter empty{&seen, nullptr};
  CFUserNotificationSetAlertPresenter(&empty);
  // The response pointer is NULL too, and the call must still return its error.
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, CFSTR("H"), nullptr, nullptr, nullptr,
                                           nullptr, nullptr),
            kCFUserNotificationNoPresenterErr);
  EXPECT_EQ(seen.calls, 0);
}

TEST_F(CFUserNotification, PresenterSeesTextsLevelAndButtons) {
  install();
  CFOptionFlags response = 77;
  // The extra bit 0x20 must be stripped: the presenter is expected to see the caution level alone.
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, kCFUserNotificationCautionAlertLevel | 0x20, nullptr, nullptr, nullptr,
                                           CFSTR("Header"), CFSTR("Prompt \u00e9"), nullptr, nullptr, nullptr, &response),
            0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.level, CFOptionFlags{kCFUserNotificationCautionAlertLevel});
  EXPECT_EQ(seen.header, "Header");
  EXPECT_EQ(seen.message, "Prompt \u00e9");
  // No button text was passed, yet the default button gets "OK", while the two optional ones stay
  // absent.
  EXPECT_EQ(seen.defaultButton, "OK");
  EXPECT_EQ(seen.alternate, "<null>");
  EXPECT_EQ(seen.other, "<null>");
  EXPECT_EQ(response, CFOptionFlags{kCFUserNotificationDefaultResponse});

  // record reads this at its next call, so one registered presenter can give several answers in
  // turn.
  seen.answer = kCFUserNotificationOtherResponse;
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, nullptr, CFSTR("m"), CFSTR("Go"),
                                           CFSTR("Stop"), CFSTR("Later"), &response),
            0);
  EXPECT_EQ(seen.header, "<null>");
  EXPECT_EQ(seen.defaultButton, "Go");
  EXPECT_EQ(seen.alternate, "Stop");
  EXPECT_EQ(seen.other, "Later");
  EXPECT_EQ(response, CFOptionFlags{kCFUserNotificationOtherResponse});

  // An answer outside the four responses counts as cancel; a non-string text as absent.
  seen.answer = 12;
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr,
                                           reinterpret_cast<CFStringRef>(kCFBooleanTrue), nullptr, nullptr, nullptr,
                                           nullptr, &response),
            0);
  EXPECT_EQ(seen.header, "<null>");
  EXPECT_EQ(response, CFOptionFlags{kCFUserNotificationCancelResponse});
}
