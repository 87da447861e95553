// What every run of the print dialog needs before it comes up, shared by the dialog run, the
// agent's dialog for each held job and the settings editor: the host's own files (the bundle,
// the dialog's nib, the sample PPD), the printer, the print session with its printer and
// ticket, the loaded extensions, and the DialogConfig that ties them together.
#pragma once

#include "CupsPrinter.h"
#include "PlugInLoader.h"
#include "PrintDialog.h"

#include <CoreFoundation/CFRef.h>
#include <PlatformBase/FileRead.h>
#include <Printing/Printing.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

// The host's files: beside the program in the build tree, or under the install prefix
// (bin/pde-host, share/pde-host/, lib/pde-host/plugins/) after `cmake --install`.
struct HostFiles {
  std::string resources;  // the folder of PrintDialog.nib and the sample PPD ("" when none)
  std::string bundle;     // the extension bundle (--bundle, else the one beside the host)
  std::string nib;        // PrintDialog.nib
};

// Looks for them; bundleOption is --bundle ("" for the default). What is not found stays "".
HostFiles FindHostFiles(const std::string& bundleOption);
// False with a message for the user when the bundle or the nib is missing.
bool CheckHostFiles(const HostFiles& files, std::string& error);

// The first of the paths that exists, or "" when none does.
std::string FirstExisting(std::initializer_list<std::string> paths);

// A file removed when the holder goes, whatever way the run ends: a PPD that CUPS handed over
// in a temporary file.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile();
  TemporaryFile(TemporaryFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TemporaryFile& operator=(TemporaryFile&& other) noexcept;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void reset(std::string path);

 private:
  std::string path_;
};

// Makes the --render folder when it is not there ("" needs none).
bool PrepareRenderFolder(const std::string& folder, std::string& error);

// Opens the --script file: a regular file only (a FIFO or device would block or never end),
// opened without blocking, within the script size limit.
bool OpenScriptFile(const std::string& path, PlatformBase::FileDescriptor& file, std::string& error);

// Both for the front end of a dialog run: the --render folder made, the --script file opened.
bool PrepareFrontEnd(const std::string& renderDir, const std::string& scriptPath, PlatformBase::FileDescriptor& script,
                     std::string& error);

// The printer of a PPD file: ppd, or the sample PPD among the host's resources when ppd is "".
bool PrinterFromPPDFile(const std::string& ppd, const HostFiles& files, PrinterInfo& printer, std::string& error);

// A new, empty print-settings ticket; null with a reason when none can be made.
CFRef<PMTicketRef> MakeEmptyTicket(std::string& error);

// The print session with the printer (made from its PPD) and the ticket.
struct DialogSession {
  CFRef<PMPrintSession> session;
  CFRef<PMPrinter> printer;
};
bool MakeDialogSession(const PrinterInfo& printer, PMTicketRef ticket, DialogSession& made, std::string& error);

// The dialog's own extension and the bundles of --plugins folders, open for the run.
struct DialogExtensions {
  std::unique_ptr<LoadedExtension> main;
  std::vector<PlugInFolderContents> folders;
};
enum class ExtensionsResult { Loaded, NotLoaded, BadFolder };
// The dialog's own bundle first, so that its factories are registered before any copy of it in a
// --plugins folder could take them; a bundle already open (by identifier or real path) is
// skipped with a note. NotLoaded: the extension could not be loaded; BadFolder: a --plugins
// folder could not be read.
ExtensionsResult LoadDialogExtensions(const std::string& bundle, const std::vector<std::string>& pluginDirs,
                                      DialogExtensions& extensions, std::string& error);

// The same for a run: the reason goes to standard error, and the answer is the exit status to
// end with (3 the extension not loaded, 2 a bad --plugins folder), or 0 when all is loaded.
int LoadDialogExtensionsForRun(const std::string& bundle, const std::vector<std::string>& pluginDirs,
                               DialogExtensions& extensions);

// The dialog's configuration for these parts: every extension, the nib, the printer's name, the
// session. checkPrint, onPrint and the flavour are the caller's to set.
DialogConfig BaseDialogConfig(const DialogExtensions& extensions, const HostFiles& files, const PrinterInfo& printer,
                              const DialogSession& session, Transcript& transcript);

}  // namespace host
