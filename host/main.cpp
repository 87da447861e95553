// pde-host: the print dialog that loads the accounting extension as a plug-in and drives it
// from a script or from standard input.
#include "CupsPrinter.h"
#include "HostPresenter.h"
#include "HostStrings.h"
#include "Options.h"
#include "PlugInLoader.h"
#include "PrintDialog.h"
#include "ScriptRunner.h"
#include "StatusText.h"
#include "TicketFiles.h"
#include "WindowFrontEnd.h"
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace host;

// The exit statuses, as --help lists them: each says what became of the job.
enum ExitStatus {
  kExitDone = 0,         // a Print went on (or --help, --version, --version-info)
  kExitScriptError = 1,  // an error stopped the run, or the last Print's job could not be used
  kExitUsage = 2,        // a bad command line or input file, or no display for --window
  kExitExtension = 3,    // the extension could not be loaded
  kExitOutput = 4,       // the transcript (standard output) could not be written
  kExitCancelled = 5,    // the dialog ended without a Print going on
  kExitPrintStopped = 6, // the last Print was stopped by the extension, and none went on after
};

// The exit status for what became of the dialog's job.
int exitStatusFor(JobOutcome outcome) {
  switch (outcome) {
    case JobOutcome::Printed: return kExitDone;
    case JobOutcome::Failed: return kExitScriptError;
    case JobOutcome::Stopped: return kExitPrintStopped;
    case JobOutcome::None: break;
  }
  return kExitCancelled;
}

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

// The first of the paths that exists, or "" when none does.
std::string firstExisting(std::initializer_list<std::string> paths) {
  std::error_code ec;
  for (const std::string& path : paths)
    if (!path.empty() && fs::exists(path, ec)) return path;
  return {};
}

// Removes a PPD that CUPS handed over in a temporary file, whatever way the run ends.
struct TemporaryFile {
  std::string path;
  ~TemporaryFile() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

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

// The --script file, open for the run. It is opened non-blocking so that a FIFO or a device
// named as the script cannot stall the start, and only a regular file is taken: a device such
// as /dev/zero or a FIFO could feed the run without end.
// Opens the script: a regular file only (a FIFO or device would block or never end), opened
// without blocking, within the script size limit.
bool openScript(const std::string& path, PlatformBase::FileDescriptor& file, std::string& error) {
  uint64_t size = 0;
  int status = PlatformBase::OpenRegularFile(path, kMaxScriptBytes, file, size);
  if (status == 0) return true;
  error = "cannot read the script " + shown(path) + ": " + PlatformBase::FileStatusText(status, kMaxScriptBytes);
  return false;
}

// Checks that a file the run will write can be written there: its folder exists.
bool folderOfFileExists(const std::string& path) {
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  return parent.empty() || fs::is_directory(parent, ec);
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
#else
    return usageError("--window needs a build with SDL2 (libsdl2-dev)");
#endif
  }

  // Where the host's own files are: beside the program in the build tree, or under the install
  // prefix (bin/pde-host, share/pde-host/, lib/pde-host/plugins/) after `cmake --install`.
  const std::string exeDir = ExecutableFolder();
  const std::string resources =
      exeDir.empty() ? std::string()
                     : firstExisting({exeDir + "/pde-host-resources", exeDir + "/../share/pde-host"});
  const std::string bundle =
      !options.bundleDir.empty()
          ? options.bundleDir
          : firstExisting({exeDir + "/Accounting.plugin", exeDir + "/../lib/pde-host/plugins/Accounting.plugin"});
  TBSetSystemVersion(options.system.major, options.system.minor, options.system.bugFix);

  PresenterState presenter;
  presenter.transcript = &MainTranscript();
  PresenterScope presenterScope(presenter);

  if (options.versionInfo) return printVersionInfo(bundle);

  // Everything the command line names is checked before the dialog comes up.
  std::error_code ec;
  if (bundle.empty()) return usageError("no Accounting.plugin beside the host or in its plug-ins folder; give one with --bundle");
  if (!fs::is_directory(bundle, ec)) return usageError("no bundle folder at " + shown(bundle));
  const std::string nib = firstExisting({resources + "/PrintDialog.nib"});
  if (nib.empty()) return usageError("the dialog's nib PrintDialog.nib is missing from " + shown(resources));

  PrinterInfo printer;
  TemporaryFile fetchedPPD;
  if (!options.printer.empty()) {
    if (!FetchCupsPrinter(options.printer, printer, error)) return usageError(error);
    fetchedPPD.path = printer.ppdPath;
  } else {
    std::string ppd = options.ppdFile;
    if (ppd.empty()) {
      ppd = firstExisting({resources + "/KP240MNC.ppd"});
      if (ppd.empty()) return usageError("the sample PPD KP240MNC.ppd is missing; give one with --ppd");
    } else if (int found = PlatformBase::CheckRegularFile(ppd, PlatformBase::kPPDMaxBytes); found != 0) {
      return usageError("no PPD file at " + shown(ppd) + " (" + PlatformBase::FileStatusText(found, PlatformBase::kPPDMaxBytes) + ")");
    }
    if (!DescribePPDFile(ppd, printer, error)) return usageError(error);
  }

