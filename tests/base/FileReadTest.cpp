#include "base/FileTestSupport.h"
#include "common/Gzip.h"

#include <PlatformBase/FileRead.h>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using PlatformBase::kNotRegularFile;
using PlatformBase::ReadRegularFile;

// Every kind of path a reader meets, and what reading it with a limit of 16 bytes gives.
TEST(FileRead, OnlyRegularFilesWithinTheLimitAreRead) {
  basetest::TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int status;
    std::string contents;
  };
  const Case cases[] = {
      {"regular", [](const std::string& p) { basetest::writeFile(p, "hello"); }, 0, "hello"},
      {"empty", [](const std::string& p) { basetest::writeFile(p, ""); }, 0, ""},
      {"exactly-the-limit", [](const std::string& p) { basetest::writeFile(p, std::string(16, 'x')); }, 0, std::string(16, 'x')},
      {"one-past-the-limit", [](const std::string& p) { basetest::writeFile(p, std::string(17, 'x')); }, -EFBIG, ""},
      {"missing", [](const std::string&) {}, -ENOENT, ""},
      {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, -EISDIR, ""},
      // Without O_NONBLOCK the open of a FIFO nobody writes to never returns.
      {"fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, kNotRegularFile, ""},
      {"socket", [](const std::string& p) { basetest::makeSocket(p); }, kNotRegularFile, ""},
      // A link to an endless device is refused at once, not read up to the limit.
      {"link-to-zero", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); }, kNotRegularFile, ""},
      {"link-to-fifo",
       [&](const std::string& p) {
         ::mkfifo((p + ".target").c_str(), 0644);
         ::symlink((p + ".target").c_str(), p.c_str());
       },
       kNotRegularFile, ""},
      {"link-to-file",
       [&](const std::string& p) {
         basetest::writeFile(p + ".target", "through");
         ::symlink((p + ".target").c_str(), p.c_str());
       },
       0, "through"},
  };
  for (const Case& c : cases) {
    std::string path = dir.file(c.name);
    c.make(path);
    std::string contents = "left over";
    EXPECT_EQ(c.status, ReadRegularFile(path, 16, contents)) << c.name;
    EXPECT_EQ(c.contents, contents) << c.name;
    std::vector<unsigned char> bytes{1, 2, 3};
    EXPECT_EQ(c.status, ReadRegularFile(path, 16, bytes)) << c.name;
    EXPECT_EQ(c.contents, std::string(bytes.begin(), bytes.end())) << c.name;
  }
}

// A file that says it is empty but has more to read than the limit (as files in /proc do) is
// cut off at the limit, not read to its end.
TEST(FileRead, AFileLongerThanItsSizeStopsAtTheLimit) {
  std::string contents;
  EXPECT_EQ(-EFBIG, ReadRegularFile("/proc/self/status", 16, contents));
  EXPECT_TRUE(contents.empty());
  ASSERT_EQ(0, ReadRegularFile("/proc/self/status", 1 << 20, contents));
  EXPECT_NE(std::string::npos, contents.find("Pid:"));
}

TEST(FileRead, AnUnreadableFileGivesItsErrno) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  basetest::TempDir dir;
  basetest::writeFile(dir.file("secret"), "x");
  ::chmod(dir.file("secret").c_str(), 0);
  std::string contents;
  EXPECT_EQ(-EACCES, ReadRegularFile(dir.file("secret"), 16, contents));
}

TEST(FileRead, CheckOpensWithoutReading) {
  basetest::TempDir dir;
  basetest::writeFile(dir.file("small"), "abc");
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  EXPECT_EQ(0, PlatformBase::CheckRegularFile(dir.file("small"), 3));
  EXPECT_EQ(-EFBIG, PlatformBase::CheckRegularFile(dir.file("small"), 2));
  EXPECT_EQ(kNotRegularFile, PlatformBase::CheckRegularFile(dir.file("fifo"), 100));
}

