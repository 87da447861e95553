/*
 * Runs the dialog as an editor for one queue's saved settings. They are loaded into a fresh
 * ticket, the session and dialog are built on it, and the caller's front end then drives the
 * dialog, whose saves come back through onSave. Each step needs what earlier ones made, so the
 * first failure returns its exit status.
 */
#include "SettingsEditor.h"

#include "ExitStatus.h"
#include "QueueSettings.h"

#include <cstdio>
#include <memory>

namespace host {

namespace {

int usageError(const std::string& message) {
  std::fprintf(stderr, "pde-host: %s\n", message.c_str());
  return kExitUsage;
}

}  // namespace

// The callback copies queue but holds transcript by reference, so transcript must outlive the
// config and the dialog made from it.
void ConfigureSettingsDialog(DialogConfig& config, const std::string& queue, Transcript& transcript) {
  config.flavour = DialogFlavour::Settings;
  config.settingsQueue = OneLine(Excerpt(queue, kShownPathChars));
  config.onSave = [queue, &transcript](PMTicketRef ticket, std::string& error) {
    // A failed save returns before the transcript line, so that line always means the settings
    // were saved.
    if (!SaveQueueSettings(queue, ticket, error)) return false;
    TranscriptWrite(transcript, "settings saved", OneLine(Excerpt(queue, kShownPathChars)));
    return true;
  };
}

int RunSettingsEditor(const HostOptions& options, const HostFiles& files, const DialogFrontEnd& frontEnd) {
  std::string error;
  if (!CheckHostFiles(files, error)) return usageError(error);
  const std::string& queue = options.settingsQueue;

  PrinterInfo printer;
  if (!FetchCupsPrinter(queue, printer, error)) return usageError(error);
  // Declared before the session and dialog, so it is destroyed after them on every return.
  TemporaryFile fetchedPPD(printer.ppdPath);

  CFRef<PMTicketRef> ticket = MakeEmptyTicket(error);
  if (!ticket) return usageError(error);
  if (!LoadQueueSettings(queue, ticket.get(), error)) return usageError("your settings for " + Excerpt(queue) + " cannot be read: " + error);
  PlatformBase::FileDescriptor scriptFile;
  if (!PrepareFrontEnd(options.renderDir, options.scriptFile, scriptFile, error)) return usageError(error);

  DialogSession session;
  if (!MakeDialogSession(printer, ticket.get(), session, error)) return usageError(error);
  DialogExtensions extensions;
  if (int status = LoadDialogExtensionsForRun(files.bundle, options.pluginDirs, extensions); status != 0) return status;
  DialogConfig config = BaseDialogConfig(extensions, files, printer, session, MainTranscript());
  // The saved settings came from a file: every pane takes them before it is first shown.
  config.ticketLoaded = true;
  // Must precede Create, which is handed config by move.
  ConfigureSettingsDialog(config, queue, MainTranscript());
  std::unique_ptr<PrintDialog> dialog = PrintDialog::Create(std::move(config), error);
  if (!dialog) {
    std::fprintf(stderr, "pde-host: %s\n", error.c_str());
    return kExitExtension;
  }
  return frontEnd(*dialog, scriptFile.get());
}

}  // namespace host
