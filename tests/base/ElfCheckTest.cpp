/*
 * Runs the shared object check on one real library and on altered copies of it. The bytes of
 * REAL_SHARED_OBJECT are read once; each case then damages a copy, writes it to a temporary folder
 * and compares both the verdict and the wording of the refusal. A second test hands over a FIFO, a
 * link to a device and a file above the size limit. The field helpers copy raw bytes at an offset,
 * so a case can change one header field and leave the rest intact.
 */
#include "base/FileTestSupport.h"

#include <PlatformBase/ElfCheck.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include <elf.h>
#include <sys/stat.h>

namespace {

constexpr size_t kLimit = 512u << 20;

// Copies the bytes out, so the offset need not be aligned for T. Nothing is bounds-checked: offset
// + sizeof(T) must lie within bytes.
template <typename T>
T fieldAt(const std::string& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Callers name T because it decides how many bytes are overwritten. ET_EXEC deduced as int would
// write four bytes and run from the two-byte e_type into e_machine.
template <typename T>
void setField(std::string& bytes, size_t offset, T value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A real shared object of this build, then copies of it damaged one way each.
TEST(ElfCheck, OnlyAWholeSharedObjectOfThisMachinePasses) {
  const std::string real = basetest::readFile(REAL_SHARED_OBJECT);
  ASSERT_GT(real.size(), sizeof(Elf64_Ehdr));
  const auto header = fieldAt<Elf64_Ehdr>(real, 0);
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* reason;  // null: passes
  };
  // In the overflow case e_phoff becomes 2^64 - 5. Adding one 56-byte program header wraps around
  // to 51, which looks like a place inside the file.
  const Case cases[] = {
      {"untouched", [](std::string&) {}, nullptr},
      {"cut-in-half", [](std::string& b) { b.resize(b.size() / 2); }, "truncated"},
      {"header-only", [](std::string& b) { b.resize(sizeof(Elf64_Ehdr)); }, "truncated"},
      {"shorter-than-a-header", [](std::string& b) { b.resize(20); }, "too short"},
      {"text", [](std::string& b) { b = std::string(200, 'a'); }, "not an ELF file"},
      {"32-bit", [](std::string& b) { b[EI_CLASS] = ELFCLASS32; }, "64-bit"},
      {"big-endian", [](std::string& b) { b[EI_DATA] = ELFDATA2MSB; }, "little-endian"},
      {"executable", [](std::string& b) { setField<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_type), ET_EXEC); },
       "not an ELF shared object"},
      {"other-machine", [](std::string& b) { setField<Elf64_Half>(b, offsetof(Elf64_Ehdr, e_machine), EM_RISCV); },
       "another machine"},
      {"program-headers-past-the-end",
       [](std::string& b) { setField<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_phoff), b.size() - 8); }, "program header"},
      {"program-header-offset-overflows",
       [](std::string& b) { setField<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_phoff), ~Elf64_Off{0} - 4); }, "program header"},
      {"segment-past-the-end",
       [&](std::string& b) {
         for (size_t i = 0; i < header.e_phnum; ++i) {
           size_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
           auto segment = fieldAt<Elf64_Phdr>(b, at);
           if (segment.p_type == PT_LOAD) {  // one byte more than the file holds
             // For a 10000-byte file and a segment at offset 4096 this writes 5905, so the segment
             // ends at 10001.
             setField<Elf64_Xword>(b, at + offsetof(Elf64_Phdr, p_filesz), b.size() - segment.p_offset + 1);
             return;
           }
         }
       },
       "loadable segment"},
      {"section-headers-past-the-end",
       [](std::string& b) { setField<Elf64_Off>(b, offsetof(Elf64_Ehdr, e_shoff), b.size()); }, "section header"},
  };
  basetest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps the damage from adding up.
    std::string bytes = real;
    c.damage(bytes);
    basetest::writeFile(dir.file(c.name), bytes);
    std::string why;
    bool ok = PlatformBase::CheckLoadableSharedObject(dir.file(c.name), kLimit, why);
    EXPECT_EQ(c.reason == nullptr, ok) << why;
    if (c.reason) {
      EXPECT_NE(std::string::npos, why.find(c.reason)) << why;
    }
  }
}

TEST(ElfCheck, SpecialAndLargeFilesAreRefusedUnread) {
  basetest::TempDir dir;
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  ::symlink("/dev/zero", dir.file("zero").c_str());
  std::string why;
  // Nobody writes to this FIFO, so a blocking open for reading would hang here.
  EXPECT_FALSE(PlatformBase::CheckLoadableSharedObject(dir.file("fifo"), kLimit, why));
  EXPECT_NE(std::string::npos, why.find("not a regular file")) << why;
  EXPECT_FALSE(PlatformBase::CheckLoadableSharedObject(dir.file("zero"), kLimit, why));
  EXPECT_NE(std::string::npos, why.find("not a regular file")) << why;
  // The same file passes above under kLimit; only the smaller limit makes the difference.
  EXPECT_FALSE(PlatformBase::CheckLoadableSharedObject(REAL_SHARED_OBJECT, 1024, why));
  EXPECT_NE(std::string::npos, why.find("larger than 1024 bytes")) << why;
}

}  // namespace
