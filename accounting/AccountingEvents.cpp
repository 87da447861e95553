// Reactions of the pane to control hits and commands.
#include <Accounting/AccountingEvents.h>

#include <Accounting/AccountingControls.h>
#include <Accounting/AccountingPrompt.h>
#include <Accounting/AccountingText.h>
#include <Support/HelpBook.h>
#include <Support/SettingMaps.h>
#include <Support/SystemVersion.h>

#include <cstring>
#include <initializer_list>

SInt32 gMaxChars = 0;

namespace {

constexpr UInt32 kHelpCommand = PDE_FOUR_CHAR('h', 'e', 'l', 'p');

constexpr const char kRequired[] = "(Required)";
constexpr const char kOptional[] = "(Optional)";

// Set after a hit of the prompt-mode popup (kPanePromptModePopupID) was acted on, so that its second delivery is skipped.
bool gPromptModeToggle = false;

void show(ControlRef c) {
  if (c) ShowControl(c);
}
void hide(ControlRef c) {
  if (c) HideControl(c);
}
void enable(ControlRef c) {
  if (c) EnableControl(c);
}
void disable(ControlRef c) {
  if (c) DisableControl(c);
}
void redraw(ControlRef c) {
  if (c) Draw1Control(c);
}
void setValue(ControlRef c, SInt32 value) {
  if (c) SetControl32BitValue(c, value);
}

bool isMoved(const Rect& saved) { return saved.top != 0; }
SInt16 heightOf(const Rect& r) { return static_cast<SInt16>(r.bottom - r.top); }

// Gives a control new bounds while it is hidden, so that it never shows half moved.
void placeHidden(ControlRef c, const Rect& bounds) {
  HideControl(c);
  SetControlBounds(c, &bounds);
  ShowControl(c);
}

// Erases the control's current rectangle in the host's window.
void eraseArea(const AccountingContext* ctx, ControlRef c) {
  if (!c || !ctx->hostWindow) return;
  Rect bounds{};
  GetControlBounds(c, &bounds);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPortWindowPort(ctx->hostWindow);
  EraseRect(&bounds);
  if (saved) SetPort(saved);
}

// Modes 3 and 9: the Account ID label takes the top of the hidden account type label and the
// field starts 8 pixels below the label, both keeping their heights. Each control moves only
// while its saved rectangle is empty, so repeated calls move the row once.
void moveAccountIDRowUp(AccountingContext* ctx) {
  ControlRef label = ctx->defaultAccountIDLabel;
  ControlRef field = ctx->defaultAccountIDField;
  if (!ctx->accountTypeLabel) return;
  Rect typeLabel{};
  GetControlBounds(ctx->accountTypeLabel, &typeLabel);
  if (label && !isMoved(ctx->savedAccountIDLabelBounds)) {
    GetControlBounds(label, &ctx->savedAccountIDLabelBounds);
    Rect moved = ctx->savedAccountIDLabelBounds;
    moved.top = typeLabel.top;
    moved.bottom = static_cast<SInt16>(typeLabel.top + heightOf(ctx->savedAccountIDLabelBounds));
    placeHidden(label, moved);
  }
  if (field && label && !isMoved(ctx->savedAccountIDFieldBounds)) {
    GetControlBounds(field, &ctx->savedAccountIDFieldBounds);
    Rect labelNow{};
    GetControlBounds(label, &labelNow);
    Rect moved = ctx->savedAccountIDFieldBounds;
    moved.top = static_cast<SInt16>(labelNow.bottom + 8);
    moved.bottom = static_cast<SInt16>(moved.top + heightOf(ctx->savedAccountIDFieldBounds));
    placeHidden(field, moved);
  }
}

// Mode 2: the Account ID row goes back exactly where it stood.
void putAccountIDRowBack(AccountingContext* ctx) {
  if (isMoved(ctx->savedAccountIDLabelBounds)) {
    if (ctx->defaultAccountIDLabel) placeHidden(ctx->defaultAccountIDLabel, ctx->savedAccountIDLabelBounds);
    ctx->savedAccountIDLabelBounds.top = 0;
  }
  if (isMoved(ctx->savedAccountIDFieldBounds)) {
    if (ctx->defaultAccountIDField) placeHidden(ctx->defaultAccountIDField, ctx->savedAccountIDFieldBounds);
    ctx->savedAccountIDFieldBounds.top = 0;
  }
}

void showAndHideByMode(AccountingContext* ctx) {
  const SInt32 mode = ctx->accountingMode;
  if (mode == 2 || mode == 3 || mode == 9) {
    for (ControlRef c : {ctx->promptEveryJobButton, ctx->useDefaultCodesButton, ctx->defaultUserIDField,
                         ctx->defaultAccountIDField, ctx->defaultUserIDLabel, ctx->defaultAccountIDLabel,
                         ctx->maskUserIDCheckBox, ctx->maskAccountIDCheckBox})
      show(c);
    hide(ctx->noAccountingMessage);
    if (mode == 2) {
      putAccountIDRowBack(ctx);
      show(ctx->accountTypePopup);
      show(ctx->accountTypeLabel);
      show(ctx->auxiliaryInterfaceCheckBox);
      gMaxChars = 12;
    } else {
      hide(ctx->accountTypeLabel);
      hide(ctx->accountTypePopup);
      hide(ctx->auxiliaryInterfaceCheckBox);
      moveAccountIDRowUp(ctx);
      gMaxChars = 64;
    }
  }
}

void applyEnableRules(AccountingContext* ctx) {
  if (ctx->promptForEveryJob != 0) {
    setValue(ctx->promptEveryJobButton, 1);
    setValue(ctx->useDefaultCodesButton, 0);
    for (ControlRef c : {ctx->defaultUserIDField, ctx->defaultAccountIDField, ctx->defaultUserIDLabel,
                         ctx->defaultAccountIDLabel})
      disable(c);
    // The prompt asks for the account type itself; the default type goes back to the first.
    ctx->accountType = 1;
    SetPopupButtonToTicketValue(ctx->accountTypePopup, 1);
    disable(ctx->accountTypePopup);
    disable(ctx->accountTypeLabel);
    setValue(ctx->maskUserIDCheckBox, ctx->maskUserID);
    enable(ctx->maskUserIDCheckBox);
    redraw(ctx->maskUserIDCheckBox);
    setValue(ctx->maskAccountIDCheckBox, ctx->maskAccountID);
    enable(ctx->maskAccountIDCheckBox);
    redraw(ctx->maskAccountIDCheckBox);
    return;
  }
  setValue(ctx->promptEveryJobButton, 0);
  setValue(ctx->useDefaultCodesButton, 1);
  enable(ctx->defaultUserIDField);
  enable(ctx->defaultUserIDLabel);
  // The Tallimar system's default group account carries no Account ID.
  if (ctx->accountingMode == 2 && ctx->accountType == 1) {
    disable(ctx->defaultAccountIDField);
    disable(ctx->defaultAccountIDLabel);
  } else {
    enable(ctx->defaultAccountIDField);
    enable(ctx->defaultAccountIDLabel);
    redraw(ctx->defaultAccountIDField);
  }
  enable(ctx->accountTypePopup);
  enable(ctx->accountTypeLabel);
  disable(ctx->maskUserIDCheckBox);
  disable(ctx->maskAccountIDCheckBox);
}

// The placeholders of the two default-code fields after a prompt-mode choice. For a prompting
// mode (2 to 5) the Account ID becomes optional wherever it read "(Required)"; the User ID
// becomes optional only when both read "(Required)", since a User ID alone marked required
// stays what the user was told it is. "Do Not Prompt" (1) turns an "(Optional)" back into
// "(Required)": without a prompt the default codes are all the job gets. Any other text is the
// user's and is kept.
void applyPlaceholders(AccountingContext* ctx, SInt32 promptMode) {
  ReadFieldText(ctx->defaultUserIDField, ctx->savedUserIDText);
  ReadFieldText(ctx->defaultAccountIDField, ctx->savedAccountIDText);
  const bool userRequired = std::strcmp(ctx->savedUserIDText, kRequired) == 0;
  const bool accountRequired = std::strcmp(ctx->savedAccountIDText, kRequired) == 0;
  if (promptMode >= 2 && promptMode <= 5) {
    if (accountRequired) WriteFieldText(ctx->defaultAccountIDField, kControlEditTextTextTag, kOptional);
    if (userRequired && accountRequired) WriteFieldText(ctx->defaultUserIDField, kControlEditTextTextTag, kOptional);
  } else if (promptMode == 1) {
    if (std::strcmp(ctx->savedUserIDText, kOptional) == 0)
      WriteFieldText(ctx->defaultUserIDField, kControlEditTextTextTag, kRequired);
    if (std::strcmp(ctx->savedAccountIDText, kOptional) == 0)
      WriteFieldText(ctx->defaultAccountIDField, kControlEditTextTextTag, kRequired);
  }
}

void showPromptForColorAlert(const AccountingContext* ctx) {
  CFStringRef header = nullptr;
  CFStringRef message = nullptr;
  if (ctx->pluginBundle) {
    header = CFBundleCopyLocalizedString(ctx->pluginBundle, CFSTR("Header"), CFSTR("STRING NOT FOUND"), nullptr);
    message = CFBundleCopyLocalizedString(ctx->pluginBundle, CFSTR("Prompt For Color Alert"), CFSTR("STRING NOT FOUND"),
                                          nullptr);
  }
  CFUserNotificationDisplayAlert(0, kCFUserNotificationCautionAlertLevel, nullptr, nullptr, nullptr,
                                 header ? header : CFSTR("STRING NOT FOUND"), message ? message : CFSTR("STRING NOT FOUND"),
                                 nullptr, nullptr, nullptr, nullptr);
  if (header) CFRelease(header);
  if (message) CFRelease(message);
}

// The prompt-mode popup: acted on at the first delivery of a hit only; the toggle skips the second.
void promptModeHit(AccountingContext* ctx, ControlRef popup) {
  if (gPromptModeToggle) {
    gPromptModeToggle = false;
    return;
  }
  const SInt32 value = GetPopupButtonTicketValue(popup);
  ctx->promptMode = value;
  setControls(ctx);
  switch (value) {
    case 3:
      showPromptForColorAlert(ctx);
      [[fallthrough]];
    case 2:
    case 4:
    case 5:
      setValue(ctx->maskUserIDCheckBox, 1);
      setValue(ctx->maskAccountIDCheckBox, 1);
      enable(ctx->maskUserIDCheckBox);
      enable(ctx->maskAccountIDCheckBox);
      enable(ctx->auxiliaryInterfaceCheckBox);
      applyPlaceholders(ctx, value);
      break;
    case 1:
      setValue(ctx->maskUserIDCheckBox, 0);
      setValue(ctx->maskAccountIDCheckBox, 0);
      applyPlaceholders(ctx, value);
      break;
    default:
      break;
  }
  gPromptModeToggle = true;
}

// Whether this event has prompted already, and marks it so that a later delivery knows.
bool alreadyPrompted(EventRef event) {
  Boolean marked = false;
  if (GetEventParameter(event, kAccountingPromptedEventParam, typeBoolean, nullptr, sizeof marked, nullptr, &marked) == noErr && marked)
    return true;
  marked = true;
  SetEventParameter(event, kAccountingPromptedEventParam, typeBoolean, sizeof marked, &marked);
  return false;
}

OSStatus controlHit(AccountingContext* ctx, EventRef event) {
  ControlRef control = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) != noErr ||
      !control)
    return eventNotHandledErr;
  // Before 10.5 the print dialog sends no 'ok  ' that a pane may stop: the Print button's hit is
  // the trigger. One hit prompts once, whichever installations it reaches.
  if (!RunningOn105OrLater() && ctx->printButton && control == ctx->printButton) {
    if (ctx->accountingMode == 1 || alreadyPrompted(event)) return eventNotHandledErr;
    return RunModalAccountingDialog(ctx);
  }
  SInt32 number = 0;
  if (!GetAccountingControlNumber(control, number)) return eventNotHandledErr;

  switch (number) {
    case kPaneAccountingPopupID:
      ctx->accountingMode = GetPopupButtonTicketValue(control);
      setControls(ctx);
      break;
    case kPanePromptEveryJobID:
      // Leaving the default codes keeps what was typed into their fields as the stored default
      // codes, as a Sync into the ticket would, so that choosing them again (kPaneUseDefaultCodesID, which puts
      // the stored codes back) does not throw the typing away.
      if (ctx->promptForEveryJob == 0) {
        ReadFieldText(ctx->defaultUserIDField, ctx->defaultUserID);
        ReadFieldText(ctx->defaultAccountIDField, ctx->defaultAccountID);
      }
      ctx->promptForEveryJob = 1;
      setValue(ctx->useDefaultCodesButton, 0);
      setControls(ctx);
      break;
    case kPaneMaskUserIDID:
      ctx->maskUserID = GetControl32BitValue(control);
      break;
    case kPaneMaskAccountIDID:
      ctx->maskAccountID = GetControl32BitValue(control);
      break;
    case kPaneUseDefaultCodesID:
      ctx->promptForEveryJob = 0;
      setValue(ctx->promptEveryJobButton, 0);
      setControls(ctx);
      WriteFieldText(ctx->defaultUserIDField, kControlEditTextTextTag, ctx->defaultUserID);
      WriteFieldText(ctx->defaultAccountIDField, kControlEditTextTextTag, ctx->defaultAccountID);
      break;
    case kPaneAccountTypePopupID:
      ctx->accountType = GetPopupButtonTicketValue(control);
      setControls(ctx);
      break;
    case kPaneAuxiliaryInterfaceID:
      ctx->auxiliaryInterface = GetControl32BitValue(control);
      break;
    case kPaneRefreshID:
      setControls(ctx);
      break;
    case kPanePromptModePopupID:
      promptModeHit(ctx, control);
      break;
    default:
      break;
  }
  return eventNotHandledErr;
}

