// The job options of a ticket: its PPD choices.
#include "CupsCommon.h"

#include "HostStrings.h"

namespace host {

namespace {

constexpr size_t kLongestOptionValue = 255;

// The limit counts bytes, not characters: 255 pass and 256 do not.
bool isPrintableValue(const std::string& value) {
  if (value.empty() || value.size() > kLongestOptionValue) return false;
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    // Only ASCII control characters are refused, so UTF-8 text such as "Grün" passes. Without the
    // cast, its bytes from 0x80 up would be negative where char is signed and count as control
    // characters.
    if (u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

struct OptionCollector {
  std::vector<std::pair<std::string, std::string>>* options;
};

void collectPPDChoice(const void* key, const void* value, void* context) {
  auto* collector = static_cast<OptionCollector*>(context);
  // The types are checked before the casts below, which would otherwise treat a number or an array
  // as a string. Such an entry is skipped and the others are still collected.
  if (!key || !value || CFGetTypeID(key) != CFStringGetTypeID() || CFGetTypeID(value) != CFStringGetTypeID()) return;
  std::string keyword = ToUTF8(static_cast<CFStringRef>(key));
  std::string choice = ToUTF8(static_cast<CFStringRef>(value));
  if (isPlainName(keyword) && isPrintableValue(choice)) collector->options->emplace_back(keyword, choice);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> JobOptionsFromTicket(PMTicketRef ticket) {
  std::vector<std::pair<std::string, std::string>> options;
  if (!ticket) return options;
  CFMutableDictionaryRef ppdDict = nullptr;
  // A ticket without PPD choices gives an empty list, just as a null ticket does.
  if (PMTicketGetPPDDict(ticket, kPMTopLevel, kPMTopItem, &ppdDict) == noErr && ppdDict) {
    OptionCollector collector{&options};
    CFDictionaryApplyFunction(ppdDict, collectPPDChoice, &collector);
  }
  return options;
}

}  // namespace host
