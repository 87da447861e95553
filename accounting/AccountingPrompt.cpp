// The accounting prompt: the default-code check with its "Alert" window, and the modal dialog
// that asks for the job's User ID and Account ID.
#include <Accounting/AccountingPrompt.h>

#include <Accounting/AccountingControls.h>
#include <Accounting/AccountingKeyFilter.h>
#include <Accounting/AccountingMaps.h>
#include <Accounting/AccountingPanel.h>
#include <Accounting/AccountingText.h>
#include <CoreFoundation/CFRef.h>
#include <PlatformBase/Wipe.h>
#include <Support/ControlLayout.h>
#include <Support/HelpBook.h>
#include <Support/LocalizedControls.h>
#include <Support/SettingMaps.h>

#include <cstring>

namespace {

constexpr UInt32 kHelpCommand = PDE_FOUR_CHAR('S', 'h', 'l', 'p');

// SetControlBestRect options: labels keep their width, buttons keep their right edge.
constexpr UInt32 kLabelFit = kBestRectPinLeft | kBestRectPinRight;
constexpr UInt32 kButtonFit = kBestRectPinRight | kBestRectPinTop | kBestRectPinBottom;

const EventTypeSpec kDialogEvents[] = {
    {kEventClassControl, kEventControlHit},
    {kEventClassKeyboard, kEventRawKeyUp},
    {kEventClassCommand, kEventCommandProcess},
};

void setEnabled(ControlRef control, bool enabled) {
  if (!control) return;
  if (enabled)
    EnableControl(control);
  else
    DisableControl(control);
}

void setValue(ControlRef control, SInt32 value) {
  if (control) SetControl32BitValue(control, value);
}

void labelText(CFBundleRef bundle, WindowRef window, SInt32 number, CFStringRef key) {
  ControlRef control = FindAccountingControl(window, number);
  if (!control) return;
  SetLocalizedStaticText(bundle, key, control);
  SetControlBestRect(control, kLabelFit, nullptr, nullptr);
}

void labelTitle(CFBundleRef bundle, ControlRef control, CFStringRef key) {
  if (!control) return;
  SetLocalizedControlTitle(bundle, key, control);
  SetControlBestRect(control, kLabelFit, nullptr, nullptr);
}

// The field's UTF-8 text length in bytes; 0 for a missing field.
Size fieldTextLength(ControlRef field) {
  Size size = 0;
  if (!field || GetControlDataSize(field, kControlEntireControl, kControlEditTextTextTag, &size) != noErr) return 0;
  return size;
}

// Converts the string into an 80-byte code buffer, cut on a character boundary.
void copyToCodeBuffer(CFStringRef text, char (&buffer)[kAccountingTextBufferSize]) {
  UInt8 bytes[kAccountingTextBufferSize] = {};
  CFIndex used = 0;
  CFStringGetBytes(text, CFRangeMake(0, CFStringGetLength(text)), kCFStringEncodingUTF8, 0, false, bytes,
                   kAccountingTextBufferSize - 1, &used);
  if (used < 0) used = 0;
  bytes[used] = 0;
  CopyCodeText(reinterpret_cast<const char*>(bytes), buffer, sizeof buffer);
  PlatformBase::WipeBytes(bytes, sizeof bytes);
}

// The text of a pane field as a new string; null when there is no field or it cannot be read.
CFRef<CFStringRef> copyFieldText(ControlRef field) {
  CFRef<CFStringRef> text;
  if (!field) return text;
  CFStringRef s = nullptr;
  if (GetControlData(field, kControlEntireControl, kControlEditTextCFStringTag, sizeof s, &s, nullptr) == noErr)
    text.reset(s);
  return text;
}

// One default code of the check: refreshed from the pane's field when it gives a text, present
// when it holds at least one character.
bool defaultCodePresent(ControlRef paneField, char (&code)[kAccountingTextBufferSize]) {
  CFRef<CFStringRef> text = copyFieldText(paneField);
  if (!text) return code[0] != '\0';
  if (CFStringGetLength(text.get()) == 0) return false;
  copyToCodeBuffer(text.get(), code);
  return true;
}

// The dialog's windows, nib reference and key filter routine for one call: whatever way the call
// ends, they are given back and the record's references into the dialog are cleared.
struct PromptResources {
  explicit PromptResources(AccountingContext* record) : ctx(record) {}
  PromptResources(const PromptResources&) = delete;
  PromptResources& operator=(const PromptResources&) = delete;
  ~PromptResources() { release(); }

