// The named temporary files of the atomic writer (AtomicFile.h): names that say which process of
// which boot made them, and the removal of those whose process is gone.
#pragma once

#include <string>
#include <string_view>

namespace PlatformBase {

// The path of a temporary file for a new file named name in folder, unique in this process by
// n: ".<name>.tmp-<boot>-<pid>-<start>-<n>" (boot: the boot's identifier in 32 hex digits;
// start: when the process started, in clock ticks after boot). The target's name is cut,
// between characters, so that the whole fits a folder entry.
std::string TemporaryFilePath(const std::string& folder, std::string_view name, unsigned n);

// Removes the regular files in folder that carry such names and whose process is surely gone:
// it no longer runs, its pid belongs to a process that started later, or it ran in an earlier
// boot. Best effort: what cannot be told or removed stays.
void RemoveOrphanedTemporaryFiles(const std::string& folder) noexcept;

}  // namespace PlatformBase
