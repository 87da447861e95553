// Temporary file names of the atomic writer, and the removal of those a killed writer left.
#include "AtomicFileTemps.h"

#include <PlatformBase/AtomicFile.h>

#include <PlatformBase/FileRead.h>
#include <PlatformBase/Paths.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformBase {

namespace {

constexpr size_t kNameMax = 255;  // bytes of a folder entry's name
constexpr size_t kBootIdDigits = 32;
constexpr std::string_view kMarker = ".tmp-";
// /proc/PID/stat and boot_id are a few hundred bytes.
constexpr size_t kProcFileMaxBytes = 4096;

bool isDigits(std::string_view text) {
  if (text.empty() || text.size() > 20) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// This boot's identifier as 32 lowercase hex digits, or an empty string where the system does
// not say.
const std::string& bootId() {
  static const std::string id = [] {
    std::string text, digits;
    if (ReadRegularFile("/proc/sys/kernel/random/boot_id", kProcFileMaxBytes, text) != 0) return std::string();
    for (char c : text) {
      if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) digits += c;
      else if (c >= 'A' && c <= 'F') digits += static_cast<char>(c - 'A' + 'a');
    }
    return digits.size() == kBootIdDigits ? digits : std::string();
  }();
  return id;
}

// When the process pid started, in clock ticks after boot (field 22 of /proc/PID/stat), or an
// empty string when the system does not say (no such process, no /proc, a hidden process).
std::string startTime(pid_t pid) {
  std::string stat;
  if (ReadRegularFile("/proc/" + std::to_string(pid) + "/stat", kProcFileMaxBytes, stat) != 0) return std::string();
  // The command name in field 2 may hold spaces and parentheses; the fields after it do not.
  size_t at = stat.rfind(')');
  if (at == std::string::npos) return std::string();
  at += 2;
  for (int field = 3; field < 22; ++field) {
    at = stat.find(' ', at);
    if (at == std::string::npos) return std::string();
    ++at;
  }
  std::string value = stat.substr(at, stat.find(' ', at) - at);
  return isDigits(value) ? value : std::string();
}

// The writer that a temporary name names.
struct Writer {
  std::string boot;
  pid_t pid = 0;
  std::string start;
};

// True when name is a temporary name of the writer (".<name>.tmp-<boot>-<pid>-<start>-<n>").
bool parseTemporaryName(std::string_view name, Writer& writer) {
  if (name.size() < 2 || name[0] != '.') return false;
  size_t marker = name.rfind(kMarker);
  if (marker == std::string_view::npos || marker == 0) return false;
  std::string_view fields[4];
  std::string_view rest = name.substr(marker + kMarker.size());
  for (int i = 0; i < 4; ++i) {
    size_t dash = i < 3 ? rest.find('-') : rest.size();
    if (dash == std::string_view::npos) return false;
    fields[i] = rest.substr(0, dash);
    rest.remove_prefix(i < 3 ? dash + 1 : dash);
  }
  if (fields[0].size() != kBootIdDigits) return false;
  for (char c : fields[0])
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  if (!isDigits(fields[1]) || !isDigits(fields[2]) || !isDigits(fields[3])) return false;
  if (fields[1].size() > 10) return false;
  unsigned long long pid = 0;
  for (char c : fields[1]) pid = pid * 10 + static_cast<unsigned>(c - '0');
  if (pid == 0 || pid > INT_MAX) return false;
  writer.boot = std::string(fields[0]);
  writer.pid = static_cast<pid_t>(pid);
  writer.start = std::string(fields[2]);
  return true;
}

// True when the writer surely no longer runs. A start time of 0 is a writer that could not
// read its own; it is taken for gone only when its pid is free.
bool isGone(const Writer& writer) {
  const std::string& boot = bootId();
  if (!boot.empty() && writer.boot != boot) return true;
  if (::kill(writer.pid, 0) != 0 && errno == ESRCH) return true;
  if (writer.start == "0") return false;
  std::string start = startTime(writer.pid);
  return !start.empty() && start != writer.start;
}

}  // namespace

std::string TemporaryFilePath(const std::string& folder, std::string_view name, unsigned n) {
  const std::string& boot = bootId();
  std::string start = startTime(::getpid());
  std::string suffix = std::string(kMarker) + (boot.empty() ? std::string(kBootIdDigits, '0') : boot) + "-" +
                       std::to_string(::getpid()) + "-" + (start.empty() ? "0" : start) + "-" + std::to_string(n);
  size_t keep = std::min(name.size(), kNameMax - 1 - suffix.size());
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return PathJoin(folder, "." + std::string(name.substr(0, keep)) + suffix);
}

void RemoveOrphanedTemporaryFiles(const std::string& folder) noexcept {
  try {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return;
    std::vector<std::string> orphans;
    while (struct dirent* entry = ::readdir(dir.get())) {
      Writer writer;
      if (parseTemporaryName(entry->d_name, writer) && isGone(writer)) orphans.push_back(entry->d_name);
    }
    // Regular files only: a folder or a link of such a name is not the writer's.
    for (const std::string& name : orphans) {
      struct stat info;
      if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
    }
  } catch (...) {
    // Out of memory: the files stay for a later writer.
  }
}

}  // namespace PlatformBase