// A compressed file is unpacked into a file of its own within the limit on what it holds; a
// plain one is copied. With a limit of 128 bytes.
TEST(FileRead, UnpackedFilesKeepToTheLimit) {
  using PlatformBase::kBadCompressedData;
  using PlatformBase::kUnpackedTooLarge;
  const std::string text = "*PPD-Adobe: \"4.3\"\n*ModelName: \"Sarvi\"\n";
  const std::string packed = testgzip::Gzip(text);
  ASSERT_FALSE(packed.empty());
  std::string crcDamaged = packed;
  crcDamaged[crcDamaged.size() - 6] ^= 0x01;
  std::string sizeDamaged = packed;
  sizeDamaged[sizeDamaged.size() - 2] ^= 0x01;
  const struct {
    const char* name;
    std::string bytes;
    int status;
    std::string contents;
  } cases[] = {
      {"plain", text, 0, text},
      {"empty", "", 0, ""},
      {"one byte", "*", 0, "*"},
      {"gzip", packed, 0, text},
      {"two members", packed + testgzip::Gzip("*% more\n"), 0, text + "*% more\n"},
      {"unpacks to the limit", testgzip::Gzip(std::string(128, 'x')), 0, std::string(128, 'x')},
      {"unpacks past the limit", testgzip::Gzip(std::string(129, 'x')), kUnpackedTooLarge, ""},
      {"cut short", packed.substr(0, packed.size() - 9), kBadCompressedData, ""},
      {"trailer cut off", packed.substr(0, packed.size() - 1), kBadCompressedData, ""},
      {"magic alone", "\x1f\x8b", kBadCompressedData, ""},
      {"damaged check sum", crcDamaged, kBadCompressedData, ""},
      {"damaged length", sizeDamaged, kBadCompressedData, ""},
      {"other bytes after", packed + "tail", kBadCompressedData, ""},
      // A reader that unpacks by itself must not be handed a second, unchecked stream.
      {"gzip in gzip", testgzip::Gzip(packed), kBadCompressedData, ""},
      {"compressed file past the limit", std::string("\x1f\x8b") + std::string(200, 'x'), -EFBIG, ""},
  };
  basetest::TempDir dir;
  for (const auto& c : cases) {
    std::string path = dir.file("file");
    basetest::writeFile(path, c.bytes);
    PlatformBase::FileDescriptor file(::open("/dev/null", O_RDONLY));
    EXPECT_EQ(c.status, PlatformBase::OpenUnpackedFile(path, 128, file)) << c.name;
    EXPECT_EQ(c.status == 0, static_cast<bool>(file)) << c.name;
    if (file) {
      EXPECT_EQ(c.contents, basetest::readRest(file.get())) << c.name;
    }
  }
  // Special files are refused at once, as by the other readers.
  ::mkfifo(dir.file("fifo").c_str(), 0644);
  PlatformBase::FileDescriptor file;
  EXPECT_EQ(kNotRegularFile, PlatformBase::OpenUnpackedFile(dir.file("fifo"), 128, file));
  EXPECT_EQ(kNotRegularFile, PlatformBase::OpenUnpackedFile("/dev/zero", 128, file));
  EXPECT_EQ(-ENOENT, PlatformBase::OpenUnpackedFile(dir.file("missing"), 128, file));
  EXPECT_FALSE(file);
}

// A file larger than the buffers it passes through, packed and plain: nothing is lost at the
// seams of the chunks.
TEST(FileRead, UnpackedLargeFilesArriveWhole) {
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "*% line " + std::to_string(i * 7919 % 100003) + "\n";
  basetest::TempDir dir;
  for (const std::string& bytes : {text, testgzip::Gzip(text)}) {
    basetest::writeFile(dir.file("large"), bytes);
    PlatformBase::FileDescriptor file;
    ASSERT_EQ(0, PlatformBase::OpenUnpackedFile(dir.file("large"), 1 << 20, file));
    EXPECT_EQ(text, basetest::readRest(file.get()));
  }
}

TEST(FileRead, StatusTextsNameTheCause) {
  struct Case {
    int status;
    size_t limit;
    const char* part;
  };
  const Case cases[] = {
      {kNotRegularFile, 0, "not a regular file"},
      {-EFBIG, 4096, "larger than 4096 bytes"},
      {-ENOENT, 0, "No such file"},
      {-EISDIR, 0, "directory"},
      {PlatformBase::kUnpackedTooLarge, 4096, "larger than 4096 bytes once unpacked"},
      {PlatformBase::kBadCompressedData, 0, "compressed data damaged, cut short or compressed twice"},
  };
  for (const Case& c : cases)
    EXPECT_NE(std::string::npos, PlatformBase::FileStatusText(c.status, c.limit).find(c.part)) << c.part;
}

}  // namespace
