// The print dialog: the host's window from its nib, the extensions' panes in it, and the PDE
// lifecycle around them.
//
// Lifecycle of every extension, as a print dialog drives it:
//   - when the dialog is made: GetAPIVersion, Prolog, Initialize (the extension loads itself
//     from the session's ticket there). A Prolog that fails drops that pane (noted on standard
//     error); any other failure stops the dialog from coming up. Then the window is shown and
//     its first pane opened (Sync(1), Open), as a print dialog comes up on its first pane: the
//     transcript says "window shown: Print", then "pane opened: NAME".
//   - when the ticket was given from outside (--ticket FILE): Sync(1) on every extension once
//     all are initialized, the way a dialog syncs its panes after it puts a saved ticket in
//     place.
//   - when its pane is chosen: Sync(1), so that the pane shows the ticket as it is now, then
//     Open. When the user leaves it (another pane or none is chosen): Sync(0), so that its
//     settings are in the ticket when it is shown again or printed, then Close. A pane whose
//     Sync(0) failed there keeps its settings: it is not synced from the ticket at its next
//     Open, which would throw them away.
//   - when a Print goes on: Sync(0) on every extension, then GetSummaryText (the extension
//     creates the arrays, the dialog releases them), then the ticket is checked (checkPrint),
//     the front end has its word (setLeavingCheck) and the ticket is used (onPrint).
//   - when the dialog ends: Close of an open pane, Terminate with the final status (0 after a
//     Print, -128 otherwise), and (through LoadedExtension) Release.
// The Summary pane asks every extension for GetSummaryText when it is shown.
//
// Print: the Print button is the window's default button with the command 'ok  '. The
// extensions' handlers see its control hit and the command first; the dialog's own command
// handler, installed before theirs and therefore called last, runs only when they let the
// command through, and only then does the print go on.
//
// Flavours (DialogConfig::flavour):
//   - Print: the print dialog as above.
//   - Agent: the same dialog, driven by the agent for one held job. The dialog's own window
//     and panes are not announced (no "window shown: Print", "pane opened: ...", "print: ..."
//     lines: IsQuietDialogWindow tells presenters to pass its window over), but every window
//     that comes up in front of it (the pane's prompt and "Alert" windows, standard alerts) is,
//     titled for the job: when it is shown its toolbox title becomes
//     JobWindowTitle(title, jobTitle), before any presenter sees it. frontWindowsSeen() counts
//     them by kind, so that the agent can tell a prompt from a bare alert.
//   - Settings: the editor of a queue's saved settings. The window is titled
//     "Accounting Settings — QUEUE"; the Print button reads "Save" and carries the command
//     'save' instead of 'ok  ', so that no pane runs its Print behaviour (prompt, default-code
//     check). Save runs Sync(0) of every pane and hands the ticket to onSave; when that
//     succeeds the dialog ends as a Print that went on would (jobOutcome Printed, Terminate 0),
//     with no "print:" line (onSave writes what was done). A pane whose Sync(0) fails stops the
//     Save with the same stop alert a Print gets; an onSave that fails leaves the dialog open
//     (jobOutcome Failed, afterInput gives its reason). Cancel saves nothing (jobOutcome None).
#pragma once

#include "PlugInLoader.h"
#include "Transcript.h"

#include <Printing/Printing.h>
#include <Toolbox/Toolbox.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// What became of a job whose Print went on; each is one transcript line.
enum class JobDelivery {
  Sent,         // "print: sent": the job went to a printer
  TicketSaved,  // "print: ticket saved": no job was sent, the ticket was written
  NoPrinter,    // "print: not sent (no printer)": there is no printer to send it to
  NoDocument,   // "print: not sent (no document)": a printer, but no document to send
};

// What to do with the ticket once a Print went on (Sync 0 has run): sets what became of the job,
// or returns false with a one-line reason when the job cannot go (the print is then not sent).
using PrintAction = std::function<bool(PMTicketRef ticket, JobDelivery& delivery, std::string& error)>;

