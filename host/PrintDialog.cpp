#include "PrintDialog.h"

#include "AgentTitles.h"
#include "HostStrings.h"
#include "HostText.h"
#include "ScriptRunner.h"
#include "StatusText.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace host {

namespace {

constexpr int kMargin = 20;
constexpr int kMinWindowWidth = 440;
constexpr int kPaneTop = 72;
constexpr int kButtonHeight = 20;
// Pane limits from an extension are clamped to this, so that a wild value cannot ask for a
// port of gigabytes.
constexpr int kLargestPane = 1600;
constexpr OSStatus kUserCanceled = -128;
// The Print button's property that names the bundle of the extension whose pane is shown: its
// help book is the one the pane's Help opens. The value is the bundle reference itself.
constexpr OSType kHelpBundleCreator = PDE_FOUR_CHAR('S', 'P', 'D', 'E');
constexpr OSType kHelpBundleTag = PDE_FOUR_CHAR('M', 'B', 'N', 'D');

Rect makeRect(int top, int left, int bottom, int right) {
  return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(bottom), static_cast<SInt16>(right)};
}

// A pane title or an extension's path as a message shows it: the title comes from the
// extension's strings, the path from a plug-in folder's entries, so either may hold anything.
std::string shown(std::string_view text) { return Excerpt(text, kShownPathChars); }

// Looks up one of the host window's own controls.
ControlRef dialogControl(WindowRef window, SInt32 id) {
  ControlID controlID{kDialogSignature, id};
  ControlRef control = nullptr;
  if (GetControlByID(window, &controlID, &control) != noErr) return nullptr;
  return control;
}

// Grows box to take in the bounds of every control that container holds, at any depth.
void unionOfContents(ControlRef container, Rect& box, bool& any) {
  UInt16 count = 0;
  if (CountSubControls(container, &count) != noErr) return;
  for (UInt16 i = 1; i <= count; ++i) {
    ControlRef child = nullptr;
    if (GetIndexedSubControl(container, i, &child) != noErr || !child) continue;
    Rect r{};
    GetControlBounds(child, &r);
    if (r.bottom > r.top && r.right > r.left) {
      if (!any) {
        box = r;
        any = true;
      } else {
        box.top = std::min(box.top, r.top);
        box.left = std::min(box.left, r.left);
        box.bottom = std::max(box.bottom, r.bottom);
        box.right = std::max(box.right, r.right);
      }
    }
    unionOfContents(child, box, any);
  }
}

// The windows of dialogs in the Agent flavour, from when they are made until they are gone.
std::set<WindowRef>& quietWindows() {
  static auto* windows = new std::set<WindowRef>;
  return *windows;
}

}  // namespace

bool IsQuietDialogWindow(WindowRef window) { return window && quietWindows().count(window) != 0; }

PrintDialog::PrintDialog(DialogConfig config) : config_(std::move(config)) {}

// The Agent flavour's own lines (panes, print) are dropped; the other flavours write them.
Transcript& PrintDialog::ownLines() { return config_.flavour == DialogFlavour::Agent ? quiet_ : *config_.transcript; }

std::unique_ptr<PrintDialog> PrintDialog::Create(DialogConfig config, std::string& error) {
  if (!config.transcript) config.transcript = &MainTranscript();
  std::unique_ptr<PrintDialog> dialog(new PrintDialog(std::move(config)));
  if (!dialog->build(error) || !dialog->startExtensions(error)) {
    dialog->close(kUserCanceled);
    return nullptr;
  }
  ShowWindow(dialog->window_);
  dialog->openFirstPane();
  return dialog;
}

PrintDialog::~PrintDialog() { close(kUserCanceled); }

