// A stand-in of the settings store for the agent's tests: each queue's settings are a ticket file
// in the folder PDE_TEST_QUEUE_SETTINGS names; loading copies its nine accounting keys.
#include "QueueSettings.h"
#include "TicketFiles.h"

#include <Accounting/AccountingTicketKeys.h>
#include <PlatformBase/Wipe.h>

#include <cstdlib>
#include <filesystem>

namespace host {

// Each byte that is not a letter or digit becomes an underscore, so no slash or dot from a label
// reaches the path: "Office 2/A" gives "Office_2_A.plist". Reading the bytes as unsigned keeps
// those above 127 valid for isalnum.
std::string QueueSettingsFileName(const std::string& queueLabel) {
  std::string name;
  for (unsigned char c : queueLabel) name += std::isalnum(c) ? static_cast<char>(c) : '_';
  return name + ".plist";
}

// Loading and saving both take an empty result as failure, so an unset variable stops them before
// a path is built.
std::string QueueSettingsFolder(std::string& error) {
  const char* folder = std::getenv("PDE_TEST_QUEUE_SETTINGS");
  if (!folder) error = "PDE_TEST_QUEUE_SETTINGS is not set";
  return folder ? folder : "";
}

bool LoadQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error) {
  std::string folder = QueueSettingsFolder(error);
  if (folder.empty()) return false;
  std::string path = folder + "/" + QueueSettingsFileName(queueLabel);
  std::error_code ec;
  // A queue without a file is no error: the ticket stays as the caller passed it.
  if (!std::filesystem::exists(path, ec)) return true;
  CFRef<PMTicketRef> saved = ReadTicketFile(path, error);
  if (!saved) return false;
  CFStringRef client = CFSTR("com.pmvendor.printingmanager");
  for (CFStringRef key : {CFSTR(kAccountingKeyOn), CFSTR(kAccountingKeyPrm), CFSTR(kAccountingKeyCU),
                          CFSTR(kAccountingKeyCA), CFSTR(kAccountingKeyAT), CFSTR(kAccountingKeyEAD),
                          CFSTR(kAccountingKeyFDI)}) {
    SInt32 value = 0;
    // Values are read from the file's top level but set under the client's name. A key the file
    // lacks is skipped, leaving the ticket's own value.
    if (PMTicketGetSInt32(saved.get(), kPMTopLevel, kPMTopItem, key, &value) == noErr)
      PMTicketSetSInt32(ticket, client, key, value, false);
  }
  for (CFStringRef key : {CFSTR(kAccountingKeyUID), CFSTR(kAccountingKeyAID)}) {
    char code[80] = "";
    if (PMTicketGetCString(saved.get(), kPMTopLevel, kPMTopItem, key, sizeof code, kCFStringEncodingUTF8, code) == noErr)
      PMTicketSetCString(ticket, client, key, code, false);
    // Wiped on every pass, even after a failed read, so no code stays on the stack.
    PlatformBase::WipeBytes(code, sizeof code);
  }
  return true;
}

// Hands over the whole ticket, not just the nine keys loading copies, under the same file name.
bool SaveQueueSettings(const std::string& queueLabel, PMTicketRef ticket, std::string& error) {
  std::string folder = QueueSettingsFolder(error);
  if (folder.empty()) return false;
  return WriteTicketFile(ticket, folder + "/" + QueueSettingsFileName(queueLabel), error);
}

}  // namespace host
