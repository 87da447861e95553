// Fuzzes the atomic writer's reading of folder entries: the bytes name a file in a folder of the
// fuzzer's own, and the removal of left-over temporary files runs over that folder. Whatever the
// name, nothing crashes, and a file that no gone writer can have named stays.
#include <PlatformBase/AtomicFile.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string gFolder;

bool setUp() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pde-temp-names-fuzz-XXXXXX").string();
  char* folder = ::mkdtemp(pattern.data());
  if (!folder) return false;
  gFolder = folder;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  if (!ready) std::abort();
  std::string name(reinterpret_cast<const char*>(data), size);
  // Only what a folder entry can be named.
  if (name.empty() || name.size() > 255 || name == "." || name == ".." || name.find_first_of(std::string("/\0", 2)) != std::string::npos)
    return 0;
  std::string path = gFolder + "/" + name;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  ::close(fd);
  PlatformBase::RemoveOrphanedTemporaryFiles(gFolder);
  // Only a name that starts with a dot and carries the writer's marker may have gone.
  if (::access(path.c_str(), F_OK) != 0 && (name[0] != '.' || name.find(".tmp-") == std::string::npos)) std::abort();
  ::unlink(path.c_str());
  return 0;
}
