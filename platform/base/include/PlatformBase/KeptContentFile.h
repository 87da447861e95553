// A file in memory for the plain content of outside files, kept and written over from one
// reading to the next, for a reader that takes a descriptor and is done with it before the next
// file is read (libcups parsing a PPD).
//
// OpenUnpackedFile makes a new file in memory for every reading: each one costs the system new
// pages, filled and then given back. This one keeps its pages: it only grows or shrinks to the
// size of each content, so reading the same file again writes over pages that are there.
#pragma once

#include <PlatformBase/FileRead.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/types.h>

namespace PlatformBase {

class KeptContentFile {
 public:
  KeptContentFile() = default;
  KeptContentFile(const KeptContentFile&) = delete;
  KeptContentFile& operator=(const KeptContentFile&) = delete;

  // Writes the plain content of the regular file at path over the kept file, with the checks,
  // limit and statuses of OpenUnpackedFile (a compressed file unpacked within the limit, a plain
  // one copied as it is read, so a file that grows past the limit meanwhile is refused), and
  // gives file, a new descriptor of the kept file at offset 0. The descriptor shares the kept
  // file and its offset: what it reads stays as given only until the next Open on this object,
  // so the caller is done reading before it opens again, and no two threads use one object at
  // once. A child process that inherited the object writes a kept file of its own, so that
  // parent and child never write over what the other reads. On failure file is closed and the
  // kept file emptied.
  int Open(const std::string& path, size_t limit, FileDescriptor& file);

  // The kept file's size: that of the last content given, 0 after a failure.
  uint64_t size() const { return size_; }

  // Gives the kept file's pages back when it holds more than bytes: a file far larger than
  // usual is not kept in memory until the process ends. Like Open, only once the reader is done.
  void ShrinkAbove(uint64_t bytes) {
    if (size_ > bytes) empty();
  }

 private:
  int fill(int in, size_t limit);
  void empty();

  FileDescriptor kept_;
  pid_t owner_ = 0;  // the process that made kept_
  uint64_t size_ = 0;
};

}  // namespace PlatformBase
