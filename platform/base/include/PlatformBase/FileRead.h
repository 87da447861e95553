// Reading files that come from outside the process (bundles, nibs, images, tickets, scripts,
// PPDs).
//
// Every reader opens with O_RDONLY | O_NONBLOCK | O_CLOEXEC, so that a FIFO or a device cannot
// block the open, then checks the opened file with fstat: only a regular file within the
// caller's size limit is read. Symbolic links are followed; what they lead to is checked.
// Statuses are 0 or a negative errno: -EISDIR for a folder, kNotRegularFile for a device, FIFO
// or socket, -EFBIG for a file above the limit (also when it grows past it while being read).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PlatformBase {

// The largest file each kind of reader accepts. Real files are far smaller; the limits only
// keep a hostile or mistaken file from being read into memory.
inline constexpr size_t kInfoPlistMaxBytes = 1u << 20;
inline constexpr size_t kStringsTableMaxBytes = 4u << 20;
inline constexpr size_t kNibMaxBytes = 8u << 20;
inline constexpr size_t kImageMaxBytes = 64u << 20;
inline constexpr size_t kTicketMaxBytes = 16u << 20;
inline constexpr size_t kPPDMaxBytes = 32u << 20;
inline constexpr size_t kExecutableMaxBytes = 512u << 20;
// Whole files read through CF's URL calls: what a CFIndex-sized data object can hold.
inline constexpr size_t kAnyFileMaxBytes = 0x7FFFFFFEu;

// The status for a path that is neither a regular file nor a folder. ENODEV is what the system
// itself gives for special files where it needs an ordinary one (mmap of a FIFO, for one).
inline constexpr int kNotRegularFile = -ENODEV;

// An open file descriptor, closed when it goes.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The statuses of OpenUnpackedFile beyond those above: a gzip stream whose content would pass
// the limit, and one that is damaged, cut short, followed by other bytes, or holds another
// gzip stream.
inline constexpr int kUnpackedTooLarge = -EOVERFLOW;
inline constexpr int kBadCompressedData = -EBADMSG;

// Opens a regular file for reading and gives its size; the checks and statuses above.
int OpenRegularFile(const std::string& path, size_t limit, FileDescriptor& file, uint64_t& size);

// The whole regular file at path, at most limit bytes. On failure contents is empty.
int ReadRegularFile(const std::string& path, size_t limit, std::string& contents);
int ReadRegularFile(const std::string& path, size_t limit, std::vector<unsigned char>& contents);

// The plain content of a regular file of at most limit bytes that may be gzip-compressed (it
// begins with the gzip magic bytes 1f 8b; one stream or several in a row), in a file of its own
// in memory: file is a descriptor of it at offset 0, for a reader that takes a descriptor.
// What is unpacked is held to the limit as well and unpacking stops as soon as it would pass
// it, so a small compressed file never turns into more than limit bytes. The content handed
// over never begins with the gzip magic itself, so a reader that unpacks on its own (libcups
// does) has nothing left to unpack. A plain file is copied as it was read, so what the reader
// gets is what was checked even when the file changes meanwhile. Statuses as above; on failure
// file is closed.
int OpenUnpackedFile(const std::string& path, size_t limit, FileDescriptor& file);

// Whether path is a regular file within the limit that may be opened for reading; it is not read.
int CheckRegularFile(const std::string& path, size_t limit);

// A short reason for a status of the readers and writers here, for messages ("not a regular
// file (a device, FIFO or socket)", "larger than 1048576 bytes", "larger than 1048576 bytes
// once unpacked", "compressed data damaged, cut short or compressed twice", or the errno text).
std::string FileStatusText(int status, size_t limit = 0);

}  // namespace PlatformBase