// Asked once the panes wrote the ticket and before it is used: false with a reason (whole
// sentences, for the user) when the job cannot go as the ticket stands. The Print then stops as
// an extension would stop it: a stop alert gives the reason, the transcript says
// "print: stopped (-9593)" (the ticket holds a value that cannot be used), nothing is saved
// or sent, and the dialog stays open so that the user can mend the setting.
using PrintCheck = std::function<bool(PMTicketRef ticket, std::string& why)>;

// The settings flavour's Save: keeps the ticket the panes wrote, or returns false with a
// one-line reason.
using SaveAction = std::function<bool(PMTicketRef ticket, std::string& error)>;

// The front end's word just before a Print or Save leaves the dialog (the ticket saved, the job
// handed on): false holds it back, and the dialog stays as it is, saying nothing more (the front
// end has told why). The scripted front end waits here for the pictures it is still writing.
using LeavingCheck = std::function<bool()>;

enum class DialogFlavour { Print, Agent, Settings };

// The command of the settings flavour's Save button.
constexpr UInt32 kDialogSaveCommand = PDE_FOUR_CHAR('s', 'a', 'v', 'e');

// How the dialog's job stands, for the host's exit status.
enum class JobOutcome {
  None,     // no Print has gone on (the dialog is open, or it was cancelled)
  Printed,  // a Print went on and its job was delivered (the dialog then closed)
  Stopped,  // the last Print was stopped by an extension: its handler took it, or its Sync failed
  Failed,   // the last Print went on, but its ticket could not be used (not written, refused)
};

struct DialogConfig {
  std::vector<LoadedExtension*> extensions;  // borrowed; they outlive the dialog
  std::string nibPath;                       // the host's PrintDialog.nib
  std::string printerName;                   // shown on the printer line
  PMPrintSession session = nullptr;          // borrowed; holds the printer and the ticket
  bool ticketLoaded = false;                 // the session's ticket came from a file
  PrintCheck checkPrint;                     // may be empty
  PrintAction onPrint;                       // may be empty
  Transcript* transcript = nullptr;
  DialogFlavour flavour = DialogFlavour::Print;
  std::string jobTitle;       // Agent: the job's title (JobTitle), appended to every front window's
  std::string settingsQueue;  // Settings: the queue named in the window's title
  SaveAction onSave;          // Settings: called by Save; may be empty
};

// Windows that came up in front of an agent's dialog, by kind.
struct FrontWindowsSeen {
  int dialogs = 0;  // modal dialogs (the pane's prompt)
  int alerts = 0;   // alert windows (standard alerts, the pane's "Alert" window)
};

// True for the window of a dialog in the Agent flavour: presenters do not announce it.
bool IsQuietDialogWindow(WindowRef window);

// Control IDs of the host's window (signature 'pdlg').
enum : SInt32 {
  kDialogPrinterText = 1,
  kDialogPanePopup = 2,
  kDialogPaneArea = 3,
  kDialogPrintButton = 4,
  kDialogCancelButton = 5,
  kDialogHelpButton = 6,
  kDialogSummaryText = 7,
  kDialogFirstParentPane = 100  // the parent user pane of extension i is 100 + i
};
constexpr OSType kDialogSignature = PDE_FOUR_CHAR('p', 'd', 'l', 'g');

class PrintDialog {
 public:
  // Builds the window, runs GetAPIVersion, Prolog and Initialize for every extension and shows
  // the window. Null with a one-line reason when any of it fails (the extensions that were
  // initialized are terminated again).
  static std::unique_ptr<PrintDialog> Create(DialogConfig config, std::string& error);
  // Ends the dialog when it is still open, as Cancel would.
  ~PrintDialog();
  PrintDialog(const PrintDialog&) = delete;
  PrintDialog& operator=(const PrintDialog&) = delete;

