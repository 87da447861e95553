// A print dialog for the tests that run a PDE: the dialog window (DialogWindow.h) and a print
// session, with or without a print-settings ticket. Links the printing stand-in.
#pragma once

#include "testsupport/DialogWindow.h"

#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>

namespace testsupport {

class PrintDialog : public DialogWindow {
 public:
  PrintDialog() = default;
  ~PrintDialog() { Dispose(); }

  // The window as `layout` says, then the session and, when `withTicket`, its ticket.
  OSStatus Build(const DialogLayout& layout = DialogLayout(), bool withTicket = true) {
    Dispose();
    OSStatus status = DialogWindow::Build(layout);
    if (status != noErr) return status;
    if ((status = PMCreateSession(session.out())) != kPMNoError) return status;
    return withTicket ? GiveTicket() : noErr;
  }

  // A fresh print-settings ticket, set on the session.
  OSStatus GiveTicket() {
    OSStatus status = PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out());
    if (status != kPMNoError) return status;
    return PMSessionSetPrintSettingsTicket(session.get(), ticket.get());
  }

  // The window first, as the host closes its dialog, then the ticket and the session.
  void Dispose() {
    DialogWindow::Dispose();
    ticket.reset();
    session.reset();
  }

  CFRef<PMPrintSession> session;
  CFRef<PMTicketRef> ticket;
};

}  // namespace testsupport