// Makes the window from the nib and finds its controls.
bool PrintDialog::build(std::string& error) {
  IBNibRef nib = nullptr;
  OSStatus status = TBCreateNibReferenceFromFile(config_.nibPath.c_str(), &nib);
  if (status != noErr) {
    error = "cannot read the dialog's nib " + config_.nibPath + " (" + StatusText(status) + ")";
    return false;
  }
  status = CreateWindowFromNib(nib, CFSTR("PrintDialog"), &window_);
  DisposeNibReference(nib);
  if (status != noErr || !window_) {
    window_ = nullptr;
    error = "the nib " + config_.nibPath + " has no usable window PrintDialog (" + StatusText(status) + ")";
    return false;
  }

  printerText_ = dialogControl(window_, kDialogPrinterText);
  panePopup_ = dialogControl(window_, kDialogPanePopup);
  paneArea_ = dialogControl(window_, kDialogPaneArea);
  printButton_ = dialogControl(window_, kDialogPrintButton);
  cancelButton_ = dialogControl(window_, kDialogCancelButton);
  helpButton_ = dialogControl(window_, kDialogHelpButton);
  summaryText_ = dialogControl(window_, kDialogSummaryText);
  if (!printerText_ || !panePopup_ || !paneArea_ || !printButton_ || !cancelButton_ || !helpButton_ || !summaryText_) {
    error = "the window PrintDialog of " + config_.nibPath + " lacks one of the controls pdlg:1 to pdlg:7";
    return false;
  }

  // The Print button is the default button; the extensions look it up (and may watch it).
  SetWindowDefaultButton(window_, printButton_);
  SetWindowCancelButton(window_, cancelButton_);
  // The nib's texts are English; the user's language replaces them.
  auto setTitle = [](ControlRef control, std::string_view english) {
    if (CFRef<CFStringRef> title = MakeCFString(HostText(english))) SetControlTitleWithCFString(control, title.get());
  };
  setTitle(cancelButton_, "Cancel");
  if (config_.flavour == DialogFlavour::Settings) {
    // Save keeps the settings; it is no Print, so no pane's Print behaviour may run for it.
    SetControlCommandID(printButton_, kDialogSaveCommand);
    setTitle(printButton_, "Save");
    if (CFRef<CFStringRef> title = MakeCFString(HostText("Accounting Settings \u2014 %1", {config_.settingsQueue})))
      SetWindowTitleWithCFString(window_, title.get());
  } else {
    SetControlCommandID(printButton_, kHICommandOK);
    setTitle(printButton_, "Print");
    if (CFRef<CFStringRef> title = MakeCFString(HostText("Print"))) SetWindowTitleWithCFString(window_, title.get());
  }
  SetControlCommandID(cancelButton_, kHICommandCancel);
  SetControlCommandID(helpButton_, PDE_FOUR_CHAR('h', 'e', 'l', 'p'));

  std::string printerLine = HostText("Printer: %1", {config_.printerName});
  if (CFRef<CFStringRef> text = MakeCFString(printerLine)) {
    CFStringRef value = text.get();
    SetControlData(printerText_, kControlEntireControl, kControlStaticTextCFStringTag, sizeof value, &value);
  }

  // The dialog's own handlers go in before any extension's, so theirs are called first.
  static const EventTypeSpec windowEvents[] = {{kEventClassCommand, kEventCommandProcess},
                                               {kEventClassControl, kEventControlHit}};
  status = InstallEventHandler(GetWindowEventTarget(window_), windowEventHandler, 2, windowEvents, this, nullptr);
  static const EventTypeSpec hitEvent[] = {{kEventClassControl, kEventControlHit}};
  if (status == noErr)
    status = InstallEventHandler(GetControlEventTarget(printButton_), printButtonHitHandler, 1, hitEvent, this, nullptr);
  if (status == noErr && config_.flavour == DialogFlavour::Agent) {
    quietWindows().insert(window_);
    // Every window shown while the dialog stands comes up in front of it, for the job.
    static const EventTypeSpec shownEvent[] = {{kEventClassWindow, kEventWindowShown}};
    status = InstallApplicationEventHandler(frontWindowShownHandler, 1, shownEvent, this, &frontWindowHandler_);
  }
  if (status != noErr) {
    error = "cannot install the dialog's event handlers (" + StatusText(status) + ")";
    return false;
  }
  return true;
}

