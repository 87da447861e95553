// pde-host: the print dialog that loads the accounting extension as a plug-in and drives it
// from a script or from standard input.
#include "Agent.h"
#include "CupsPrinter.h"
#include "DialogSetup.h"
#include "ExitStatus.h"
#include "HostPresenter.h"
#include "SettingsEditor.h"
#include "HostStrings.h"
#include "Options.h"
#include "PlugInLoader.h"
#include "PrintDialog.h"
#include "ScriptRunner.h"
#include "StatusText.h"
#include "TicketFiles.h"
#include "WindowModule.h"
#include "ScriptInput.h"
#include "Transcript.h"

#include <Printing/Printing.h>
#include <PlatformBase/FileRead.h>
#include <Toolbox/Toolbox.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PDE_HAS_ASAN 1
#endif
#endif
#ifndef PDE_HAS_ASAN
#define PDE_HAS_ASAN 0
#endif
#if defined(__SANITIZE_ADDRESS__) || PDE_HAS_ASAN
#include <sanitizer/lsan_interface.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace host;

#ifdef PDE_HAVE_SDL2
// Why --window cannot show a window here, or "" when a desktop is there to show it on. Without
// a display SDL would fall back to a window in memory that nobody sees and wait for input that
// never comes.
std::string windowRefusal() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
    return std::string("--window needs a desktop display, and SDL_VIDEODRIVER=") + driver + " shows none";
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland))
    return "--window needs a desktop display: neither DISPLAY nor WAYLAND_DISPLAY is set "
           "(use --script or --interactive without one)";
  return {};
}
#endif

constexpr OSStatus kUserCanceled = -128;

// A path from the command line as errors show it: escaped and cut when absurdly long.
std::string shown(const std::string& path) { return Excerpt(path, kShownPathChars); }

// Writes text on standard output outside the transcript (--help, --version). A failed write is
// kept with its errno, as the transcript keeps its own, so that the run fails with the reason.
void writeOutput(const char* text) {
  errno = 0;
  if (std::fputs(text, stdout) == EOF) {
    Transcript& transcript = MainTranscript();
    if (!transcript.failed) transcript.writeErrno = errno;
    transcript.failed = true;
  }
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "pde-host: %s\n", message.c_str());
  return kExitUsage;
}

// Keeps the presenter registered for exactly the life of the run.
struct PresenterScope {
  explicit PresenterScope(PresenterState& state) { InstallTranscriptPresenter(state); }
  ~PresenterScope() { UninstallTranscriptPresenter(); }
};

// --version-info: the extension's API version record, then everything released.
int printVersionInfo(const std::string& bundle) {
  std::string error;
  std::unique_ptr<LoadedExtension> extension = LoadExtension(bundle, error);
  if (!extension) {
    std::fprintf(stderr, "pde-host: %s\n", error.c_str());
    return kExitExtension;
  }
  PMPlugInAPIVersion version{};
  OSStatus status =
      extension->slots().GetAPIVersion ? extension->slots().GetAPIVersion(extension->interface(), &version) : paramErr;
  if (status != noErr) {
    std::fprintf(stderr, "pde-host: GetAPIVersion of %s failed (%s)\n", shown(bundle).c_str(), StatusText(status).c_str());
    return kExitExtension;
  }
  std::printf("api version: build %u.%u, base %u.%u\n", version.buildVersionMajor, version.buildVersionMinor,
              version.baseVersionMajor, version.baseVersionMinor);
  return kExitDone;
}

// Checks that a file the run will write can be written there: its folder exists.
bool folderOfFileExists(const std::string& path) {
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() || fs::is_directory(parent, ec);
}

