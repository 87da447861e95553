// job-window-host BUNDLE DIALOG_NIB PPD TICKET_IN TICKET_OUT GONE_FILE
//
// The agent's job window for one held job, driven as the agent drives it: the print dialog
// with the Accounting bundle over the PPD and the ticket (accounting on, a prompt for every
// job), a JobWindow for `job 7 "report.pdf" on Test, 1 page`, then Print. The prompt comes up
// in a desktop window of its own; whoever answers it (the test, through the X server) decides
// what happens. The job counts as waiting until GONE_FILE exists. A Print that goes on while
// the job still waits writes the ticket to TICKET_OUT (0600, through the host's ticket writer);
// nothing is written for a job that went away.
//
// The transcript is on standard output, then one line: "job window: went away" or "job window:
// still waiting". Exit status: 0 when the Print went on, 6 when it did not, 2 for a bad
// argument or a setup that failed (the reason on standard error), 3 without a window.
#include "CupsPrinter.h"
#include "HostPresenter.h"
#include "HostStrings.h"
#include "JobWindow.h"
#include "PlugInLoader.h"
#include "PrintDialog.h"
#include "TicketFiles.h"
#include "Transcript.h"

#include <CoreFoundation/CFRef.h>

#include <Printing/Printing.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

int fail(const std::string& why, int status = 2) {
  std::fprintf(stderr, "job-window-host: %s\n", why.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) return fail("usage: job-window-host BUNDLE DIALOG_NIB PPD TICKET_IN TICKET_OUT GONE_FILE");
  const std::string bundle = argv[1], nib = argv[2], ppd = argv[3], ticketIn = argv[4], ticketOut = argv[5],
                    goneFile = argv[6];

  host::PresenterState presenter;
  host::InstallTranscriptPresenter(presenter);
  struct Uninstall {
    ~Uninstall() { host::UninstallTranscriptPresenter(); }
  } uninstall;

  std::string error;
  host::PrinterInfo printer;
  if (!host::DescribePPDFile(ppd, printer, error)) return fail(error);
  CFRef<PMTicketRef> ticket = host::ReadTicketFile(ticketIn, error);
  if (!ticket) return fail(error);
  PMPrintSession sessionRef = nullptr;
  if (PMCreateSession(&sessionRef) != noErr || !sessionRef) return fail("cannot make a print session");
  CFRef<PMPrintSession> session(sessionRef);
  CFRef<CFURLRef> ppdURL(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(printer.ppdPath.data()),
      static_cast<CFIndex>(printer.ppdPath.size()), false));
  CFRef<CFStringRef> printerID = host::MakeCFString(printer.id);
  CFRef<CFStringRef> printerName = host::MakeCFString(printer.name);
  PMPrinter printerRef = nullptr;
  if (PMPrinterCreate(printerID.get(), printerName.get(), ppdURL.get(), &printerRef) != noErr || !printerRef)
    return fail("cannot make the printer");
  CFRef<PMPrinter> sessionPrinter(printerRef);
  PMSessionSetCurrentPrinter(session.get(), printerRef);
  PMSessionSetPrintSettingsTicket(session.get(), ticket.get());

  std::unique_ptr<host::LoadedExtension> extension = host::LoadExtension(bundle, error);
  if (!extension) return fail(error);

  std::unique_ptr<host::JobWindow> window;
  host::DialogConfig config;
  config.extensions.push_back(extension.get());
  config.nibPath = nib;
  config.printerName = printer.name;
  config.session = session.get();
  config.ticketLoaded = true;
  config.transcript = &host::MainTranscript();
  // As the agent does: what the pane did after its job went away is not used.
  config.onPrint = [&](PMTicketRef printTicket, host::JobDelivery& delivery, std::string& why) {
    delivery = host::JobDelivery::NoPrinter;
    if (window && window->jobWentAway()) return true;
    if (!host::WriteTicketFile(printTicket, ticketOut, why)) return false;
    delivery = host::JobDelivery::TicketSaved;
    return true;
  };

  int status = 6;
  {
    std::unique_ptr<host::PrintDialog> dialog = host::PrintDialog::Create(std::move(config), error);
    if (!dialog) return fail(error);
    host::JobWindowConfig jobConfig;
    jobConfig.bundleDir = bundle;
    jobConfig.jobTitle = "job 7 \"report.pdf\" on Test, 1 page";
    jobConfig.jobStillWaiting = [&goneFile](std::string& message) {
      std::error_code ec;
      if (!std::filesystem::exists(goneFile, ec)) return true;
      message = "The job was cancelled on the print server.";
      return false;
    };
    window = host::JobWindow::Open(*dialog, std::move(jobConfig), error);
    if (!window) return fail(error, 3);

    TBInputOutcome outcome{};
    if (TBClickControl(dialog->printButton(), &outcome) != noErr) return fail("cannot press Print");
    if (!dialog->afterInput(outcome, error)) std::fprintf(stderr, "job-window-host: %s\n", error.c_str());
    if (dialog->jobOutcome() == host::JobOutcome::Printed) status = 0;
    std::printf("job window: %s\n", window->jobWentAway() ? "went away" : "still waiting");
    std::fflush(stdout);
    window.reset();
  }
  return status;
}
