/*
 * Gathers what a print dialog needs before it can open, and words the message when a part is
 * missing. Paths are found first and checked afterwards; a PPD file yields the printer
 * description, which goes with a ticket into a new print session. Extensions are loaded on their
 * own path, and BaseDialogConfig joins the results. The config it returns points into those
 * results, so they must outlive it.
 */
#include "DialogSetup.h"

#include "ExitStatus.h"
#include "HostStrings.h"
#include "ScriptInput.h"
#include "StatusText.h"

#include <PlatformBase/FileRead.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {

namespace fs = std::filesystem;

namespace {

std::string shown(const std::string& path) { return Excerpt(path, kShownPathChars); }

}  // namespace

std::string FirstExisting(std::initializer_list<std::string> paths) {
  std::error_code ec;
  // The list order is the priority. With the error_code form, a path that cannot be examined
  // counts as absent instead of throwing.
  for (const std::string& path : paths)
    if (!path.empty() && fs::exists(path, ec)) return path;
  return {};
}

HostFiles FindHostFiles(const std::string& bundleOption) {
  HostFiles files;
  const std::string exeDir = ExecutableFolder();
  files.resources =
      exeDir.empty() ? std::string() : FirstExisting({exeDir + "/pde-host-resources", exeDir + "/../share/pde-host"});
  // A path given with --bundle is taken as it stands, without a look at the disk; CheckHostFiles
  // is what tests it. The nib below depends on resources, so that has to be settled first.
  files.bundle = !bundleOption.empty() ? bundleOption
                                       : FirstExisting({exeDir + "/Accounting.plugin",
                                                        exeDir + "/../lib/pde-host/plugins/Accounting.plugin"});
  files.nib = files.resources.empty() ? std::string() : FirstExisting({files.resources + "/PrintDialog.nib"});
  return files;
}

bool CheckHostFiles(const HostFiles& files, std::string& error) {
  std::error_code ec;
  if (files.bundle.empty()) {
    error = "no Accounting.plugin beside the host or in its plug-ins folder; give one with --bundle";
    return false;
  }
  // A bundle is a folder, so a plain file given with --bundle is refused here. The nib needs only
  // the empty test, because FindHostFiles fills it in only after seeing it exist.
  if (!fs::is_directory(files.bundle, ec)) {
    error = "no bundle folder at " + shown(files.bundle);
    return false;
  }
  if (files.nib.empty()) {
    error = "the dialog's nib PrintDialog.nib is missing from " + shown(files.resources);
    return false;
  }
  return true;
}

TemporaryFile::~TemporaryFile() { reset({}); }

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
  // The exchange empties the other holder before reset runs, so just one holder is left to remove
  // the file. The file held here until now is removed.
  if (this != &other) reset(std::exchange(other.path_, {}));
  return *this;
}

// The old file is removed before the new path is stored, so never pass the path already held. An
// empty path removes the old file and leaves nothing to remove later.
void TemporaryFile::reset(std::string path) {
  if (!path_.empty()) std::remove(path_.c_str());
  path_ = std::move(path);
}

bool PrepareRenderFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return true;
  // Makes the last level only: for "out/pages", "out" must already exist.
  if (fs::create_directory(folder, ec)) return true;
  error = "cannot make the --render folder " + shown(folder) + ": " + ec.message();
  return false;
}

bool OpenScriptFile(const std::string& path, PlatformBase::FileDescriptor& file, std::string& error) {
  uint64_t size = 0;
  int status = PlatformBase::OpenRegularFile(path, kMaxScriptBytes, file, size);
  if (status == 0) return true;
  error = "cannot read the script " + shown(path) + ": " + PlatformBase::FileStatusText(status, kMaxScriptBytes);
  return false;
}

bool PrepareFrontEnd(const std::string& renderDir, const std::string& scriptPath, PlatformBase::FileDescriptor& script,
                     std::string& error) {
  if (!PrepareRenderFolder(renderDir, error)) return false;
  // With no script path this succeeds and leaves script untouched. The folder comes first, so it
  // stays behind when the script cannot be opened.
  return scriptPath.empty() || OpenScriptFile(scriptPath, script, error);
}