  WindowRef window() const { return window_; }
  bool isOpen() const { return window_ != nullptr; }
  JobOutcome jobOutcome() const { return jobOutcome_; }
  ControlRef printButton() const { return printButton_; }
  DialogFlavour flavour() const { return config_.flavour; }
  // The status with which the handlers stopped the last Print (its control hit's or command's
  // dispatch status, or the failed Sync's), 0 before any stop.
  OSStatus lastStopStatus() const { return lastStopStatus_; }
  // Agent flavour: the windows shown in front of the dialog since it was made.
  const FrontWindowsSeen& frontWindowsSeen() const { return seen_; }

  // The pane titles in popup order (the extensions' panes, then "Summary").
  std::vector<std::string> paneTitles() const;
  // Chooses the pane in the pane popup the way a user would (through the toolbox's input);
  // false with a reason when there is no such pane or the choice failed. Choosing the pane
  // that is shown changes nothing (no Close, no Open).
  bool selectPane(const std::string& title, std::string& error);
  // Closes the pane that is shown (nothing when none is).
  bool hidePane(std::string& error);

  // The check asked before a Print or Save leaves the dialog (empty: none).
  void setLeavingCheck(LeavingCheck check) { leavingCheck_ = std::move(check); }

  // Call after every piece of input while no modal loop runs: carries out a Print or Cancel
  // that the handlers let through, and reports a Print that they stopped. Returns false with
  // a reason when something the user asked for failed (a pane that did not open, a ticket
  // that could not be written).
  bool afterInput(const TBInputOutcome& outcome, std::string& error);

  // Ends the dialog: closes an open pane, terminates every extension with status, closes the
  // window. Safe to call twice.
  void close(OSStatus status);

 private:
  struct Pane {
    LoadedExtension* extension = nullptr;  // null for the host's own Summary pane
    PMPDEContext context = nullptr;
    std::string title;
    ControlRef parent = nullptr;
    bool hasContext = false;  // Prolog made a context: Terminate is owed
    bool unsaved = false;     // its last Sync(0) failed: it holds settings the ticket lacks
  };

  explicit PrintDialog(DialogConfig config);
  bool build(std::string& error);
  bool startExtensions(std::string& error);
  void layout(int paneWidth, int paneHeight);
  void fitPaneContent(ControlRef parent);
  void openFirstPane();
  bool openPane(size_t index, std::string& error);
  OSStatus syncFromTicket(Pane& pane);
  bool closeCurrentPane(std::string& error);
  bool leaveCurrentPane(std::string& error);
  void fillSummary();
  bool goOnWithPrint(std::string& error);
  bool goOnWithSave(std::string& error);
  bool syncEveryPaneIntoTicket();
  Transcript& ownLines();
  static OSStatus frontWindowShownHandler(EventHandlerCallRef call, EventRef event, void* userData);
  void alertPrintStopped(const Pane& pane, OSStatus status);
  void alertPrintStopped(const std::string& message, const std::string& explanation);
  static OSStatus windowEventHandler(EventHandlerCallRef call, EventRef event, void* userData);
  static OSStatus printButtonHitHandler(EventHandlerCallRef call, EventRef event, void* userData);
  OSStatus handleCommand(UInt32 command);
  OSStatus handlePaneChoice();

  DialogConfig config_;
  WindowRef window_ = nullptr;
  ControlRef printerText_ = nullptr;
  ControlRef panePopup_ = nullptr;
  ControlRef paneArea_ = nullptr;
  ControlRef printButton_ = nullptr;
  ControlRef cancelButton_ = nullptr;
  ControlRef helpButton_ = nullptr;
  ControlRef summaryText_ = nullptr;
  std::vector<Pane> panes_;
  int current_ = -1;  // index into panes_ of the open pane, -1 for none
  JobOutcome jobOutcome_ = JobOutcome::None;
  OSStatus lastStopStatus_ = noErr;
  FrontWindowsSeen seen_;
  EventHandlerRef frontWindowHandler_ = nullptr;
  Transcript quiet_;  // where the Agent flavour's own lines go: nowhere
  LeavingCheck leavingCheck_;

  // Set by the handlers during one piece of input, read by afterInput.
  bool printHit_ = false;
  bool printApproved_ = false;
  bool cancelRequested_ = false;
  std::string handlerError_;
};

}  // namespace host