  CFRef<PMTicketRef> ticket;
  if (!options.ticketFile.empty()) {
    ticket = ReadTicketFile(options.ticketFile, error);
    if (!ticket) return usageError(error);
  } else {
    PMTicketRef made = nullptr;
    OSStatus status = PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, &made);
    ticket.reset(made);
    if (status != noErr || !made) return usageError("cannot make a print-settings ticket (" + StatusText(status) + ")");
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
  if (!options.renderDir.empty() && !fs::is_directory(options.renderDir, ec)) {
    if (!fs::create_directory(options.renderDir, ec))
      return usageError("cannot make the --render folder " + shown(options.renderDir) + ": " + ec.message());
  }
  PlatformBase::FileDescriptor scriptFile;
  if (!options.scriptFile.empty() && !openScript(options.scriptFile, scriptFile, error)) return usageError(error);

  // The print session with its printer and ticket.
  PMPrintSession sessionRef = nullptr;
  OSStatus status = PMCreateSession(&sessionRef);
  CFRef<PMPrintSession> session(sessionRef);
  if (status != noErr || !sessionRef) return usageError("cannot make a print session (" + StatusText(status) + ")");
  CFRef<CFURLRef> ppdURL(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(printer.ppdPath.data()),
      static_cast<CFIndex>(printer.ppdPath.size()), false));
  CFRef<CFStringRef> printerID = MakeCFString(printer.id);
  CFRef<CFStringRef> printerName = MakeCFString(printer.name);
  PMPrinter printerRef = nullptr;
  status = PMPrinterCreate(printerID.get(), printerName.get(), ppdURL.get(), &printerRef);
  CFRef<PMPrinter> sessionPrinter(printerRef);
  if (status != noErr || !printerRef) return usageError("cannot make the printer " + shown(printer.name));
  PMSessionSetCurrentPrinter(session.get(), printerRef);
  PMSessionSetPrintSettingsTicket(session.get(), ticket.get());

  // The dialog's own bundle first, so that its factories are registered before any copy of it
  // in a --plugins folder could take them.
  std::unique_ptr<LoadedExtension> extension = LoadExtension(bundle, error);
  if (!extension) {
    std::fprintf(stderr, "pde-host: %s\n", error.c_str());
    return kExitExtension;
  }

  // Bundles of --plugins folders stay open for the run; the ones with panes join the dialog.
  // A bundle already open (by identifier or real path) is skipped with a note.
  KnownBundles known;
  known.Add(extension->plugIn());
  std::vector<PlugInFolderContents> folders(options.pluginDirs.size());
  for (size_t i = 0; i < options.pluginDirs.size(); ++i)
    if (!OpenPlugInFolder(options.pluginDirs[i], folders[i], known, error)) return usageError(error);

  DialogConfig config;
  config.extensions.push_back(extension.get());
  for (PlugInFolderContents& folder : folders)
    for (auto& more : folder.extensions) config.extensions.push_back(more.get());
  config.nibPath = nib;
  config.printerName = printer.name;
  config.session = session.get();
  config.ticketLoaded = !options.ticketFile.empty();
  config.transcript = &MainTranscript();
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

  int exitStatus = kExitDone;
  {
    std::unique_ptr<PrintDialog> dialog = PrintDialog::Create(std::move(config), error);
    if (!dialog) {
      std::fprintf(stderr, "pde-host: %s\n", error.c_str());
      return kExitExtension;
    }
    if (options.window) {
#ifdef PDE_HAVE_SDL2
      WindowFrontEndConfig windowConfig;
      windowConfig.bundleDir = bundle;
      int failures = RunWindowFrontEnd(*dialog, windowConfig, error);
      if (failures < 0) std::fprintf(stderr, "pde-host: %s\n", error.c_str());
      // A window closed without Print leaves the dialog as Cancel would.
      dialog->close(kUserCanceled);
      return failures < 0 ? kExitUsage : exitStatusFor(dialog->jobOutcome());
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
    LineReader input(interactive ? STDIN_FILENO : scriptFile.get());
    ScriptRunner runner(*dialog, input, runnerConfig, MainTranscript());
    runner.runToEnd();
    // A run that ends without Print or Cancel leaves the dialog as Cancel would.
    dialog->close(kUserCanceled);
    // A script that ran dry while a prompt or alert waited is incomplete; standard input that
    // ends there is the user leaving, as the end of input is anywhere else.
    if (runner.stoppedAtError() || (!interactive && presenter.exhaustedLoops > 0))
      exitStatus = kExitScriptError;
    else
      exitStatus = exitStatusFor(dialog->jobOutcome());
  }
  return exitStatus;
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
  return status;
}