// Agent flavour: a window comes up in front of the dialog. It takes the job's title before any
// presenter announces it, and is counted by kind.
OSStatus PrintDialog::frontWindowShownHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* dialog = static_cast<PrintDialog*>(userData);
  try {
    WindowRef window = nullptr;
    if (GetEventParameter(event, kEventParamDirectObject, typeWindowRef, nullptr, sizeof window, nullptr, &window) !=
            noErr ||
        !window || window == dialog->window_)
      return eventNotHandledErr;
    WindowClass windowClass = 0;
    GetWindowClass(window, &windowClass);
    if (windowClass == kAlertWindowClass || windowClass == kMovableAlertWindowClass)
      ++dialog->seen_.alerts;
    else
      ++dialog->seen_.dialogs;
    std::string title = WindowTitle(window);
    const std::string suffix = JobWindowTitle("", dialog->config_.jobTitle);
    // A window shown again (after it was hidden) keeps the title it has.
    if (title.size() < suffix.size() || title.compare(title.size() - suffix.size(), suffix.size(), suffix) != 0) {
      if (CFRef<CFStringRef> jobTitle = MakeCFString(JobWindowTitle(title, dialog->config_.jobTitle)))
        SetWindowTitleWithCFString(window, jobTitle.get());
    }
  } catch (...) {
  }
  return eventNotHandledErr;
}

// Prolog and Initialize for every extension, with a parent pane each and a popup item each.
bool PrintDialog::startExtensions(std::string& error) {
  MenuRef menu = GetControlPopupMenuHandle(panePopup_);
  if (!menu) {
    error = "the pane popup pdlg:2 has no menu";
    return false;
  }
  DeleteMenuItems(menu, 1, CountMenuItems(menu));

  // Every pane gets the dialog's whole pane area, as a print dialog gives it: the area of the
  // dialog's nib, grown to the largest size that a Prolog asks for. (The sizes an extension
  // gives are what it needs at least, not a box to squeeze it into.)
  Rect area{};
  GetControlBounds(paneArea_, &area);
  int paneWidth = std::max(area.right - area.left, 1);
  int paneHeight = std::max(area.bottom - area.top, 1);
  for (LoadedExtension* extension : config_.extensions) {
    const PDEInterfaceTable& slots = extension->slots();
    PMPlugInAPIVersion version{};
    if (!slots.GetAPIVersion || !slots.Prolog || !slots.Initialize || !slots.Sync || !slots.GetSummaryText ||
        !slots.Open || !slots.Close || !slots.Terminate) {
      error = "the PDE interface of " + shown(extension->path()) + " has empty slots";
      return false;
    }
    OSStatus status = slots.GetAPIVersion(extension->interface(), &version);
    if (status != noErr) {
      error = "GetAPIVersion of " + shown(extension->path()) + " failed (" + StatusText(status) + ")";
      return false;
    }

    Pane pane;
    pane.extension = extension;
    OSType creator = 0;
    CFStringRef kind = nullptr;
    CFStringRef title = nullptr;  // kept by the extension
    UInt32 maxH = 0;
    UInt32 maxV = 0;
    status = slots.Prolog(&pane.context, &creator, &kind, &title, &maxH, &maxV);
    if (status != noErr) {
      // No context exists, so nothing is owed: the dialog goes on without this pane.
      std::fprintf(stderr, "pde-host: dropped the pane of %s: Prolog failed (%s)\n", shown(extension->path()).c_str(),
                   StatusText(status).c_str());
      continue;
    }
    pane.title = title ? ToUTF8(title) : std::string();
    if (pane.title.empty()) pane.title = kind ? ToUTF8(kind) : extension->path();
    paneWidth = std::max(paneWidth, static_cast<int>(std::min<UInt32>(maxH, kLargestPane)));
    paneHeight = std::max(paneHeight, static_cast<int>(std::min<UInt32>(maxV, kLargestPane)));
    panes_.push_back(pane);
    // From here on the context exists: close() must terminate it even if the rest fails.
    panes_.back().hasContext = true;
  }

  Pane summary;
  summary.title = HostText("Summary");
  summary.parent = summaryText_;
  panes_.push_back(summary);

  // One hidden parent pane per extension inside the pane area.
  for (size_t i = 0; i < panes_.size(); ++i) {
    Pane& pane = panes_[i];
    if (pane.extension) {
      Rect bounds = makeRect(kPaneTop, kMargin, kPaneTop + std::max(paneHeight, 1), kMargin + std::max(paneWidth, 1));
      OSStatus status = CreateUserPaneControl(window_, &bounds, 0, &pane.parent);
      if (status == noErr) status = EmbedControl(pane.parent, paneArea_);
      if (status != noErr) {
        error = "cannot make the parent pane of " + shown(pane.title) + " (" + StatusText(status) + ")";
        return false;
      }
      ControlID id{kDialogSignature, kDialogFirstParentPane + static_cast<SInt32>(i)};
      SetControlID(pane.parent, &id);
      HideControl(pane.parent);
    }
    CFRef<CFStringRef> text = MakeCFString(pane.title);
    AppendMenuItemTextWithCFString(menu, text ? text.get() : CFSTR("?"), 0, 0, nullptr);
  }
  HideControl(summaryText_);
  SetControl32BitMaximum(panePopup_, static_cast<SInt32>(panes_.size()));
  // 0 while no pane is shown: before the first pane opens and after `pane none`.
  SetControl32BitMinimum(panePopup_, 0);
  SetControl32BitValue(panePopup_, 0);
  layout(std::max(paneWidth, 1), std::max(paneHeight, 1));

  for (size_t i = 0; i < panes_.size(); ++i) {
    Pane& pane = panes_[i];
    if (!pane.extension) continue;
    PMPDEFlags flags = 0;
    OSStatus status = pane.extension->slots().Initialize(pane.context, &flags, static_cast<PMPDERef>(i), pane.parent,
                                                         config_.session);
    if (status != noErr) {
      error = "Initialize of " + shown(pane.title) + " failed (" + StatusText(status) + ")";
      return false;
    }
  }
  // A ticket given from outside is put in place under extensions that have initialized: each
  // sets its settings from it, as after a saved ticket is chosen.
  if (config_.ticketLoaded) {
    for (Pane& pane : panes_) {
      if (!pane.extension) continue;
      OSStatus status = syncFromTicket(pane);
      if (status != noErr) {
        error = "the pane " + shown(pane.title) + " could not take the ticket (" + StatusText(status) + ")";
        return false;
      }
    }
  }
  return true;
}

