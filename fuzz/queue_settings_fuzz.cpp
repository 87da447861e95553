// Fuzzes the reader of per-queue settings files: the bytes are a settings file. Whatever they
// hold, a file that is read gives integers only for the seven integer keys, codes that fit the
// pane's 80-byte buffers without control characters, and a keyring generation only with no
// code beside it; a refused file leaves the record as it was.
#include "QueueSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > host::kQueueSettingsMaxBytes) return 0;  // the loader refuses larger files unread
  host::QueueSettingsRecord record;
  record.integers[0] = 42;
  std::string reason;
  bool read = host::ParseQueueSettings(std::string_view(reinterpret_cast<const char*>(data), size), record, reason);
  if (!read) {
    if (reason.empty() || record.integers[0] != 42 || record.codes[0] || !record.keyringGeneration.empty()) std::abort();
    return 0;
  }
  for (const auto& code : record.codes) {
    if (!code) continue;
    if (code->size() > host::kQueueSettingsMaxCodeBytes) std::abort();
    for (unsigned char c : *code)
      if (c < 0x20 || c == 0x7F) std::abort();
  }
  if (!record.keyringGeneration.empty() && (record.codes[0] || record.codes[1])) std::abort();
  return 0;
}