// Runs the dialog to its end through the front end the command line chose (the desktop window,
// the script, standard input) and gives the exit status for what became of its job.
int runFrontEnd(PrintDialog& dialog, const HostOptions& options, const std::string& bundle, int scriptFd,
                PresenterState& presenter) {
  std::string error;
  if (options.window) {
#ifdef PDE_HAVE_SDL2
    const WindowModuleEntries* module = LoadWindowModule(error);
    if (!module) {
      std::fprintf(stderr, "pde-host: %s\n", error.c_str());
      dialog.close(kUserCanceled);
      return kExitUsage;
    }
    WindowFrontEndConfig windowConfig;
    windowConfig.bundleDir = bundle;
    int failures = module->runWindowFrontEnd(dialog, windowConfig, error);
    if (failures < 0) std::fprintf(stderr, "pde-host: %s\n", error.c_str());
    // A window closed without Print leaves the dialog as Cancel would.
    dialog.close(kUserCanceled);
    return failures < 0 ? kExitUsage : ExitStatusFor(dialog.jobOutcome());
#else
    (void)bundle;
#endif
  }
  RunnerConfig runnerConfig;
  runnerConfig.renderDir = options.renderDir;
  // A script stops at its first mistake. Without a script the actions come from standard
  // input (--interactive, also the default): a mistake is reported and the session goes on
  // until the dialog closes or the input ends, with a prompt when a person is typing.
  const bool interactive = options.scriptFile.empty();
  runnerConfig.stopAtFirstError = !interactive;
  runnerConfig.endWhenDialogCloses = interactive;
  if (interactive && isatty(STDIN_FILENO)) {
    runnerConfig.promptOut = &std::cerr;
    // A bare "type" asks for the text (an accounting code) with the terminal's echo off.
    runnerConfig.hiddenTextTerminal = STDIN_FILENO;
  }
  LineReader input(interactive ? STDIN_FILENO : scriptFd);
  ScriptRunner runner(dialog, input, runnerConfig, MainTranscript());
  runner.runToEnd();
  // A run that ends without Print or Cancel leaves the dialog as Cancel would.
  dialog.close(kUserCanceled);
  // A script that ran dry while a prompt or alert waited is incomplete; standard input that
  // ends there is the user leaving, as the end of input is anywhere else.
  if (runner.stoppedAtError() || (!interactive && presenter.exhaustedLoops > 0)) return kExitScriptError;
  return ExitStatusFor(dialog.jobOutcome());
}

int run(int argc, char** argv) {
  HostOptions options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) return usageError(error);
  if (options.help) {
    writeOutput(UsageText());
    return kExitDone;
  }
  if (options.version) {
    writeOutput("pde-host " PDE_HOST_VERSION "\n");
    return kExitDone;
  }
  if (options.window) {
#ifdef PDE_HAVE_SDL2
    if (std::string why = windowRefusal(); !why.empty()) return usageError(why);
    // A missing front end is told before anything else happens.
    if (!LoadWindowModule(error)) return usageError(error);
#else
    return usageError("--window needs a build with SDL2 (libsdl2-dev)");
#endif
  }

  const HostFiles files = FindHostFiles(options.bundleDir);
  const std::string& bundle = files.bundle;
  TBSetSystemVersion(options.system.major, options.system.minor, options.system.bugFix);
  // Users of the desktop's print dialogs reach every control from the keyboard.
  TBSetFullKeyboardAccess(true);

  PresenterState presenter;
  presenter.transcript = &MainTranscript();
  PresenterScope presenterScope(presenter);

  if (options.versionInfo) return printVersionInfo(bundle);

  if (options.agent) {
    AgentServices services;
    services.startWatch = HeldJobWatch::Start;
#ifdef PDE_HAVE_SDL2
    // The job window's module is loaded only when the agent is to show windows.
    if (options.window) {
      const WindowModuleEntries* module = LoadWindowModule(error);
      if (!module) return usageError(error);
      services.openWindow = module->openJobWindow;
    }
#endif
    return RunAgent(options, files, presenter, services);
  }
  if (!options.settingsQueue.empty()) {
    return RunSettingsEditor(options, files, [&](PrintDialog& dialog, int scriptFd) {
      return runFrontEnd(dialog, options, files.bundle, scriptFd, presenter);
    });
  }

  // Everything the command line names is checked before the dialog comes up.
  std::error_code ec;
  if (!CheckHostFiles(files, error)) return usageError(error);

  PrinterInfo printer;
  TemporaryFile fetchedPPD;
  if (!options.printer.empty()) {
    if (!FetchCupsPrinter(options.printer, printer, error)) return usageError(error);
    fetchedPPD.reset(printer.ppdPath);
  } else if (!PrinterFromPPDFile(options.ppdFile, files, printer, error)) {
    return usageError(error);
  }

  CFRef<PMTicketRef> ticket;
  if (!options.ticketFile.empty()) {
    ticket = ReadTicketFile(options.ticketFile, error);
    if (!ticket) return usageError(error);
  } else {
    ticket = MakeEmptyTicket(error);
    if (!ticket) return usageError(error);
  }
  if (!options.saveTicketFile.empty()) {
    if (!folderOfFileExists(options.saveTicketFile))
      return usageError("no folder for --save-ticket " + shown(options.saveTicketFile));
    if (fs::is_directory(options.saveTicketFile, ec))
      return usageError("--save-ticket " + shown(options.saveTicketFile) + " is a folder, not a file");
    // Checked again when the ticket is written; refused here so that the dialog is not shown
    // for a save that cannot happen.
    if (fs::exists(options.saveTicketFile, ec) && !fs::is_regular_file(options.saveTicketFile, ec))
      return usageError("--save-ticket " + shown(options.saveTicketFile) + " is not a regular file (a device, FIFO or socket)");
    if (fs::is_symlink(fs::symlink_status(options.saveTicketFile, ec)) && !fs::exists(options.saveTicketFile, ec))
      return usageError("--save-ticket " + shown(options.saveTicketFile) + " is a link to a missing file");
  }
  PrinterAccounting accounting;
  if (!options.submitFile.empty()) {
    if (!fs::is_regular_file(options.submitFile, ec)) return usageError("no file to submit at " + shown(options.submitFile));
    if (printer.queue.empty()) return usageError("--submit needs a CUPS printer (--printer NAME|URI)");
    // The printer's side first: what it takes and requires decides what a Print sends.
    if (!QueryPrinterAccounting(printer, accounting, error)) return usageError(error);
  }
  PlatformBase::FileDescriptor scriptFile;
  if (!PrepareFrontEnd(options.renderDir, options.scriptFile, scriptFile, error)) return usageError(error);

  // The print session with its printer and ticket, and the extensions.
  DialogSession session;
  if (!MakeDialogSession(printer, ticket.get(), session, error)) return usageError(error);
  DialogExtensions extensions;
  if (int status = LoadDialogExtensionsForRun(bundle, options.pluginDirs, extensions); status != 0) return status;

  DialogConfig config = BaseDialogConfig(extensions, files, printer, session, MainTranscript());
  config.ticketLoaded = !options.ticketFile.empty();
  // A job for a printer must carry every code the printer takes: one that cannot be sent stops the
  // Print before anything is saved or sent, and the user is told which and why.
  if (!options.submitFile.empty())
    config.checkPrint = [&printer, &accounting](PMTicketRef printTicket, std::string& why) {
      why = AccountingRefusal(printTicket, accounting, printer.queue);
      return why.empty();
    };
  config.onPrint = [&options, &printer, &accounting](PMTicketRef printTicket, JobDelivery& delivery, std::string& why) {
    if (!options.saveTicketFile.empty() && !WriteTicketFile(printTicket, options.saveTicketFile, why)) return false;
    if (!options.submitFile.empty()) {
      int job = 0;
      if (!SubmitJob(printer, accounting, options.submitFile, printTicket, MainTranscript(), job, why)) return false;
      std::fprintf(stderr, "pde-host: job %d sent to %s\n", job, printer.queue.c_str());
      delivery = JobDelivery::Sent;
    } else if (!options.saveTicketFile.empty()) {
      delivery = JobDelivery::TicketSaved;
    } else {
      delivery = printer.queue.empty() ? JobDelivery::NoPrinter : JobDelivery::NoDocument;
    }
    return true;
  };

  std::unique_ptr<PrintDialog> dialog = PrintDialog::Create(std::move(config), error);
  if (!dialog) {
    std::fprintf(stderr, "pde-host: %s\n", error.c_str());
    return kExitExtension;
  }
  return runFrontEnd(*dialog, options, bundle, scriptFile.get(), presenter);
}