OSStatus PrintDialog::syncFromTicket(Pane& pane) {
  return pane.extension->slots().Sync(pane.context, config_.session, kSyncDirectionSetUserSettings);
}

// Places the controls around a pane area of the size and sizes the window to fit.
void PrintDialog::layout(int paneWidth, int paneHeight) {
  int width = std::max(paneWidth + 2 * kMargin, kMinWindowWidth);
  int paneBottom = kPaneTop + paneHeight;
  int buttonTop = paneBottom + 16;
  int height = buttonTop + kButtonHeight + 16;

  Rect r = makeRect(14, kMargin, 31, width - kMargin);
  SetControlBounds(printerText_, &r);
  int popupWidth = 240;
  r = makeRect(40, (width - popupWidth) / 2, 60, (width + popupWidth) / 2);
  SetControlBounds(panePopup_, &r);
  r = makeRect(kPaneTop, kMargin, paneBottom, width - kMargin);
  SetControlBounds(paneArea_, &r);
  for (Pane& pane : panes_) {
    if (!pane.parent) continue;
    // Every parent fills the pane area; its top-left corner, to which its contents stand, stays.
    Rect grown = makeRect(kPaneTop, kMargin, paneBottom, width - kMargin);
    SetControlBounds(pane.parent, &grown);
  }
  r = makeRect(buttonTop, kMargin, buttonTop + kButtonHeight, kMargin + 30);
  SetControlBounds(helpButton_, &r);
  r = makeRect(buttonTop, width - 200, buttonTop + kButtonHeight, width - 110);
  SetControlBounds(cancelButton_, &r);
  r = makeRect(buttonTop, width - 100, buttonTop + kButtonHeight, width - kMargin);
  SetControlBounds(printButton_, &r);

  Rect content{};
  GetWindowBounds(window_, kWindowContentRgn, &content);
  content.bottom = static_cast<SInt16>(content.top + height);
  content.right = static_cast<SInt16>(content.left + width);
  SetWindowBounds(window_, kWindowContentRgn, &content);
}

