// The kept file in memory: each opening gives exactly the content of the file it read, whatever
// the kept file held before, under the rules of OpenUnpackedFile.
#include "base/FileTestSupport.h"
#include "common/Gzip.h"

#include <PlatformBase/FileRead.h>
#include <PlatformBase/KeptContentFile.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using PlatformBase::KeptContentFile;

// One object through files of every size in turn, with a limit of 4096 bytes: a shorter content
// after a longer one leaves nothing of the longer behind, a refused file leaves the kept file
// empty and the next file opens as usual.
TEST(KeptContentFile, EachOpeningGivesThatFileAlone) {
  std::string lines;
  for (int i = 0; lines.size() < 3000; ++i) lines += "*% line " + std::to_string(i) + "\n";
  const std::string shortText = "*PPD-Adobe: \"4.3\"\n";
  const struct {
    const char* name;
    std::string bytes;
    int status;
    std::string contents;
  } steps[] = {
      {"long", lines, 0, lines},
      {"short after long", shortText, 0, shortText},
      {"long again", lines, 0, lines},
      {"compressed, shorter", testgzip::Gzip(shortText + "*% packed\n"), 0, shortText + "*% packed\n"},
      {"empty", "", 0, ""},
      {"past the limit", std::string(4097, 'x'), -EFBIG, ""},
      {"unpacks past the limit", testgzip::Gzip(std::string(5000, 'x')), PlatformBase::kUnpackedTooLarge, ""},
      {"damaged after a long content", testgzip::Gzip(lines).substr(0, 40), PlatformBase::kBadCompressedData, ""},
      {"short after a refusal", shortText, 0, shortText},
      {"exactly the limit", std::string(4096, 'y'), 0, std::string(4096, 'y')},
  };
  basetest::TempDir dir;
  KeptContentFile kept;
  for (const auto& step : steps) {
    const std::string path = dir.file("file");
    basetest::writeFile(path, step.bytes);
    PlatformBase::FileDescriptor file(::open("/dev/null", O_RDONLY));
    EXPECT_EQ(step.status, kept.Open(path, 4096, file)) << step.name;
    EXPECT_EQ(step.status == 0, static_cast<bool>(file)) << step.name;
    EXPECT_EQ(step.contents.size(), kept.size()) << step.name;
    if (file) {
      EXPECT_EQ(step.contents, basetest::readRest(file.get())) << step.name;
      EXPECT_NE(0, ::fcntl(file.get(), F_GETFD) & FD_CLOEXEC) << step.name;
    }
  }
}

// A content larger than the caller wants to keep is given back after the reading; a smaller one
// stays, and the next opening reads as usual either way.
TEST(KeptContentFile, ALargeContentIsGivenBackAndTheNextOpeningReadsAsUsual) {
  basetest::TempDir dir;
  const std::string path = dir.file("file");
  const std::string text(3000, 'p');
  basetest::writeFile(path, text);
  KeptContentFile kept;
  PlatformBase::FileDescriptor file;
  ASSERT_EQ(0, kept.Open(path, 4096, file));
  file.reset();
  kept.ShrinkAbove(4096);
  EXPECT_EQ(3000u, kept.size());
  kept.ShrinkAbove(2999);
  EXPECT_EQ(0u, kept.size());
  ASSERT_EQ(0, kept.Open(path, 4096, file));
  EXPECT_EQ(text, basetest::readRest(file.get()));
  struct stat info {};
  ASSERT_EQ(0, ::fstat(file.get(), &info));
  EXPECT_EQ(3000, info.st_size);
}

// Special files are refused at once, as by the other readers, and empty what was kept.
TEST(KeptContentFile, OnlyRegularFilesAreRead) {
  basetest::TempDir dir;
  basetest::writeFile(dir.file("plain"), "kept");
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  ::mkdir(dir.file("folder").c_str(), 0755);
  const struct {
    std::string path;
    int status;
  } refused[] = {
      {dir.file("fifo"), PlatformBase::kNotRegularFile},
      {"/dev/zero", PlatformBase::kNotRegularFile},
      {dir.file("folder"), -EISDIR},
      {dir.file("missing"), -ENOENT},
  };
  KeptContentFile kept;
  for (const auto& r : refused) {
    PlatformBase::FileDescriptor file;
    ASSERT_EQ(0, kept.Open(dir.file("plain"), 128, file));
    EXPECT_EQ(4u, kept.size());
    EXPECT_EQ(r.status, kept.Open(r.path, 128, file)) << r.path;
    EXPECT_FALSE(file) << r.path;
    EXPECT_EQ(0u, kept.size()) << r.path;
  }
}

// Files of the proc file system say they are empty and give more when read, as a file that
// grows while it is read does: what is read counts against the limit, not the size first seen,
// so the kept file never holds more than the limit.
TEST(KeptContentFile, AFileLargerWhenReadThanItsSizeKeepsToTheLimit) {
  struct stat info;
  if (::stat("/proc/self/status", &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0)
    GTEST_SKIP() << "no proc file system";
  KeptContentFile kept;
  PlatformBase::FileDescriptor file;
  EXPECT_EQ(-EFBIG, kept.Open("/proc/self/status", 128, file));
  EXPECT_FALSE(file);
  EXPECT_EQ(0u, kept.size());
  ASSERT_EQ(0, kept.Open("/proc/self/status", 1 << 20, file));
  std::string status = basetest::readRest(file.get());
  EXPECT_NE(std::string::npos, status.find("Name:"));
  EXPECT_EQ(status.size(), kept.size());
}

// Each opening gives a descriptor of its own for the caller to close; the kept file is the one
// descriptor that stays, however often it is opened.
TEST(KeptContentFile, OpeningsLeaveNoDescriptorsBehind) {
  if (!std::filesystem::is_directory("/proc/self/fd")) GTEST_SKIP() << "no proc file system";
  auto count = [] {
    std::filesystem::directory_iterator entries("/proc/self/fd");
    return std::distance(begin(entries), end(entries));
  };
  basetest::TempDir dir;
  basetest::writeFile(dir.file("plain"), "*% plain\n");
  KeptContentFile kept;
  {
    PlatformBase::FileDescriptor file;
    ASSERT_EQ(0, kept.Open(dir.file("plain"), 128, file));
  }
  const auto before = count();
  for (int i = 0; i < 20; ++i) {
    const bool there = i % 2 == 1;
    PlatformBase::FileDescriptor file;
    EXPECT_EQ(there ? 0 : -ENOENT, kept.Open(dir.file(there ? "plain" : "missing"), 128, file)) << i;
  }
  EXPECT_EQ(before, count());
}

// A child process that opens another file through the object it inherited leaves the content
// its parent was given as it was.
TEST(KeptContentFile, AChildProcessWritesAFileOfItsOwn) {
  basetest::TempDir dir;
  basetest::writeFile(dir.file("parent"), "*% the parent's file\n");
  basetest::writeFile(dir.file("child"), "*% the child's\n");
  KeptContentFile kept;
  PlatformBase::FileDescriptor parentFile;
  ASSERT_EQ(0, kept.Open(dir.file("parent"), 128, parentFile));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PlatformBase::FileDescriptor childFile;
    bool ok = kept.Open(dir.file("child"), 128, childFile) == 0 && basetest::readRest(childFile.get()) == "*% the child's\n";
    ::_exit(ok ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ("*% the parent's file\n", basetest::readRest(parentFile.get()));
}

}  // namespace
