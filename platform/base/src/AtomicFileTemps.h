// The names of the atomic writer's named temporary files (AtomicFile.h), which say which process
// of which boot made them.
#pragma once

#include <string>
#include <string_view>

namespace PlatformBase {

// The path of a temporary file for a new file named name in folder, unique in this process by
// n: ".<name>.tmp-<boot>-<pid>-<start>-<n>" (boot: the boot's identifier in 32 hex digits;
// start: when the process started, in clock ticks after boot). The target's name is cut,
// between characters, so that the whole fits a folder entry.
std::string TemporaryFilePath(const std::string& folder, std::string_view name, unsigned n);

// Their removal, RemoveOrphanedTemporaryFiles, is declared in PlatformBase/AtomicFile.h.

}  // namespace PlatformBase