// After Open: a pane whose controls reach beyond its parent gets a larger pane area, the way a
// print dialog grows to the pane it shows.
void PrintDialog::fitPaneContent(ControlRef parent) {
  Rect box{};
  bool any = false;
  unionOfContents(parent, box, any);
  if (!any) return;
  Rect bounds{};
  GetControlBounds(parent, &bounds);
  int width = std::max<int>(bounds.right, box.right) - bounds.left;
  int height = std::max<int>(bounds.bottom, box.bottom) - bounds.top;
  width = std::min(width, kLargestPane);
  height = std::min(height, kLargestPane);
  if (width > bounds.right - bounds.left || height > bounds.bottom - bounds.top) layout(width, height);
}

std::vector<std::string> PrintDialog::paneTitles() const {
  std::vector<std::string> titles;
  for (const Pane& pane : panes_) titles.push_back(pane.title);
  return titles;
}

bool PrintDialog::selectPane(const std::string& title, std::string& error) {
  if (!window_) {
    error = "the print dialog is closed";
    return false;
  }
  TBInputOutcome outcome{};
  OSStatus status = TBChoosePopupItemWithText(panePopup_, title.c_str(), &outcome);
  if (status == kTBItemNotFoundErr) {
    std::string known;
    for (const Pane& pane : panes_) known += (known.empty() ? "" : ", ") + shown(pane.title);
    error = "no pane named \"" + Excerpt(title) + "\" (panes: " + known + ")";
    return false;
  }
  if (status != noErr) {
    error = "cannot choose the pane \"" + Excerpt(title) + "\" (" + StatusText(status) + ")";
    return false;
  }
  return afterInput(outcome, error);
}

bool PrintDialog::hidePane(std::string& error) {
  if (!window_) {
    error = "the print dialog is closed";
    return false;
  }
  bool closed = leaveCurrentPane(error);
  SetControl32BitValue(panePopup_, 0);
  return closed;
}

// A print dialog comes up showing its first pane. A pane that cannot be shown (its Sync from
// the ticket or its Open fails) is passed over, with a note, for the next one; the Summary pane,
// last in the popup, can always be shown.
void PrintDialog::openFirstPane() {
  for (size_t i = 0; i < panes_.size(); ++i) {
    std::string error;
    if (openPane(i, error)) return;
    std::fprintf(stderr, "pde-host: %s\n", error.c_str());
  }
}

bool PrintDialog::openPane(size_t index, std::string& error) {
  Pane& pane = panes_[index];
  if (!pane.extension) {
    RemoveControlProperty(printButton_, kHelpBundleCreator, kHelpBundleTag);
    fillSummary();
  } else {
    // The pane reads the property when it opens; the bundle lives as long as its extension.
    CFBundleRef bundle = CFPlugInGetBundle(pane.extension->plugIn());
    if (bundle)
      SetControlProperty(printButton_, kHelpBundleCreator, kHelpBundleTag, sizeof bundle, &bundle);
    else
      RemoveControlProperty(printButton_, kHelpBundleCreator, kHelpBundleTag);
    // The ticket may have changed since the pane last saw it (another pane's Sync, a Print
    // that was stopped after the ticket was written): the pane is brought in line first,
    // unless the ticket lacks what the pane holds.
    OSStatus status = pane.unsaved ? noErr : syncFromTicket(pane);
    if (status != noErr) {
      error = "the pane " + shown(pane.title) + " could not take the ticket (" + StatusText(status) + ")";
      return false;
    }
    status = pane.extension->slots().Open(pane.context);
    if (status != noErr) {
      error = "the pane " + shown(pane.title) + " did not open (" + StatusText(status) + ")";
      return false;
    }
  }
  ShowControl(pane.parent);
  if (pane.extension) fitPaneContent(pane.parent);
  current_ = static_cast<int>(index);
  SetControl32BitValue(panePopup_, static_cast<SInt32>(index + 1));
  TranscriptPaneOpened(ownLines(), pane.title);
  return true;
}