bool PrinterFromPPDFile(const std::string& ppdOption, const HostFiles& files, PrinterInfo& printer, std::string& error) {
  std::string ppd = ppdOption;
  if (ppd.empty()) {
    ppd = FirstExisting({files.resources + "/KP240MNC.ppd"});
    if (ppd.empty()) {
      error = "the sample PPD KP240MNC.ppd is missing; give one with --ppd";
      return false;
    }
  } else if (int found = PlatformBase::CheckRegularFile(ppd, PlatformBase::kPPDMaxBytes); found != 0) {
    error = "no PPD file at " + shown(ppd) + " (" + PlatformBase::FileStatusText(found, PlatformBase::kPPDMaxBytes) + ")";
    return false;
  }
  return DescribePPDFile(ppd, printer, error);
}

CFRef<PMTicketRef> MakeEmptyTicket(std::string& error) {
  PMTicketRef made = nullptr;
  OSStatus status = PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, &made);
  // Wrapped before the status is examined, so the early return leaves no bare reference behind.
  CFRef<PMTicketRef> ticket(made);
  if (status != noErr || !made) {
    error = "cannot make a print-settings ticket (" + StatusText(status) + ")";
    return {};
  }
  return ticket;
}

bool MakeDialogSession(const PrinterInfo& printer, PMTicketRef ticket, DialogSession& made, std::string& error) {
  PMPrintSession sessionRef = nullptr;
  OSStatus status = PMCreateSession(&sessionRef);
  // Stored before the check, so after a failure made may already hold a session. Callers go by the
  // return value, not by what made contains.
  made.session.reset(sessionRef);
  if (status != noErr || !sessionRef) {
    error = "cannot make a print session (" + StatusText(status) + ")";
    return false;
  }
  CFRef<CFURLRef> ppdURL(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(printer.ppdPath.data()),
      static_cast<CFIndex>(printer.ppdPath.size()), false));
  CFRef<CFStringRef> printerID = MakeCFString(printer.id);
  CFRef<CFStringRef> printerName = MakeCFString(printer.name);
  PMPrinter printerRef = nullptr;
  status = PMPrinterCreate(printerID.get(), printerName.get(), ppdURL.get(), &printerRef);
  made.printer.reset(printerRef);
  if (status != noErr || !printerRef) {
    error = "cannot make the printer " + shown(printer.name);
    return false;
  }
  PMSessionSetCurrentPrinter(made.session.get(), printerRef);
  PMSessionSetPrintSettingsTicket(made.session.get(), ticket);
  return true;
}

ExtensionsResult LoadDialogExtensions(const std::string& bundle, const std::vector<std::string>& pluginDirs,
                                      DialogExtensions& extensions, std::string& error) {
  extensions.main = LoadExtension(bundle, error);
  if (!extensions.main) return ExtensionsResult::NotLoaded;
  KnownBundles known;
  // The main bundle must be known before the first folder is opened, or a copy of it there would
  // not be recognised. The same record serves all the folders, so duplicates between them are
  // caught too.
  known.Add(extensions.main->plugIn());
  extensions.folders.clear();
  // Sized up front so that folders[i] belongs to pluginDirs[i]. The first unreadable folder ends
  // the loop, and what was loaded before it stays in extensions.
  extensions.folders.resize(pluginDirs.size());
  for (size_t i = 0; i < pluginDirs.size(); ++i)
    if (!OpenPlugInFolder(pluginDirs[i], extensions.folders[i], known, error)) return ExtensionsResult::BadFolder;
  return ExtensionsResult::Loaded;
}

int LoadDialogExtensionsForRun(const std::string& bundle, const std::vector<std::string>& pluginDirs,
                               DialogExtensions& extensions) {
  std::string error;
  ExtensionsResult result = LoadDialogExtensions(bundle, pluginDirs, extensions, error);
  if (result == ExtensionsResult::Loaded) return 0;
  std::fprintf(stderr, "pde-host: %s\n", error.c_str());
  return result == ExtensionsResult::NotLoaded ? kExitExtension : kExitUsage;
}

DialogConfig BaseDialogConfig(const DialogExtensions& extensions, const HostFiles& files, const PrinterInfo& printer,
                              const DialogSession& session, Transcript& transcript) {
  DialogConfig config;
  // The main extension is always first, then the others in folder order. These are borrowed
  // pointers, so extensions must not be reloaded or destroyed while the config is in use.
  config.extensions.push_back(extensions.main.get());
  for (const PlugInFolderContents& folder : extensions.folders)
    for (const auto& more : folder.extensions) config.extensions.push_back(more.get());
  config.nibPath = files.nib;
  config.printerName = printer.name;
  config.session = session.session.get();
  config.transcript = &transcript;
  return config;
}

}  // namespace host
