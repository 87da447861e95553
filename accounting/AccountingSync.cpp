// Sync between the ticket and the record.
#include <Accounting/AccountingSync.h>

#include <Plugin/AccountingContext.h>
#include <Support/PDEHooks.h>

// Checks the arguments and finds the session's print-settings ticket; the keys do not move yet.
OSStatus Sync(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection) noexcept {
  SarviPDESync(context, printSession, syncDirection);
  if (!context || !printSession) return kPMInvalidPrintSession;
  CFTypeRef ticketData = nullptr;
  if (OSStatus status = PMSessionGetDataFromSession(printSession, kPMPrintSettingsTicketKey, &ticketData)) return status;
  return noErr;
}