bool PrintDialog::closeCurrentPane(std::string& error) {
  if (current_ < 0) return true;
  Pane& pane = panes_[static_cast<size_t>(current_)];
  current_ = -1;
  OSStatus status = pane.extension ? pane.extension->slots().Close(pane.context) : noErr;
  HideControl(pane.parent);
  TranscriptPaneClosed(ownLines(), pane.title);
  if (status != noErr) {
    error = "the pane " + shown(pane.title) + " reported " + StatusText(status) + " when it closed";
    return false;
  }
  return true;
}

// The user leaves the pane that is shown: its settings go into the ticket, then it closes.
bool PrintDialog::leaveCurrentPane(std::string& error) {
  if (current_ < 0) return true;
  Pane& pane = panes_[static_cast<size_t>(current_)];
  if (pane.extension) {
    OSStatus status = pane.extension->slots().Sync(pane.context, config_.session, kSyncDirectionSetTicket);
    pane.unsaved = status != noErr;
    if (pane.unsaved)
      std::fprintf(stderr, "pde-host: the pane %s could not write its settings into the ticket (%s); it keeps them\n",
                   shown(pane.title).c_str(), StatusText(status).c_str());
  }
  return closeCurrentPane(error);
}

// The Summary pane: each extension's summary lines, as "title: summary".
void PrintDialog::fillSummary() {
  std::string text;
  for (const Pane& pane : panes_) {
    if (!pane.extension) continue;
    CFArrayRef titles = nullptr;
    CFArrayRef summaries = nullptr;
    OSStatus status = pane.extension->slots().GetSummaryText(pane.context, &titles, &summaries);
    // The arrays are the host's to release, whatever the status.
    CFRef<CFArrayRef> ownTitles(titles);
    CFRef<CFArrayRef> ownSummaries(summaries);
    if (status != noErr || !titles || !summaries) continue;
    if (CFGetTypeID(titles) != CFArrayGetTypeID() || CFGetTypeID(summaries) != CFArrayGetTypeID()) continue;
    CFIndex count = std::min(CFArrayGetCount(titles), CFArrayGetCount(summaries));
    for (CFIndex i = 0; i < count; ++i) {
      auto title = static_cast<CFStringRef>(CFArrayGetValueAtIndex(titles, i));
      auto summary = static_cast<CFStringRef>(CFArrayGetValueAtIndex(summaries, i));
      if (CFGetTypeID(title) != CFStringGetTypeID() || CFGetTypeID(summary) != CFStringGetTypeID()) continue;
      text += ToUTF8(title) + ": " + ToUTF8(summary) + "\n";
    }
  }
  if (text.empty()) text = HostText("Printer: %1", {config_.printerName}) + "\n" + HostText("No pane has settings to summarize.");
  if (CFRef<CFStringRef> string = MakeCFString(text)) {
    CFStringRef value = string.get();
    SetControlData(summaryText_, kControlEntireControl, kControlStaticTextCFStringTag, sizeof value, &value);
  }
}