  // Disposes of the window, then the key filter routine, then the nib reference.
  void release() {
    if (ctx->promptWindow && IsValidWindowPtr(ctx->promptWindow)) DisposeWindow(ctx->promptWindow);
    ctx->promptWindow = nullptr;
    ctx->errorIcon = nullptr;
    ctx->alertMessageText = nullptr;
    ctx->enterAtDeviceButton = nullptr;
    ctx->auxInfoNote = nullptr;
    ctx->enterNowButton = nullptr;
    if (keyFilter) DisposeControlKeyFilterUPP(keyFilter);
    keyFilter = nullptr;
    if (nib) DisposeNibReference(nib);
    nib = nullptr;
  }

  AccountingContext* ctx;
  IBNibRef nib = nullptr;
  ControlKeyFilterUPP keyFilter = nullptr;
};

// Opens the bundle's "Accounting" nib and makes its window `name` the record's promptWindow,
// with AccountingDialogEventHandler installed on it.
OSStatus makePromptWindow(PromptResources& res, CFStringRef name) {
  AccountingContext* ctx = res.ctx;
  OSStatus status = CreateNibReferenceWithCFBundle(ctx->pluginBundle, CFSTR("Accounting"), &res.nib);
  if (status != noErr) return status;
  WindowRef window = nullptr;
  status = CreateWindowFromNib(res.nib, name, &window);
  if (status != noErr) return status;
  ctx->promptWindow = window;
  return InstallWindowEventHandler(window, AccountingDialogEventHandler, sizeof kDialogEvents / sizeof kDialogEvents[0],
                                   kDialogEvents, ctx, nullptr);
}

// Puts a new password field in the nib field's place: same bounds and font style, empty, with
// the nib field's ID; the nib field takes hiddenID and is hidden. The new field, or null.
ControlRef replaceByPasswordField(WindowRef window, ControlRef nibField, SInt32 hiddenID) {
  Rect bounds{};
  GetControlBounds(nibField, &bounds);
  ControlFontStyleRec style{};
  GetControlData(nibField, kControlEntireControl, kControlFontStyleTag, sizeof style, &style, nullptr);
  ControlID id{};
  GetControlID(nibField, &id);
  ControlRef field = nullptr;
  if (CreateEditTextControl(window, &bounds, CFSTR(""), true, false, &style, &field) != noErr || !field) return nullptr;
  ControlID hidden{kAccountingSignature, hiddenID};
  SetControlID(nibField, &hidden);
  HideControl(nibField);
  SetControlID(field, &id);
  return field;
}

// Fills one code field of the prompt: the pane field's text when it has one, else the stored
// default code; masked fields are replaced by a password field first. Returns whether the field
// counts as prefilled: the pane field gave a text (or could not be read) and the field now
// holds text. A field left empty never counts, so OK is never enabled over it.
bool prepareCodeField(AccountingContext* ctx, SInt32 number, ControlRef paneField, const char* storedCode,
                      bool masked, SInt32 hiddenID) {
  WindowRef window = ctx->promptWindow;
  ControlRef field = FindAccountingControl(window, number);
  bool prefilled = false;
  CFRef<CFStringRef> content;
  if (paneField) {
    content = copyFieldText(paneField);
    if (!content) {
      prefilled = true;
    } else if (CFStringGetLength(content.get()) == 0) {
      content.reset();
    } else {
      prefilled = true;
    }
  }
  if (!content) content.reset(CFStringCreateWithCString(kCFAllocatorDefault, storedCode, kCFStringEncodingUTF8));
  if (!field) return false;

  ResType tag = kControlEditTextCFStringTag;
  if (masked) {
    if (ControlRef replacement = replaceByPasswordField(window, field, hiddenID)) {
      field = replacement;
      tag = kControlEditTextPasswordCFStringTag;
    }
  }
  if (content) {
    CFStringRef s = content.get();
    SetControlData(field, kControlEntireControl, tag, sizeof s, &s);
  }
  return prefilled && fieldTextLength(field) > 0;
}

// The dialog offers the Enter at Device choice: its radio buttons were found while it was built.
bool offersEnterAtDevice(const AccountingContext* ctx) { return ctx->enterAtDeviceButton && ctx->enterNowButton; }

// Enter at Device is chosen: on in a dialog that offers it. A value of enterAtDevice left on from
// the ticket in a dialog without the choice is not honoured there: the user types the codes.
bool enterAtDeviceChosen(const AccountingContext* ctx) {
  return ctx->auxiliaryInterface == 1 && ctx->enterAtDevice != 0 && offersEnterAtDevice(ctx);
}

bool accountIDNeeded(const AccountingContext* ctx) {
  const SInt32 mode = ctx->accountingMode;
  return mode == 3 || mode == 9 || (mode == 2 && (ctx->accountType == 2 || ctx->accountType == 3));
}

// Reads a prompt field into a job code buffer, at most limit bytes, ending on a character
// boundary. A field that is missing or cannot be read gives an empty code.
void readJobCode(WindowRef window, SInt32 number, bool masked, size_t limit, char (&code)[kAccountingTextBufferSize]) {
  char bytes[kAccountingTextBufferSize] = {};
  Size got = 0;
  ControlRef field = FindAccountingControl(window, number);
  // A password field in place answers under 'pass'; a field that could not be replaced (or
  // was never masked) under 'text'.
  ResType tag = kControlEditTextTextTag;
  Size size = 0;
  if (masked && field && GetControlDataSize(field, kControlEntireControl, kControlEditTextPasswordTag, &size) == noErr)
    tag = kControlEditTextPasswordTag;
  if (!field || GetControlData(field, kControlEntireControl, tag, sizeof bytes, bytes, &got) != noErr) got = 0;
  size_t available = got < 0 ? 0 : static_cast<size_t>(got);
  if (available > sizeof bytes) available = sizeof bytes;
  if (limit > kAccountingTextBufferSize - 1) limit = kAccountingTextBufferSize - 1;
  size_t n = CharacterBoundaryPrefix(bytes, available, limit);
  std::memcpy(code, bytes, n);
  code[n] = '\0';
  // The rest of the field's text, past the limit, is wiped with the copy.
  PlatformBase::WipeBytes(bytes, sizeof bytes);
}

// A default code is missing: the "Alert" window with the message, until its button ends it.
// The result is 0 whether or not the window could be made, so the print stops.
OSStatus showBadDefaultCodesAlert(AccountingContext* ctx) {
  PromptResources res(ctx);
  if (makePromptWindow(res, CFSTR("Alert")) != noErr || !ctx->promptWindow) return noErr;
  WindowRef window = ctx->promptWindow;
  ctx->errorIcon = FindAccountingControl(window, kPromptErrorIconID);
  ctx->alertMessageText = FindAccountingControl(window, kPromptAlertMessageID);
  // The error icon is painted by the pane's draw handler; the installation goes with the window.
  if (ctx->errorIcon) {
    ensureAccountingImageManager(ctx);
    static const EventTypeSpec kDraw[] = {{kEventClassControl, kEventControlDraw}};
    InstallEventHandler(GetControlEventTarget(ctx->errorIcon), AccountingDrawEventHandler, 1, kDraw, ctx, nullptr);
  }
  if (ctx->alertMessageText) SetLocalizedStaticText(ctx->pluginBundle, CFSTR("Bad Default Codes Message"), ctx->alertMessageText);
  ShowWindow(window);
  // The window's one button (603, also its default and cancel button) ends the loop as
  // cancelled. A loop that ends in an error (input ran dry, the window went away) counts as
  // cancelled too. The window is disposed of on every way out, not only after a cancel.
  if (RunAppModalLoopForWindow(window) != noErr) ctx->promptCancelled = true;
  return noErr;
}

OSStatus checkDefaultCodes(AccountingContext* ctx) {
  bool complete = defaultCodePresent(ctx->defaultUserIDField, ctx->defaultUserID);
  const bool accountNeeded = ctx->accountType != 1;
  if (accountNeeded && !defaultCodePresent(ctx->defaultAccountIDField, ctx->defaultAccountID)) complete = false;
  if (!complete) return showBadDefaultCodesAlert(ctx);
  std::memcpy(ctx->jobUserID, ctx->defaultUserID, sizeof ctx->jobUserID);
  if (accountNeeded) std::memcpy(ctx->jobAccountID, ctx->defaultAccountID, sizeof ctx->jobAccountID);
  return eventNotHandledErr;
}

// The stop alert after a cancelled prompt; its outcome changes nothing.
void showCancelAlert(AccountingContext* ctx) {
  CFRef<CFStringRef> message(
      CFBundleCopyLocalizedString(ctx->pluginBundle, CFSTR("Cancel Alert"), CFSTR("STRING NOT FOUND"), nullptr));
  DialogRef alert = nullptr;
  if (CreateStandardAlert(kAlertStopAlert, message ? message.get() : CFSTR("STRING NOT FOUND"), nullptr, nullptr,
                          &alert) != noErr)
    return;
  DialogItemIndex item = 0;
  RunStandardAlert(alert, nullptr, &item);
}

OSStatus runPromptDialog(AccountingContext* ctx) {
  PromptResources res(ctx);
  OSStatus status = makePromptWindow(res, accountingPromptWindowName(ctx));
  if (status != noErr) return status;
  WindowRef window = ctx->promptWindow;
  CFBundleRef bundle = ctx->pluginBundle;

  // Masked fields only while codes are asked for: at every job, or by a prompt mode.
  const bool masking = ctx->promptForEveryJob != 0 || ctx->promptMode != 0;
  const bool maskUser = ctx->maskUserID != 0 && masking;
  const bool maskAccount = ctx->maskAccountID != 0 && masking;

  labelText(bundle, window, kPromptUserIDLabelID, CFSTR("User ID"));
  const bool userPrefilled =
      prepareCodeField(ctx, kPromptUserIDFieldID, ctx->defaultUserIDField, ctx->defaultUserID, maskUser, kMaskedUserIDFieldID);
  labelText(bundle, window, kPromptAccountIDLabelID, CFSTR("Account ID"));
  const bool accountPrefilled = prepareCodeField(ctx, kPromptAccountIDFieldID, ctx->defaultAccountIDField,
                                                 ctx->defaultAccountID, maskAccount, kMaskedAccountIDFieldID);

  if (ctx->accountingMode == 2) {
    labelText(bundle, window, kPromptAccountTypeLabelID, CFSTR("Account Type:"));
    if (ControlRef popup = FindAccountingControl(window, kPromptAccountTypePopupID)) {
      PopulatePopupButtonFromMap(bundle, popup, AccountingTypeMap, kNoJobContext, 0);
      SetPopupButtonToTicketValue(popup, ctx->accountType);
    }
    if (ctx->auxiliaryInterface == 1) {
      ctx->enterAtDeviceButton = FindAccountingControl(window, kPromptEnterAtDeviceID);
      labelTitle(bundle, ctx->enterAtDeviceButton, CFSTR("Enter at Device"));
      ctx->auxInfoNote = FindAccountingControl(window, kPromptAuxInfoNoteID);
      if (ctx->auxInfoNote) {
        SetLocalizedStaticText(bundle, CFSTR("Aux Info Note"), ctx->auxInfoNote);
        SetControlBestRect(ctx->auxInfoNote, kLabelFit, nullptr, nullptr);
      }
      ctx->enterNowButton = FindAccountingControl(window, kPromptEnterNowID);
      labelTitle(bundle, ctx->enterNowButton, CFSTR("Enter Now"));
      setAccountingPromptControls(ctx);
    }
  }

  SetLocalizedWindowTitle(bundle, CFSTR("Accounting"), window);

  // One horizontal offset along the button row: OK keeps its right edge, Cancel moves by OK's
  // growth so that the gap between them stays.
  SInt32 offset = 0;
  ControlRef okButton = FindAccountingControl(window, kPromptOKButtonID);
  if (okButton) {
    SetLocalizedControlTitle(bundle, CFSTR("OK Command"), okButton);
    SetControlBestRect(okButton, kButtonFit, &offset, nullptr);
  }
  offset = -offset;
  if (ControlRef cancel = FindAccountingControl(window, kPromptCancelButtonID)) {
    SetLocalizedControlTitle(bundle, CFSTR("Cancel Command"), cancel);
    SetControlBestRect(cancel, kButtonFit, &offset, nullptr);
  }
  if (ControlRef other = FindAccountingControl(window, kPromptCancelledOKID)) {
    SetLocalizedControlTitle(bundle, CFSTR("OK Command"), other);
    SetControlBestRect(other, kButtonFit, &offset, nullptr);
  }

  // In mode 2 the Account ID row starts disabled while the account type does not need it; an
  // account type of 2 or 3 already chosen keeps it enabled, or OK could never be pressed.
  if (ctx->accountingMode == 2 && !accountIDNeeded(ctx)) {
    setEnabled(FindAccountingControl(window, kPromptAccountIDFieldID), false);
    setEnabled(FindAccountingControl(window, kPromptAccountIDLabelID), false);
  }
  // Unless Enter at Device is chosen, the codes are typed: the focus goes to the User ID and OK
  // waits for them (also in the "FDI" window, which offers no Enter at Device).
  if (!enterAtDeviceChosen(ctx)) {
    if (ControlRef userField = FindAccountingControl(window, kPromptUserIDFieldID))
      SetKeyboardFocus(window, userField, kControlFocusNextPart);
    setEnabled(okButton, false);
  }
  if (userPrefilled && accountPrefilled) setEnabled(okButton, true);

  res.keyFilter = NewControlKeyFilterUPP(accountKeyFilter);
  for (SInt32 number : {kPromptUserIDFieldID, kPromptAccountIDFieldID}) {
    if (ControlRef field = FindAccountingControl(window, number))
      SetControlData(field, kControlEntireControl, kControlEditTextKeyFilterTag, sizeof res.keyFilter, &res.keyFilter);
  }

  ShowWindow(window);
  status = RunAppModalLoopForWindow(window);
  // The loop ends in an error when the input ran dry; a window that went away meanwhile ends it
  // too. Either counts as cancelled: no codes are read and the print stops. The Cancel Alert is
  // not shown then, as nobody pressed Cancel.
  if (status != noErr || !IsValidWindowPtr(window)) {
    if (!IsValidWindowPtr(window)) ctx->promptWindow = nullptr;
    ctx->promptCancelled = true;
    return status != noErr ? status : static_cast<OSStatus>(kAccountingPromptCancelled);
  }

  if (!ctx->promptCancelled) {
    if (enterAtDeviceChosen(ctx)) {
      ctx->accountingMode = 1;
    } else {
      const size_t limit = accountingJobCodeLimit(ctx);
      readJobCode(window, kPromptUserIDFieldID, maskUser, limit, ctx->jobUserID);
      readJobCode(window, kPromptAccountIDFieldID, maskAccount, limit, ctx->jobAccountID);
      // The user typed this job's codes: an Enter at Device left on from the ticket, in a dialog
      // that did not offer it, no longer holds, or the ticket would carry the default codes
      // instead of the typed ones.
      ctx->enterAtDevice = 0;
    }
    return eventNotHandledErr;
  }

  // Cancel (or 603): the dialog goes away first, then the stop alert.
  res.release();
  showCancelAlert(ctx);
  return status;
}

}  // namespace

