// Whole-file checks of an ELF shared object before dlopen.
#include <PlatformBase/ElfCheck.h>

#include <PlatformBase/FileRead.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <elf.h>
#include <unistd.h>

namespace PlatformBase {

namespace {

#if defined(__x86_64__)
constexpr unsigned kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kThisMachine = EM_AARCH64;
#else
#error "no ELF machine type for this architecture"
#endif

// Reads exactly length bytes at offset; false when the file is shorter or the read fails.
bool readAt(int fd, uint64_t offset, void* buffer, size_t length) {
  auto* p = static_cast<unsigned char*>(buffer);
  while (length > 0) {
    // pread takes the offset itself and leaves the descriptor's position alone, so reads may come
    // in any order. A short read goes round again for the rest; 0 means the file ended early.
    ssize_t got = ::pread(fd, p, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    offset += static_cast<uint64_t>(got);
    length -= static_cast<size_t>(got);
  }
  return true;
}

// Whether [offset, offset + length) lies inside a file of the given size, without overflow.
bool inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

}  // namespace

// Stops at the first failed check and puts its reason in why, which stays untouched on success.
// Each check relies on those before it.
bool CheckLoadableSharedObject(const std::string& path, size_t limit, std::string& why) {
  FileDescriptor fd;
  uint64_t size = 0;
  int status = OpenRegularFile(path, limit, fd, size);
  if (status != 0) {
    why = FileStatusText(status, limit);
    return false;
  }
  Elf64_Ehdr header;
  if (size < sizeof header || !readAt(fd.get(), 0, &header, sizeof header)) {
    why = "too short for an ELF header";
    return false;
  }
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    why = "not an ELF file";
    return false;
  }
  // e_ident is a byte array laid out alike in both classes, so class and byte order are settled
  // before any wider field is trusted.
  if (header.e_ident[EI_CLASS] != ELFCLASS64) {
    why = "not a 64-bit ELF file";
    return false;
  }
  if (header.e_ident[EI_DATA] != ELFDATA2LSB) {
    why = "not a little-endian ELF file";
    return false;
  }
  if (header.e_type != ET_DYN) {
    why = "not an ELF shared object";
    return false;
  }
  if (header.e_machine != kThisMachine) {
    why = "an ELF file for another machine (type " + std::to_string(header.e_machine) + ")";
    return false;
  }
  // The table is read straight into an array of Elf64_Phdr, so the entry size must match exactly.
  // Ten entries of 56 bytes at offset 64 need a file of at least 624 bytes.
  if (header.e_phnum == 0 || header.e_phentsize != sizeof(Elf64_Phdr) ||
      !inside(header.e_phoff, uint64_t{header.e_phnum} * header.e_phentsize, size)) {
    why = "truncated: the program header table is not inside the file";
    return false;
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!readAt(fd.get(), header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr))) {
    why = "the program header table cannot be read";
    return false;
  }
  for (const Elf64_Phdr& segment : segments) {
    // p_filesz, not p_memsz: zero-filled data takes memory but no file bytes. In a file of 5000
    // bytes, a segment at 4096 with 1000 bytes fails, as only 904 remain.
    if (segment.p_type == PT_LOAD && !inside(segment.p_offset, segment.p_filesz, size)) {
      why = "truncated: a loadable segment ends past the end of the file";
      return false;
    }
  }
  // A file without section headers has both fields zero and passes. With a count of 0 but an
  // offset set, the entry size and the offset are still checked.
  if (header.e_shnum > 0 || header.e_shoff != 0) {
    if (header.e_shentsize != sizeof(Elf64_Shdr) ||
        !inside(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize, size)) {
      why = "truncated: the section header table is not inside the file";
      return false;
    }
  }
  return true;
}

}  // namespace PlatformBase
