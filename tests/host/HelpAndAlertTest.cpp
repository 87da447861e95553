// The bundle's help and Core Foundation's user notification alert reach the host's transcript:
// the Accounting bundle is loaded as the dialog loads it and its exported DisplayHelp is called.
#include "HostPresenter.h"

#include "testsupport/Bundle.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

using DisplayHelpFunction = OSStatus (*)(CFBundleRef, CFStringRef, CFStringRef);

// Gives each test a freshly installed presenter whose transcript ends up in out, where the tests
// compare it as text.
class HelpAndAlert : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = testsupport::LoadedAccountingBundle();
    ASSERT_TRUE(bundle) << "PDE_BUNDLE_DIR names no bundle whose code loads";
    // The lookup by name returns an untyped pointer, so nothing checks the cast:
    // DisplayHelpFunction has to match the exported function's signature.
    displayHelp =
        reinterpret_cast<DisplayHelpFunction>(CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("DisplayHelp")));
    ASSERT_NE(displayHelp, nullptr);
    presenter.transcript = &transcript;
    host::InstallTranscriptPresenter(presenter);
  }
  // GoogleTest runs this even when an assertion in SetUp fails, and the alert test has already
  // uninstalled the presenter by then, so uninstalling has to tolerate having nothing installed.
  void TearDown() override { host::UninstallTranscriptPresenter(); }

  CFRef<CFBundleRef> bundle;
  DisplayHelpFunction displayHelp = nullptr;
  // Declared before transcript, which holds its address, so that it is built first and destroyed
  // last.
  std::ostringstream out;
  host::Transcript transcript{&out};
  host::PresenterState presenter;
};

}  // namespace

TEST_F(HelpAndAlert, HelpPagesAndAnchorsShowTheBundlesBook) {
  struct Case {
    CFStringRef page;
    CFStringRef anchor;
    const char* expected;
  };
  const Case cases[] = {
      {CFSTR("Mac_topics/M_accounting_dialog.htm"), nullptr, "help: Accounting Help Mac_topics/M_accounting_dialog.htm\n"},
      {CFSTR("Mac_topics/M_accounting_dialog.htm"), CFSTR("codes"),
       "help: Accounting Help Mac_topics/M_accounting_dialog.htm codes\n"},
      {nullptr, CFSTR("codes"), "help: Accounting Help - codes\n"},  // looked up in the book
      {nullptr, nullptr, "help: Accounting Help -\n"},                // the book's start
  };
  for (const Case& c : cases) {
    // Emptied for each case, so the comparison sees the text of one call only.
    out.str("");
    EXPECT_EQ(displayHelp(bundle.get(), c.page, c.anchor), noErr);
    EXPECT_EQ(out.str(), c.expected);
  }
  out.str("");
  // Without a bundle the call is refused with paramErr, and no line may reach the transcript.
  EXPECT_EQ(displayHelp(nullptr, CFSTR("Mac_topics/M_accounting_dialog.htm"), nullptr), paramErr);
  EXPECT_EQ(out.str(), "");
}

TEST_F(HelpAndAlert, UserNotificationAlertIsATranscriptLineAnsweredByItsDefaultButton) {
  // The default response is 0, so starting from 77 shows that the call really stored its answer.
  CFOptionFlags response = 77;
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, kCFUserNotificationCautionAlertLevel, nullptr, nullptr, nullptr,
                                           CFSTR("Header"), CFSTR("Prompt For Color Alert"), nullptr, nullptr, nullptr,
                                           &response),
            0);
  EXPECT_EQ(response, CFOptionFlags{kCFUserNotificationDefaultResponse});
  // With no header the line holds the message alone, without the " - " separator. The stream is
  // not cleared between the two alerts, so the check below covers both lines and their order.
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, nullptr, CFSTR("Only a message"), nullptr,
                                           nullptr, nullptr, &response),
            0);
  EXPECT_EQ(out.str(), "alert: Header - Prompt For Color Alert\nalert: Only a message\n");

  // Once the host's presenter is gone the alert cannot be shown.
  host::UninstallTranscriptPresenter();
  out.str("");
  // The response still holds the default from the alert before, so finding the cancel response
  // afterwards shows that the failing call sets it too.
  EXPECT_EQ(CFUserNotificationDisplayAlert(0, 0, nullptr, nullptr, nullptr, CFSTR("Header"), nullptr, nullptr, nullptr,
                                           nullptr, &response),
            kCFUserNotificationNoPresenterErr);
  EXPECT_EQ(response, CFOptionFlags{kCFUserNotificationCancelResponse});
  EXPECT_EQ(out.str(), "");
}
