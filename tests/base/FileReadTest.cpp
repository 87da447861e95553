#include "base/FileTestSupport.h"

#include <PlatformBase/FileRead.h>

#include <gtest/gtest.h>

#include <functional>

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
  };
  for (const Case& c : cases)
    EXPECT_NE(std::string::npos, PlatformBase::FileStatusText(c.status, c.limit).find(c.part)) << c.part;
}

}  // namespace