size_t accountingJobCodeLimit(const AccountingContext* ctx) {
  if (!ctx) return 0;
  switch (ctx->accountingMode) {
    case 2: return 12;
    case 3:
    case 9: return 64;
    default: return kAccountingTextBufferSize - 1;
  }
}

CFStringRef accountingPromptWindowName(const AccountingContext* ctx) {
  const bool aux = ctx && ctx->auxiliaryInterface == 1;
  const bool tallimar = ctx && ctx->accountingMode == 2;
  if (aux) return tallimar ? CFSTR("FDI Tallimar") : CFSTR("FDI");
  return tallimar ? CFSTR("Tallimar") : CFSTR("Accounting");
}

OSStatus RunModalAccountingDialog(AccountingContext* ctx) {
  if (!ctx) return paramErr;
  if (ctx->promptForEveryJob == 0 && ctx->auxiliaryInterface != 1) return checkDefaultCodes(ctx);
  return runPromptDialog(ctx);
}

void setAccountingPromptControls(AccountingContext* ctx) {
  if (!ctx || !ctx->promptWindow) return;
  WindowRef window = ctx->promptWindow;
  const bool atDevice = enterAtDeviceChosen(ctx);
  if (ctx->accountingMode == 2) {
    if (atDevice) {
      setValue(ctx->enterAtDeviceButton, 1);
      setValue(ctx->enterNowButton, 0);
      setEnabled(ctx->auxInfoNote, true);
      for (SInt32 number = kPromptUserIDLabelID; number <= kPromptAccountTypePopupID; ++number)
        setEnabled(FindAccountingControl(window, number), false);
    } else {
      setValue(ctx->enterAtDeviceButton, 0);
      setValue(ctx->enterNowButton, 1);
      setEnabled(ctx->auxInfoNote, false);
      setEnabled(FindAccountingControl(window, kPromptUserIDLabelID), true);
      setEnabled(FindAccountingControl(window, kPromptUserIDFieldID), true);
      const bool accountRow = ctx->accountType != 1;
      setEnabled(FindAccountingControl(window, kPromptAccountIDLabelID), accountRow);
      setEnabled(FindAccountingControl(window, kPromptAccountIDFieldID), accountRow);
      setEnabled(FindAccountingControl(window, kPromptAccountTypeLabelID), true);
      setEnabled(FindAccountingControl(window, kPromptAccountTypePopupID), true);
    }
  }
  bool okEnabled = atDevice;
  if (!okEnabled) {
    okEnabled = fieldTextLength(FindAccountingControl(window, kPromptUserIDFieldID)) > 0 &&
                (!accountIDNeeded(ctx) || fieldTextLength(FindAccountingControl(window, kPromptAccountIDFieldID)) > 0);
  }
  setEnabled(FindAccountingControl(window, kPromptOKButtonID), okEnabled);
}

