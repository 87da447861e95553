// A small print dialog for the pane's tests: a window with the host's pane area (420 by 363) and
// a Print button, a session with a print-settings ticket, and the assembled bundle opened so that
// Prolog finds it and Open builds the pane from its nib. The pane's code is the one linked into
// the test program.
#pragma once

#include <Accounting/AccountingEvents.h>
#include <Accounting/AccountingPanel.h>
#include <Accounting/AccountingSync.h>
#include <Accounting/AccountingTicketKeys.h>
#include <Plugin/AccountingContext.h>
#include <Plugin/AccountingLifecycle.h>
#include <Support/SystemVersion.h>

#include "testsupport/Bundle.h"
#include "testsupport/DialogFixture.h"

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>
#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace acctest {

inline ControlID PaneID(SInt32 number) { return ControlID{PDE_FOUR_CHAR('S', 'R', 'V', 'a'), number}; }

class PaneFixture : public ::testing::Test, protected testsupport::PrintDialog {
 protected:
  void SetUp() override {
    TBSetSystemVersion(10, 5, 8);
    support::ResetSystemVersionAnswers();
    ResetPromptModeToggle();
    bundle = testsupport::OpenAccountingBundle();
    ASSERT_TRUE(bundle);
    testsupport::DialogLayout layout;
    layout.shown = true;  // clicks and choices reach only the controls a user could see
    ASSERT_EQ(Build(layout), noErr);
  }
  void TearDown() override {
    if (ctx) Terminate(ctx, noErr);
    DialogWindow::Dispose();
    TBSetSystemVersion(10, 5, 8);
    support::ResetSystemVersionAnswers();
  }

  // Prolog and Initialize over the fixture's window and session.
  AccountingContext* start() {
    PMPDEContext context = nullptr;
    OSType creator = 0;
    CFStringRef kind = nullptr, title = nullptr;
    UInt32 h = 0, v = 0;
    EXPECT_EQ(Prolog(&context, &creator, &kind, &title, &h, &v), noErr);
    ctx = static_cast<AccountingContext*>(context);
    EXPECT_EQ(Initialize(ctx, nullptr, 0, pane, session.get()), noErr);
    return ctx;
  }
  // start(), then the first Open, which builds the pane.
  AccountingContext* open() {
    start();
    EXPECT_EQ(Open(ctx), noErr);
    EXPECT_TRUE(ctx->panelBuilt);
    return ctx;
  }

  ControlRef control(SInt32 number) const {
    ControlID id = PaneID(number);
    ControlRef c = nullptr;
    GetControlByID(window, &id, &c);
    return c;
  }
  Rect boundsOf(ControlRef c) const {
    Rect r{};
    GetControlBounds(c, &r);
    return r;
  }
  static std::string fieldText(ControlRef field) {
    char buffer[256] = {};
    Size got = 0;
    GetControlData(field, kControlEntireControl, kControlEditTextTextTag, sizeof buffer - 1, buffer, &got);
    return std::string(buffer, static_cast<size_t>(got < 255 ? got : 255));
  }
  static void setFieldText(ControlRef field, const std::string& text) {
    SetControlData(field, kControlEntireControl, kControlEditTextTextTag, static_cast<Size>(text.size()), text.data());
  }

  void setInteger(const char* key, SInt32 value) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    ASSERT_EQ(PMTicketSetSInt32(ticket.get(), CFSTR("test"), k.get(), value, false), noErr);
  }
  void setText(const char* key, const char* value) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    ASSERT_EQ(PMTicketSetCString(ticket.get(), CFSTR("test"), k.get(), value, false), noErr);
  }
  SInt32 integer(const char* key) const {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    SInt32 value = -999;
    PMTicketGetSInt32(ticket.get(), kPMTopLevel, kPMTopLevel, k.get(), &value);
    return value;
  }
  std::string text(const char* key) const {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    char buffer[512] = {};
    PMTicketGetCString(ticket.get(), kPMTopLevel, kPMTopLevel, k.get(), sizeof buffer, kCFStringEncodingUTF8, buffer);
    return buffer;
  }

  CFRef<CFBundleRef> bundle;
  AccountingContext* ctx = nullptr;
};

}  // namespace acctest
