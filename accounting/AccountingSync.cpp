// Sync between the ticket and the record.
#include <Accounting/AccountingSync.h>

#include <Accounting/AccountingControls.h>
#include <Accounting/AccountingEvents.h>
#include <Accounting/AccountingText.h>
#include <Accounting/AccountingTicketKeys.h>
#include <PlatformBase/Wipe.h>
#include <Plugin/AccountingContext.h>
#include <Support/PDEHooks.h>
#include <Support/SettingMaps.h>
#include <Support/TicketAccess.h>

#include <new>

namespace {

// A control of the pane, looked up in the host's window now; null before the pane exists.
ControlRef paneControl(const AccountingContext* ctx, SInt32 number) {
  return FindAccountingControl(ctx->hostWindow, number);
}

// The integer under key, or fallback when the ticket has none.
SInt32 readInteger(PMTicketRef ticket, CFStringRef key, SInt32 fallback) {
  SInt32 value = 0;
  if (PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopLevel, key, &value) != noErr) return fallback;
  return value;
}

// The text under key into an 80-byte buffer. PMTicketGetCString leaves the buffer empty on every
// failure (absent key, a text longer than 79 bytes), so a too long text is read whole and cut on
// a character boundary instead of being lost.
void readText(PMTicketRef ticket, CFStringRef key, char (&buffer)[kAccountingTextBufferSize]) {
  CFTypeRef item = nullptr;
  if (PMTicketGetItem(ticket, kPMTopLevel, kPMTopLevel, key, &item) == noErr && item &&
      CFGetTypeID(item) == CFStringGetTypeID()) {
    CFStringRef text = static_cast<CFStringRef>(item);
    CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    if (size > 0) {
      // The text is a code: the whole copy is wiped before it goes.
      char* whole = new (std::nothrow) char[static_cast<size_t>(size)];
      const bool read = whole && CFStringGetCString(text, whole, size, kCFStringEncodingUTF8);
      if (read) CopyCodeText(whole, buffer, sizeof buffer);
      PlatformBase::WipeBytes(whole, static_cast<size_t>(size));
      delete[] whole;
      if (read) return;
    }
  }
  buffer[0] = '\0';
}

// The accounting system of key On. The pane knows 1 (none), 2 (Tallimar), 3 (enabled) and 9
// (as 3); any other value, from another driver's ticket or a newer one, reads as no accounting,
// as a value that is not an integer does: the pane has no layout and the prompt no code limit
// for it, so it would show every control at once and a prompt that takes no key.
SInt32 readAccountingMode(PMTicketRef ticket) {
  const SInt32 mode = readInteger(ticket, CFSTR(kAccountingKeyOn), 1);
  switch (mode) {
    case 1:
    case 2:
    case 3:
    case 9:
      return mode;
    default:
      return 1;
  }
}

void syncFromTicket(AccountingContext* ctx, PMTicketRef ticket) {
  ctx->accountingMode = readAccountingMode(ticket);
  // A value no item carries (2 from another driver's ticket) leaves the popup's item as it is.
  SetPopupButtonToTicketValue(paneControl(ctx, kPaneAccountingPopupID), ctx->accountingMode);
  ctx->promptForEveryJob = readInteger(ticket, CFSTR(kAccountingKeyPrm), 1);
  ctx->maskUserID = readInteger(ticket, CFSTR(kAccountingKeyCU), 1);
  if (ControlRef box = paneControl(ctx, kPaneMaskUserIDID)) SetControl32BitValue(box, ctx->maskUserID);
  ctx->maskAccountID = readInteger(ticket, CFSTR(kAccountingKeyCA), 1);
  if (ControlRef box = paneControl(ctx, kPaneMaskAccountIDID)) SetControl32BitValue(box, ctx->maskAccountID);
  ctx->accountType = readInteger(ticket, CFSTR(kAccountingKeyAT), 1);
  SetPopupButtonToTicketValue(paneControl(ctx, kPaneAccountTypePopupID), ctx->accountType);
  if (ctx->promptForEveryJob == 0) {
    readText(ticket, CFSTR(kAccountingKeyUID), ctx->defaultUserID);
    readText(ticket, CFSTR(kAccountingKeyAID), ctx->defaultAccountID);
    WriteFieldText(ctx->defaultUserIDField, kControlEditTextPasswordTag, ctx->defaultUserID);
    WriteFieldText(ctx->defaultAccountIDField, kControlEditTextPasswordTag, ctx->defaultAccountID);
  }
  ctx->enterAtDevice = readInteger(ticket, CFSTR(kAccountingKeyEAD), 0);
  ctx->auxiliaryInterface = readInteger(ticket, CFSTR(kAccountingKeyFDI), 0);
  if (ctx->auxiliaryInterfaceCheckBox) SetControl32BitValue(ctx->auxiliaryInterfaceCheckBox, ctx->auxiliaryInterface);
  setControls(ctx);
}

