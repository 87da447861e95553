// The accounting prompt. Not built yet: every Print goes on without a check or a prompt.
#include <Accounting/AccountingPrompt.h>

OSStatus RunModalAccountingDialog(AccountingContext*) { return eventNotHandledErr; }