// Flushes standard output and tells whether everything written there arrived; a run whose
// transcript was lost (a full disk, a closed pipe) fails, whatever else it did.
bool outputWritten(int& savedErrno) {
  const Transcript& transcript = MainTranscript();
  savedErrno = transcript.writeErrno;
  if (transcript.failed) return false;
  errno = 0;
  std::cout.flush();
  bool written = static_cast<bool>(std::cout) && std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!written) savedErrno = errno;
  return written;
}

// Ends the process once the run is over: every file it wrote is written and flushed, the
// transcript is out, no thread of ours runs. The libraries' exit-time destructors are not run:
// they only free memory and close what the kernel takes back at once, and they cost a few per
// cent of a short run. A sanitizer build checks for leaks first, as its exit handler would.
[[noreturn]] void endProcess(int status) {
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__) || PDE_HAS_ASAN
  __lsan_do_leak_check();
#endif
  _exit(status);
}

int finish(int status) {
  int savedErrno = 0;
  if (outputWritten(savedErrno)) return status;
  std::fprintf(stderr, "pde-host: cannot write the transcript: %s\n",
               savedErrno != 0 ? std::strerror(savedErrno) : "write error");
  return kExitOutput;
}

}  // namespace

int main(int argc, char** argv) {
  // A ticket or the pane may hold accounting codes from here on: no core file may carry them.
  const host::CoreCheck check = host::CoreCheckAsked();
  if (!host::KeepSecretsOutOfCoreFiles(check)) std::fprintf(stderr, "pde-host: cannot turn off core files\n");
  int status = kExitUsage;
  try {
    status = run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pde-host: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "pde-host: unexpected failure\n");
  }
  status = finish(status);
  // Everything of the run is gone: what memory still holds is what a core file would show.
  host::OfferCoreForCheck(check);
  endProcess(status);
}