OSStatus AccountingDialogEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  auto* ctx = static_cast<AccountingContext*>(userData);
  if (!ctx || !event) return eventNotHandledErr;
  const UInt32 eventClass = GetEventClass(event);
  const UInt32 kind = GetEventKind(event);

  if (eventClass == kEventClassCommand && kind == kEventCommandProcess) {
    HICommand command{};
    if (GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command, nullptr, &command) ==
            noErr &&
        command.commandID == kHelpCommand)
      return DisplayHelp(ctx->helpBundle, CFSTR("Mac_topics/M_accounting_dialog.htm"), nullptr);
    return eventNotHandledErr;
  }
  if (eventClass == kEventClassKeyboard && kind == kEventRawKeyUp) {
    setAccountingPromptControls(ctx);
    return eventNotHandledErr;
  }
  if (eventClass != kEventClassControl || kind != kEventControlHit) return eventNotHandledErr;

  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control);
  SInt32 number = 0;
  if (!GetAccountingControlNumber(control, number)) return eventNotHandledErr;
  switch (number) {
    case kPromptOKButtonID:
      ctx->promptCancelled = false;
      if (ctx->promptWindow) QuitAppModalLoopForWindow(ctx->promptWindow);
      return eventNotHandledErr;
    case kPromptCancelButtonID:
      ctx->promptCancelled = true;
      if (ctx->promptWindow) QuitAppModalLoopForWindow(ctx->promptWindow);
      return eventNotHandledErr;
    case kPromptCancelledOKID:
      ctx->promptCancelled = true;
      if (ctx->promptWindow) QuitAppModalLoopForWindow(ctx->promptWindow);
      return noErr;
    case kPromptAccountTypePopupID:
      // A popup without a chosen item answers 0, which is no account type: keep the old one.
      if (SInt32 value = GetPopupButtonTicketValue(control)) ctx->accountType = value;
      setAccountingPromptControls(ctx);
      return eventNotHandledErr;
    case kPromptEnterAtDeviceID:
      ctx->enterAtDevice = 1;
      setAccountingPromptControls(ctx);
      return eventNotHandledErr;
    case kPromptEnterNowID:
      ctx->enterAtDevice = 0;
      setAccountingPromptControls(ctx);
      return eventNotHandledErr;
    default:
      return eventNotHandledErr;
  }
}