// Every write is attempted. The first failure among the writes that count is what the caller
// hears of: the accounting choice and the two codes, since a ticket that kept an old choice or an
// old code would send the job out with it. The flags' writes do not count: a flag another client
// locked keeps its value, and the job still prints.
class TicketWriter {
 public:
  explicit TicketWriter(PMTicketRef ticket) : ticket_(ticket) {}
  void integer(CFStringRef key, SInt32 value) { note(PMTicketSetSInt32(ticket_, client(), key, value, false)); }
  void text(CFStringRef key, const char* value) { note(PMTicketSetCString(ticket_, client(), key, value, false)); }
  void flag(CFStringRef key, SInt32 value) { PMTicketSetSInt32(ticket_, client(), key, value, false); }
  OSStatus status() const { return status_; }

 private:
  static CFStringRef client() { return CFSTR(kAccountingTicketClient); }
  void note(OSStatus s) {
    if (status_ == noErr) status_ = s;
  }
  PMTicketRef ticket_;
  OSStatus status_ = noErr;
};

OSStatus syncToTicket(AccountingContext* ctx, PMTicketRef ticket) {
  TicketWriter writer(ticket);
  writer.integer(CFSTR(kAccountingKeyOn), ctx->accountingMode);
  const char* userID = ctx->jobUserID;
  const char* accountID = ctx->jobAccountID;
  const bool jobCodes = ctx->promptForEveryJob != 0 || (ctx->auxiliaryInterface != 0 && ctx->enterAtDevice == 0);
  if (!jobCodes) {
    // What is typed into the fields counts even before any hit copied it into the record.
    if (ctx->hostWindow) {
      ReadFieldText(paneControl(ctx, kPaneDefaultUserIDFieldID), ctx->defaultUserID);
      ReadFieldText(paneControl(ctx, kPaneDefaultAccountIDFieldID), ctx->defaultAccountID);
    }
    userID = ctx->defaultUserID;
    accountID = ctx->defaultAccountID;
  }
  writer.text(CFSTR(kAccountingKeyUID), userID);
  writer.text(CFSTR(kAccountingKeyAID), accountID);
  writer.flag(CFSTR(kAccountingKeyPrm), ctx->promptForEveryJob);
  writer.flag(CFSTR(kAccountingKeyCU), ctx->maskUserID);
  writer.flag(CFSTR(kAccountingKeyCA), ctx->maskAccountID);
  writer.flag(CFSTR(kAccountingKeyAT), ctx->accountType);
  writer.flag(CFSTR(kAccountingKeyEAD), ctx->enterAtDevice);
  writer.flag(CFSTR(kAccountingKeyFDI), ctx->auxiliaryInterface);
  return writer.status();
}

}  // namespace

OSStatus Sync(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection) noexcept {
  SarviPDESync(context, printSession, syncDirection);
  if (!context || !printSession) return kPMInvalidPrintSession;
  PMTicketRef ticket = nullptr;
  if (OSStatus status = GetTicketFromSession(printSession, kPMPrintSettingsTicketKey, &ticket)) return status;
  if (!ticket) return kPMInvalidTicket;
  AccountingContext* ctx = static_cast<AccountingContext*>(context);
  try {
    if (syncDirection == kSyncDirectionSetUserSettings) {
      syncFromTicket(ctx, ticket);
      return noErr;
    }
    if (syncDirection == kSyncDirectionSetTicket) return syncToTicket(ctx, ticket);
  } catch (...) {
    return memFullErr;
  }
  return noErr;
}
