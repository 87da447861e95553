// The job's accounting codes as the ticket holds them, and the plan of which go to the printer.
#include "CupsPrinter.h"

#include <Accounting/AccountingTicketKeys.h>

#include <algorithm>
#include <cstring>

#include <strings.h>

namespace host {

namespace {

// Reads the text item into buffer (of size bytes) when an IPP name can carry it: null then, or
// when the ticket holds no text under the key (the buffer is left empty). Otherwise the buffer
// is cleared and the answer says what is wrong with the text.
const char* codeRefusal(PMTicketRef ticket, CFStringRef key, char* buffer, size_t size) {
  explicit_bzero(buffer, size);
  CFTypeRef item = nullptr;
  if (PMTicketGetItem(ticket, kPMTopLevel, kPMTopItem, key, &item) != noErr || !item ||
      CFGetTypeID(item) != CFStringGetTypeID())
    return nullptr;
  // Looked at in the string itself, so that a NUL, which would end the C text early, is seen.
  auto text = static_cast<CFStringRef>(item);
  for (CFIndex i = 0, length = CFStringGetLength(text); i < length; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(text, i);
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029)
      return "it holds a control character (a tab, a line break or the like), which an IPP name cannot carry";
  }
  OSStatus status = PMTicketGetCString(ticket, kPMTopLevel, kPMTopItem, key, static_cast<UInt32>(size),
                                       kCFStringEncodingUTF8, buffer);
  if (status == noErr) return nullptr;
  explicit_bzero(buffer, size);
  if (status == kPMBufferTooSmall) return "it is longer than 79 bytes";
  return "it is not text that can be written in UTF-8";
}

}  // namespace

AccountingCodes::~AccountingCodes() {
  explicit_bzero(userID, sizeof userID);
  explicit_bzero(accountID, sizeof accountID);
}

void ReadAccountingCodes(PMTicketRef ticket, AccountingCodes& codes) {
  codes.on = false;
  codes.accountType = 1;
  codes.userIDRefused = codes.accountIDRefused = nullptr;
  explicit_bzero(codes.userID, sizeof codes.userID);
  explicit_bzero(codes.accountID, sizeof codes.accountID);
  if (!ticket) return;
  // Absent keys read as the pane reads them.
  SInt32 mode = 1, prompt = 1, auxiliary = 0, atDevice = 0;
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyOn), &mode);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyPrm), &prompt);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyFDI), &auxiliary);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyEAD), &atDevice);
  PMTicketGetSInt32(ticket, kPMTopLevel, kPMTopItem, CFSTR(kAccountingKeyAT), &codes.accountType);
  // The pane's Sync writes the job's codes for the accounting systems 2, 3 and 9: the codes taken
  // at the prompt when it prompts at every job or an auxiliary device takes codes typed now, else
  // the default codes, which its check on Print made the job's. The one exception is default
  // codes written while the auxiliary device has the codes entered at it: those are not the
  // job's, and none goes with it. Enter at Device without the auxiliary device means nothing.
  const bool accounting = mode == 2 || mode == 3 || mode == 9;
  const bool enteredAtDevice = prompt == 0 && auxiliary != 0 && atDevice != 0;
  codes.on = accounting && !enteredAtDevice;
  if (!codes.on) return;
  struct Code {
    CFStringRef key;
    char* buffer;
    const char** refused;
  };
  const Code list[] = {{CFSTR(kAccountingKeyUID), codes.userID, &codes.userIDRefused},
                       {CFSTR(kAccountingKeyAID), codes.accountID, &codes.accountIDRefused}};
  for (const Code& code : list) *code.refused = codeRefusal(ticket, code.key, code.buffer, sizeof codes.userID);
}

const char* AccountTypeKeyword(SInt32 accountType) {
  switch (accountType) {
    case 2:
      return "general";
    case 3:
      return "group";
    default:
      return nullptr;
  }
}

AccountingPlan PlanAccounting(const AccountingCodes& codes, const PrinterAccounting& printer, const std::string& queue) {
  AccountingPlan plan;
  const std::string who = "printer " + queue;
  if (!codes.on) {
    // A printer that needs accounting gets a job without it only with a word to the user.
    for (const char* attribute : {"job-account-id", "job-accounting-user-id", "job-account-type"}) {
      if (std::find(printer.mandatory.begin(), printer.mandatory.end(), attribute) != printer.mandatory.end())
        plan.warnings.push_back(who + " requires " + attribute + " but accounting is off for this job");
    }
    return plan;
  }
  struct Code {
    const char* value;
    const char* refused;
    bool taken;
    const char* attribute;
    const char* name;
    bool* send;
  };
  const Code list[] = {
      {codes.userID, codes.userIDRefused, printer.takesUserID, "job-accounting-user-id", "User ID", &plan.sendUserID},
      {codes.accountID, codes.accountIDRefused, printer.takesAccountID, "job-account-id", "Account ID", &plan.sendAccountID}};
  for (const Code& code : list) {
    if (!*code.value && !code.refused) continue;  // nothing to send, nothing to warn about
    if (!code.taken) {
      plan.warnings.push_back(who + " does not take " + code.attribute + ": the " + code.name + " is not sent");
    } else if (code.refused) {
      // The printer would take the code, but not as it is: the job does not go without it.
      plan.refusal += std::string(plan.refusal.empty() ? "" : " ") + "The " + code.name + " cannot be sent to " + who +
                      ": " + code.refused + ".";
    } else {
      *code.send = true;
    }
  }
  if (const char* type = AccountTypeKeyword(codes.accountType)) {
    bool listed = std::find(printer.accountTypes.begin(), printer.accountTypes.end(), type) != printer.accountTypes.end();
    if (!printer.listsAccountTypes || listed)
      plan.accountType = type;
    else
      plan.warnings.push_back(who + " does not take job-account-type " + type + ": the account type is not sent");
  }
  return plan;
}

std::string HideCodes(std::string text, const AccountingCodes& codes) {
  // Every byte that some occurrence of either code covers, found in the message as it came:
  // replacing one code before looking for the other would cut the other's occurrences apart
  // (User ID "AB" inside Account ID "AB42" would leave "42" showing).
  std::vector<bool> covered(text.size(), false);
  for (const char* code : {codes.userID, codes.accountID}) {
    const size_t length = std::strlen(code);
    if (length == 0) continue;
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1))
      std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(at), length, true);
  }
  // Each run of covered bytes becomes one mark, so overlapping or touching codes show neither
  // their parts nor how many there were.
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (!covered[i]) {
      shown += text[i++];
      continue;
    }
    shown += "(hidden)";
    while (i < text.size() && covered[i]) ++i;
  }
  explicit_bzero(text.data(), text.size());
  return shown;
}

std::string AccountingRefusal(PMTicketRef ticket, const PrinterAccounting& printer, const std::string& queue) {
  AccountingCodes codes;
  ReadAccountingCodes(ticket, codes);
  return PlanAccounting(codes, printer, queue).refusal;
}

}  // namespace host