bool PrintDialog::afterInput(const TBInputOutcome& outcome, std::string& error) {
  // Inside a modal loop the Print that started it is still being decided.
  if (!window_ || TBModalLoopDepth() > 0) return true;
  bool ok = true;
  if (!handlerError_.empty()) {
    error = handlerError_;
    handlerError_.clear();
    ok = false;
  }
  bool hit = std::exchange(printHit_, false);
  bool approved = std::exchange(printApproved_, false);
  bool cancel = std::exchange(cancelRequested_, false);
  if (cancel) {
    close(kUserCanceled);
    return ok;
  }
  if (approved) {
    std::string why;
    if (!(config_.flavour == DialogFlavour::Settings ? goOnWithSave(why) : goOnWithPrint(why))) {
      if (ok) error = why;
      ok = false;
    }
    return ok;
  }
  if (hit) {
    OSStatus status = outcome.commandSent ? outcome.commandStatus : outcome.hitStatus;
    jobOutcome_ = JobOutcome::Stopped;
    lastStopStatus_ = status;
    TranscriptPrintStopped(ownLines(), status);
  }
  return ok;
}

// Sync(0) of every pane, as a Print or Save needs it. A pane that fails stops it: the stop
// alert names it, and false is returned.
bool PrintDialog::syncEveryPaneIntoTicket() {
  for (Pane& pane : panes_) {
    if (!pane.extension) continue;
    OSStatus status = pane.extension->slots().Sync(pane.context, config_.session, kSyncDirectionSetTicket);
    pane.unsaved = status != noErr;
    if (status != noErr) {
      jobOutcome_ = JobOutcome::Stopped;
      lastStopStatus_ = status;
      alertPrintStopped(pane, status);
      TranscriptPrintStopped(ownLines(), status);
      return false;
    }
  }
  return true;
}

// Settings flavour: Save lets the panes write the ticket and hands it on; the dialog then ends.
bool PrintDialog::goOnWithSave(std::string& error) {
  if (!syncEveryPaneIntoTicket()) return true;
  if (leavingCheck_ && !leavingCheck_()) return true;
  if (config_.onSave && !config_.onSave(PMSessionGetPrintSettingsTicket(config_.session), error)) {
    jobOutcome_ = JobOutcome::Failed;
    return false;
  }
  jobOutcome_ = JobOutcome::Printed;
  close(noErr);
  return true;
}

// The handlers let the Print go on: the extensions write the ticket, then it is used.
bool PrintDialog::goOnWithPrint(std::string& error) {
  if (!syncEveryPaneIntoTicket()) return true;
  for (Pane& pane : panes_) {
    if (!pane.extension) continue;
    CFArrayRef titles = nullptr;
    CFArrayRef summaries = nullptr;
    pane.extension->slots().GetSummaryText(pane.context, &titles, &summaries);
    CFRef<CFArrayRef> ownTitles(titles);
    CFRef<CFArrayRef> ownSummaries(summaries);
  }
  PMTicketRef ticket = PMSessionGetPrintSettingsTicket(config_.session);
  if (config_.checkPrint) {
    std::string why;
    if (!config_.checkPrint(ticket, why)) {
      jobOutcome_ = JobOutcome::Stopped;
      lastStopStatus_ = kPMInvalidValue;
      alertPrintStopped(HostText("The job was not printed."), why);
      TranscriptPrintStopped(ownLines(), kPMInvalidValue);
      return true;
    }
  }
  if (leavingCheck_ && !leavingCheck_()) return true;
  JobDelivery delivery = JobDelivery::NoPrinter;
  if (config_.onPrint && !config_.onPrint(ticket, delivery, error)) {
    jobOutcome_ = JobOutcome::Failed;
    return false;
  }
  switch (delivery) {
    case JobDelivery::Sent: TranscriptPrintSent(ownLines()); break;
    case JobDelivery::TicketSaved: TranscriptPrintTicketSaved(ownLines()); break;
    case JobDelivery::NoPrinter: TranscriptPrintNotSent(ownLines(), "no printer"); break;
    case JobDelivery::NoDocument: TranscriptPrintNotSent(ownLines(), "no document"); break;
  }
  jobOutcome_ = JobOutcome::Printed;
  close(noErr);
  return true;
}

// Tells the user why the Print did not go on when a pane could not write its settings into the
// ticket: a stop alert over the dialog, which the user dismisses.
void PrintDialog::alertPrintStopped(const Pane& pane, OSStatus status) {
  std::string message =
      HostText("The job was not printed: the %1 pane could not write its settings into the job ticket.", {shown(pane.title)});
  alertPrintStopped(message, HostText("Error %1.", {StatusText(status)}));
}

