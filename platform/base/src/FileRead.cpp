// Reading regular files within a size limit.
#include <PlatformBase/FileRead.h>

#include <algorithm>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformBase {

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int OpenRegularFile(const std::string& path, size_t limit, FileDescriptor& file, uint64_t& size) {
  file.reset();
  size = 0;
  if (path.empty() || path.find('\0') != std::string::npos) return -ENOENT;
  // Non-blocking, so that opening a FIFO without a writer (or a tty) returns at once; the
  // type check below then refuses it. For a regular file the flag changes nothing.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info;
  if (!fd) {
    // A socket cannot be opened at all (ENXIO); say what it is rather than "no such device".
    int error = errno;
    if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return kNotRegularFile;
    return -error;
  }
  if (::fstat(fd.get(), &info) != 0) return -errno;
  if (S_ISDIR(info.st_mode)) return -EISDIR;
  if (!S_ISREG(info.st_mode)) return kNotRegularFile;
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > limit) return -EFBIG;
  size = static_cast<uint64_t>(info.st_size);
  file = std::move(fd);
  return 0;
}

namespace {

// Reads to the end of the file into bytes, which holds the expected size already; a file that
// grows past the limit is refused, one that shrank gives what it has.
template <typename Bytes>
int readAll(const std::string& path, size_t limit, Bytes& bytes) {
  bytes.clear();
  FileDescriptor fd;
  uint64_t size = 0;
  int status = OpenRegularFile(path, limit, fd, size);
  if (status != 0) return status;
  try {
    // One byte more than the size, so that growth shows without a second buffer.
    size_t capacity = static_cast<size_t>(size) + 1;
    bytes.resize(capacity);
    size_t done = 0;
    for (;;) {
      if (done == bytes.size()) {
        if (bytes.size() > limit) {
          bytes.clear();
          return -EFBIG;
        }
        bytes.resize(bytes.size() + std::min<size_t>(bytes.size(), limit + 1 - bytes.size()));
      }
      ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        status = -errno;
        bytes.clear();
        return status;
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    if (done > limit) {
      bytes.clear();
      return -EFBIG;
    }
    bytes.resize(done);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return -ENOMEM;
  }
  return 0;
}

}  // namespace

int ReadRegularFile(const std::string& path, size_t limit, std::string& contents) { return readAll(path, limit, contents); }

int ReadRegularFile(const std::string& path, size_t limit, std::vector<unsigned char>& contents) {
  return readAll(path, limit, contents);
}

int CheckRegularFile(const std::string& path, size_t limit) {
  FileDescriptor fd;
  uint64_t size = 0;
  return OpenRegularFile(path, limit, fd, size);
}

std::string FileStatusText(int status, size_t limit) {
  if (status == 0) return "no error";
  if (status == kNotRegularFile) return "not a regular file (a device, FIFO or socket)";
  if (status == -EFBIG && limit > 0) return "larger than " + std::to_string(limit) + " bytes";
  if (status == kUnpackedTooLarge && limit > 0) return "larger than " + std::to_string(limit) + " bytes once unpacked";
  if (status == kUnpackedTooLarge) return "too large once unpacked";
  if (status == kBadCompressedData) return "compressed data damaged, cut short or compressed twice";
  return std::strerror(status < 0 ? -status : status);
}

}  // namespace PlatformBase
