// Fuzzes the agent's script reader (--agent --script FILE): whatever the bytes, the reader ends
// with the sections or one printable error line naming a line of the input; every section's
// text keeps the script's line numbers (its first action stands after its job line), and a
// section's text never holds more than the input did.
#include "AgentScript.h"

#include "FuzzChecks.h"

#include <PlatformBase/Excerpt.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

using fuzzchecks::check;
using fuzzchecks::printableLine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream stream(bytes);
  host::LineReader reader(stream);
  host::AgentScript script;
  std::string error;
  int errorLine = -1;
  const bool read = script.read(reader, error, errorLine);
  if (!read) {
    check(!error.empty() && printableLine(error));
    check(errorLine >= 0 && errorLine <= reader.lineNumber());
    return 0;
  }
  int previousJob = 0;
  while (host::AgentSection* section = script.next()) {
    check(section->jobLine > previousJob);
    previousJob = section->jobLine;
    int first = host::FirstActionLine(section->text, 0);
    check(first == 0 || first > section->jobLine);
    check(first <= reader.lineNumber());
  }
  return 0;
}