OSStatus commandProcess(AccountingContext* ctx, EventRef event) {
  HICommand command{};
  if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) != noErr)
    return eventNotHandledErr;
  if (command.commandID == kHelpCommand)
    return DisplayHelp(ctx->helpBundle, CFSTR("Mac_topics/M_accounting_dialog.htm"), nullptr);
  if (command.commandID == kHICommandOK && RunningOn105OrLater() && ctx->accountingMode != 1) {
    // The second delivery of a Print that was checked or prompted for already goes on untouched:
    // the user answered once, and the print goes on with those codes.
    if (alreadyPrompted(event)) return eventNotHandledErr;
    ctx->promptCancelled = false;
    OSStatus status = RunModalAccountingDialog(ctx);
    return ctx->promptCancelled ? kAccountingPromptCancelled : status;
  }
  return eventNotHandledErr;
}

}  // namespace

void setControls(AccountingContext* ctx) {
  if (!ctx) return;
  redraw(ctx->accountingIcon);
  if (ctx->accountingMode == 1) {
    for (ControlRef c : {ctx->promptEveryJobButton, ctx->useDefaultCodesButton, ctx->defaultUserIDField,
                         ctx->defaultAccountIDField, ctx->defaultUserIDLabel, ctx->defaultAccountIDLabel,
                         ctx->maskUserIDCheckBox, ctx->maskAccountIDCheckBox, ctx->accountTypePopup,
                         ctx->accountTypeLabel, ctx->auxiliaryInterfaceCheckBox})
      hide(c);
    show(ctx->noAccountingMessage);
    if (isMoved(ctx->savedAccountIDLabelBounds)) eraseArea(ctx, ctx->defaultAccountIDLabel);
    if (isMoved(ctx->savedAccountIDFieldBounds)) eraseArea(ctx, ctx->defaultAccountIDField);
    return;
  }
  showAndHideByMode(ctx);
  applyEnableRules(ctx);
}

OSStatus accountingEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  AccountingContext* ctx = static_cast<AccountingContext*>(userData);
  if (!ctx || !event) return eventNotHandledErr;
  try {
    const UInt32 eventClass = GetEventClass(event);
    const UInt32 kind = GetEventKind(event);
    if (eventClass == kEventClassControl && kind == kEventControlHit) return controlHit(ctx, event);
    if (eventClass == kEventClassCommand && kind == kEventCommandProcess) return commandProcess(ctx, event);
  } catch (...) {
    // An exception must not cross into the toolbox's dispatch.
  }
  return eventNotHandledErr;
}

void ResetPromptModeToggle() { gPromptModeToggle = false; }
