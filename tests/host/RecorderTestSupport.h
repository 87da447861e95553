// A print dialog with the recording test extension in it, for the dialog and runner tests.
#pragma once

#include "HostPresenter.h"
#include "PrintDialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace hosttest {

// One recorder extension in a print dialog, with the transcript and the recorder's log at hand.
class RecorderDialogTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp and GoogleTest then skips the test body, but TearDown still
  // runs.
  void SetUp() override {
    std::string error;
    extension = host::LoadExtension(std::string(HOST_TEST_BUNDLES) + "/Recorder.plugin", error);
    ASSERT_TRUE(extension) << error;
    CFBundleRef bundle = CFPlugInGetBundle(extension->plugIn());
    log = reinterpret_cast<const char* (*)()>(CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderLog")));
    auto reset = reinterpret_cast<void (*)()>(CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderReset")));
    setPrintStatus =
        reinterpret_cast<void (*)(OSStatus)>(CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderSetPrintStatus")));
    setPromptOnPrint = reinterpret_cast<void (*)(Boolean)>(
        CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderSetPromptOnPrint")));
    setPrologStatus =
        reinterpret_cast<void (*)(OSStatus)>(CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderSetPrologStatus")));
    setLoadStatus =
        reinterpret_cast<void (*)(OSStatus)>(CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderSetLoadStatus")));
    setSaveStatus =
        reinterpret_cast<void (*)(OSStatus)>(CFBundleGetFunctionPointerForName(bundle, CFSTR("RecorderSetSaveStatus")));
    // The lookup gives null for a name the bundle does not export, so a missing hook fails here
    // and not as a call through a null pointer in a test.
    ASSERT_TRUE(log && reset && setPrintStatus && setPromptOnPrint && setPrologStatus && setLoadStatus && setSaveStatus);
    reset();

    presenter.transcript = &transcript;
    host::InstallTranscriptPresenter(presenter);
    PMPrintSession made = nullptr;
    ASSERT_EQ(noErr, PMCreateSession(&made));
    session.reset(made);
    PMTicketRef ticketRef = nullptr;
    ASSERT_EQ(noErr, PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, &ticketRef));
    ticket.reset(ticketRef);
    PMSessionSetPrintSettingsTicket(session.get(), ticketRef);
  }

  void TearDown() override {
    // The callbacks given to the dialog use this fixture, and refusedByCheck and deliveryOnPrint
    // are declared after dialog, so they would be destroyed before it. Dropping the dialog here
    // ends it while they still exist, and before the presenter is uninstalled.
    dialog.reset();
    host::UninstallTranscriptPresenter();
  }

  // May be called again in one test: the new dialog is created first, and the assignment then
  // destroys the old one. A failed ASSERT returns only from this method, so the test body would go
  // on with a null dialog.
  void makeDialog(bool ticketLoaded = false) {
    host::DialogConfig config;
    config.ticketLoaded = ticketLoaded;
    config.extensions.push_back(extension.get());
    config.nibPath = HOST_DIALOG_NIB;
    config.printerName = "Sarvi KP-240 MNC";
    config.session = session.get();
    config.transcript = &transcript;
    // Reads refusedByCheck when the dialog asks, so a test can set or clear it after makeDialog: a
    // text refuses the print and becomes the reason, an empty string lets it pass.
    config.checkPrint = [this](PMTicketRef, std::string& why) {
      ++printsChecked;
      why = refusedByCheck;
      return refusedByCheck.empty();
    };
    // Counts and records before it decides, so a refused print also raises printsHandedOn and sets
    // printedTicket.
    config.onPrint = [this](PMTicketRef printTicket, host::JobDelivery& delivery, std::string& why) {
      ++printsHandedOn;
      printedTicket = printTicket;
      delivery = deliveryOnPrint;
      if (refusePrint) why = "the disk is full";
      return !refusePrint;
    };
    std::string error;
    dialog = host::PrintDialog::Create(std::move(config), error);
    ASSERT_TRUE(dialog) << error;
  }

  // Presses the Print button as a user would and lets the dialog react.
  bool pressPrint(std::string& error) {
    TBInputOutcome outcome{};
    EXPECT_EQ(noErr, TBClickControl(dialog->printButton(), &outcome));
    return dialog->afterInput(outcome, error);
  }

  // Presses the Cancel button likewise.
  bool pressCancel(std::string& error) {
    ControlRef cancel = nullptr;
    GetWindowCancelButton(dialog->window(), &cancel);
    TBInputOutcome outcome{};
    EXPECT_EQ(noErr, TBClickControl(cancel, &outcome));
    return dialog->afterInput(outcome, error);
  }

  std::string transcriptText() const { return out.str(); }

  // Declared first and so destroyed last: the function pointers below point into its bundle, and
  // the dialog's configuration holds a raw pointer to it.
  std::unique_ptr<host::LoadedExtension> extension;
  const char* (*log)() = nullptr;
  void (*setPrintStatus)(OSStatus) = nullptr;
  void (*setPromptOnPrint)(Boolean) = nullptr;
  void (*setPrologStatus)(OSStatus) = nullptr;
  void (*setLoadStatus)(OSStatus) = nullptr;
  void (*setSaveStatus)(OSStatus) = nullptr;
  std::ostringstream out;
  host::Transcript transcript{&out};
  host::PresenterState presenter;
  CFRef<PMPrintSession> session;
  CFRef<PMTicketRef> ticket;
  std::unique_ptr<host::PrintDialog> dialog;
  int printsHandedOn = 0;
  PMTicketRef printedTicket = nullptr;
  bool refusePrint = false;
  int printsChecked = 0;
  std::string refusedByCheck;  // what the check before the ticket is used says, "" to let it go
  host::JobDelivery deliveryOnPrint = host::JobDelivery::Sent;
};

}  // namespace hosttest
