// Checks a shared object before the dynamic linker maps it. The linker trusts the file's
// headers: a truncated or foreign file can make it read past the end of a mapping, which kills
// the process with SIGBUS instead of failing the load.
#pragma once

#include <string>

namespace PlatformBase {

// True when path is a regular file of at most limit bytes holding a whole ELF shared object for
// this machine: 64-bit, little-endian, ET_DYN, this build's machine type, the program header
// table and every loadable segment's file part inside the file, and the section header table
// (when there is one) inside it too. Otherwise false with a short reason in why.
bool CheckLoadableSharedObject(const std::string& path, size_t limit, std::string& why);

}  // namespace PlatformBase