// A stop alert over the dialog saying why the Print did not go on, which the user dismisses.
void PrintDialog::alertPrintStopped(const std::string& message, const std::string& explanation) {
  CFRef<CFStringRef> messageText = MakeCFString(message);
  CFRef<CFStringRef> explanationText = MakeCFString(explanation);
  DialogRef alert = nullptr;
  if (CreateStandardAlert(kAlertStopAlert, messageText ? messageText.get() : CFSTR("The job was not printed."),
                          explanationText.get(), nullptr, &alert) != noErr ||
      !alert) {
    // No alert window could be made: the transcript still says it.
    TranscriptAlert(*config_.transcript, message, explanation);
    return;
  }
  DialogItemIndex item = 0;
  RunStandardAlert(alert, nullptr, &item);
}

void PrintDialog::close(OSStatus status) {
  if (!window_) return;
  std::string ignored;
  closeCurrentPane(ignored);
  for (Pane& pane : panes_) {
    if (pane.extension && pane.hasContext) {
      pane.extension->slots().Terminate(pane.context, status);
      pane.hasContext = false;
      pane.context = nullptr;
    }
  }
  if (frontWindowHandler_) RemoveEventHandler(std::exchange(frontWindowHandler_, nullptr));
  WindowRef window = std::exchange(window_, nullptr);
  HideWindow(window);
  DisposeWindow(window);
  quietWindows().erase(window);
}

OSStatus PrintDialog::windowEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* dialog = static_cast<PrintDialog*>(userData);
  try {
    if (GetEventClass(event) == kEventClassCommand && GetEventKind(event) == kEventCommandProcess) {
      HICommand command{};
      if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) !=
          noErr)
        return eventNotHandledErr;
      return dialog->handleCommand(command.commandID);
    }
    if (GetEventClass(event) == kEventClassControl && GetEventKind(event) == kEventControlHit) {
      ControlRef control = nullptr;
      if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) !=
          noErr)
        return eventNotHandledErr;
      if (control == dialog->panePopup_) return dialog->handlePaneChoice();
    }
  } catch (...) {
    dialog->handlerError_ = "out of memory in the print dialog's event handler";
    return memFullErr;
  }
  return eventNotHandledErr;
}

OSStatus PrintDialog::printButtonHitHandler(EventHandlerCallRef, EventRef, void* userData) {
  // Only notes the press; the hit goes on to the extensions' handlers and then the command.
  static_cast<PrintDialog*>(userData)->printHit_ = true;
  return eventNotHandledErr;
}

OSStatus PrintDialog::handleCommand(UInt32 command) {
  switch (command) {
    case kHICommandOK:
      if (config_.flavour == DialogFlavour::Settings) return eventNotHandledErr;
      printApproved_ = true;
      return noErr;
    case kDialogSaveCommand:
      if (config_.flavour != DialogFlavour::Settings) return eventNotHandledErr;
      printApproved_ = true;
      return noErr;
    case kHICommandCancel:
      cancelRequested_ = true;
      return noErr;
    case PDE_FOUR_CHAR('h', 'e', 'l', 'p'):
      // No extension took the Help command: the dialog's own help.
      return AHGotoPage(CFSTR("Printing Help"), CFSTR("print_dialog.html"), nullptr);
    default:
      return eventNotHandledErr;
  }
}

OSStatus PrintDialog::handlePaneChoice() {
  SInt32 item = GetControl32BitValue(panePopup_);
  if (item < 1 || static_cast<size_t>(item) > panes_.size()) return noErr;
  size_t index = static_cast<size_t>(item - 1);
  if (current_ == static_cast<int>(index)) return noErr;
  std::string error;
  if (!leaveCurrentPane(error)) handlerError_ = error;
  if (!openPane(index, error) && handlerError_.empty()) handlerError_ = error;
  return noErr;
}

}  // namespace host
