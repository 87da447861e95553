// Reading a file that may be gzip-compressed into a file in memory, held to a limit on what it
// unpacks to as well as on its own size.
#include <PlatformBase/FileRead.h>

#include "UnpackedContent.h"

#include <cstdlib>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

namespace PlatformBase {

namespace {

constexpr size_t kChunkBytes = 64 * 1024;
constexpr unsigned char kGzipMagic0 = 0x1f;
constexpr unsigned char kGzipMagic1 = 0x8b;

bool beginsWithGzipMagic(const unsigned char* bytes, size_t size) {
  return size >= 2 && bytes[0] == kGzipMagic0 && bytes[1] == kGzipMagic1;
}

int writeAll(int fd, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    ssize_t done = ::write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return -errno;
    bytes += done;
    size -= static_cast<size_t>(done);
  }
  return 0;
}

// The source file, read in chunks and counted against the limit (a file that grows past it
// while being read is refused, as ReadRegularFile does).
class Source {
 public:
  Source(int fd, size_t limit) : fd_(fd), limit_(limit), buffer_(kChunkBytes) {}

  // Reads the next chunk into the buffer: its size, 0 at the end, or a negative status.
  ssize_t next() {
    for (;;) {
      ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -errno;
      total_ += static_cast<size_t>(got);
      if (total_ > limit_) return -EFBIG;
      return got;
    }
  }
  // Reads until the buffer holds at least two bytes or the file ends (a regular file gives
  // whole chunks; this only guards the magic check against a short read).
  ssize_t first() {
    size_t have = 0;
    while (have < 2) {
      ssize_t got = ::read(fd_, buffer_.data() + have, buffer_.size() - have);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -errno;
      if (got == 0) break;
      have += static_cast<size_t>(got);
    }
    total_ = have;
    if (total_ > limit_) return -EFBIG;
    return static_cast<ssize_t>(have);
  }
  unsigned char* data() { return buffer_.data(); }

 private:
  int fd_;
  size_t limit_;
  size_t total_ = 0;
  std::vector<unsigned char> buffer_;
};

// Copies a plain file as it is read.
int copyPlain(Source& source, size_t have, int out) {
  for (;;) {
    int status = writeAll(out, source.data(), have);
    if (status != 0) return status;
    ssize_t got = source.next();
    if (got < 0) return static_cast<int>(got);
    if (got == 0) return 0;
    have = static_cast<size_t>(got);
  }
}

// A zlib stream that unpacks gzip members only, ended when it goes.
class GzipStream {
 public:
  GzipStream() { ready_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }
  ~GzipStream() {
    if (ready_) inflateEnd(&stream_);
  }
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;
  bool ready() const { return ready_; }
  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// Unpacks the gzip members that fill the whole file, writing no more than limit bytes; the
// plain content may not begin with the gzip magic itself.
int unpackGzip(Source& source, size_t have, size_t limit, int out) {
  GzipStream gzip;
  if (!gzip.ready()) return -ENOMEM;
  z_stream& z = gzip.get();
  z.next_in = source.data();
  z.avail_in = static_cast<uInt>(have);
  std::vector<unsigned char> output(kChunkBytes);
  unsigned char start[2] = {0, 0};
  size_t written = 0;
  bool memberEnded = false;
  bool outputPending = false;
  for (;;) {
    if (z.avail_in == 0 && !outputPending) {
      ssize_t got = source.next();
      if (got < 0) return static_cast<int>(got);
      if (got == 0) break;
      z.next_in = source.data();
      z.avail_in = static_cast<uInt>(got);
    }
    // Whatever follows a member must be another whole member.
    if (memberEnded) {
      if (inflateReset(&z) != Z_OK) return kBadCompressedData;
      memberEnded = false;
    }
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_MEM_ERROR) return -ENOMEM;
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) return kBadCompressedData;
    size_t produced = output.size() - z.avail_out;
    if (produced > limit - written) return kUnpackedTooLarge;
    for (size_t i = 0; i < produced && written + i < 2; ++i) start[written + i] = output[i];
    int status = writeAll(out, output.data(), produced);
    if (status != 0) return status;
    written += produced;
    memberEnded = result == Z_STREAM_END;
    outputPending = !memberEnded && z.avail_out == 0;
  }
  // The file ended inside a member (or held no whole member at all).
  if (!memberEnded) return kBadCompressedData;
  if (beginsWithGzipMagic(start, written)) return kBadCompressedData;
  return 0;
}

}  // namespace

int MakeContentFile(FileDescriptor& out) {
  int fd = ::memfd_create("pde-unpacked", MFD_CLOEXEC);
  if (fd < 0) {
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder) folder = "/tmp";
    fd = ::open(folder, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) return -errno;
  out.reset(fd);
  return 0;
}

int WriteUnpackedContent(int in, size_t limit, int out) {
  try {
    Source source(in, limit);
    ssize_t have = source.first();
    if (have < 0) return static_cast<int>(have);
    size_t count = static_cast<size_t>(have);
    return beginsWithGzipMagic(source.data(), count) ? unpackGzip(source, count, limit, out) : copyPlain(source, count, out);
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  }
}

int OpenUnpackedFile(const std::string& path, size_t limit, FileDescriptor& file) {
  file.reset();
  FileDescriptor in;
  uint64_t size = 0;
  int status = OpenRegularFile(path, limit, in, size);
  if (status != 0) return status;
  FileDescriptor out;
  status = MakeContentFile(out);
  if (status != 0) return status;
  status = WriteUnpackedContent(in.get(), limit, out.get());
  if (status != 0) return status;
  if (::lseek(out.get(), 0, SEEK_SET) != 0) return -errno;
  file = std::move(out);
  return 0;
}

}  // namespace PlatformBase
