// A file in memory for plain content, kept from one reading to the next.
#include <PlatformBase/KeptContentFile.h>

#include "UnpackedContent.h"

#include <fcntl.h>
#include <unistd.h>

namespace PlatformBase {

int KeptContentFile::Open(const std::string& path, size_t limit, FileDescriptor& file) {
  file.reset();
  FileDescriptor in;
  uint64_t inSize = 0;
  int status = OpenRegularFile(path, limit, in, inSize);
  // A child process shares the file it inherited with its parent: it writes a file of its own.
  if (kept_ && owner_ != ::getpid()) kept_.reset();
  if (status == 0 && !kept_) {
    status = MakeContentFile(kept_);
    owner_ = ::getpid();
    size_ = 0;
  }
  if (status == 0) status = fill(in.get(), limit);
  if (status == 0) {
    FileDescriptor given(::fcntl(kept_.get(), F_DUPFD_CLOEXEC, 0));
    if (given) {
      file = std::move(given);
      return 0;
    }
    status = -errno;
  }
  empty();
  return status;
}

// Writes the content from offset 0, over the pages there, and cuts off what the last content
// had beyond it.
int KeptContentFile::fill(int in, size_t limit) {
  if (::lseek(kept_.get(), 0, SEEK_SET) != 0) return -errno;
  int status = WriteUnpackedContent(in, limit, kept_.get());
  if (status != 0) return status;
  off_t end = ::lseek(kept_.get(), 0, SEEK_CUR);
  if (end < 0) return -errno;
  const uint64_t written = static_cast<uint64_t>(end);
  if (written < size_ && ::ftruncate(kept_.get(), end) != 0) return -errno;
  size_ = written;
  if (::lseek(kept_.get(), 0, SEEK_SET) != 0) return -errno;
  return 0;
}

// Gives back the pages of the last content (of a refused file, it may be only part of one); a
// file that cannot be cut is dropped.
void KeptContentFile::empty() {
  if (kept_ && ::ftruncate(kept_.get(), 0) != 0) kept_.reset();
  size_ = 0;
}

}  // namespace PlatformBase
