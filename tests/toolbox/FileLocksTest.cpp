// Locks on lock files through the toolbox's C interface: arguments, a held lock, a refused one.
#include "toolbox/DrawingTestSupport.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/FileLocks.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include <unistd.h>

using drawtest::TempFolder;

namespace {

// Takes, contends for and releases lock files in a temporary folder, with FileURL turning each
// path into an owned URL. The test goes through the normal sequence first, then a table of refused
// arguments. Lock references start as the non-null value 1, so a null afterwards proves that the
// failing call cleared them.
CFRef<CFURLRef> FileURL(const std::string& path) {
  return CFRef<CFURLRef>(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                                 static_cast<CFIndex>(path.size()), false));
}

TEST(FileLocks, HeldUntilReleasedAndRefusedWithTheReason) {
  TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  CFRef<CFURLRef> url = FileURL(temp.path() + "/store.plist.lock");
  TBFileLockRef lock = reinterpret_cast<TBFileLockRef>(1);
  ASSERT_EQ(noErr, TBAcquireFileLock(url.get(), 0, &lock));
  ASSERT_NE(nullptr, lock);
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.path() + "/store.plist.lock"));

  TBFileLockRef second = reinterpret_cast<TBFileLockRef>(1);
  // The first lock is still held, so the wait of 10 runs out. System error numbers come back
  // negated.
  EXPECT_EQ(-ETIMEDOUT, TBAcquireFileLock(url.get(), 10, &second));
  EXPECT_EQ(nullptr, second);
  TBReleaseFileLock(lock);
  // After the release, even a wait of 0 is enough.
  ASSERT_EQ(noErr, TBAcquireFileLock(url.get(), 0, &second));
  TBReleaseFileLock(second);

  // A link at the lock's place, and arguments that name no lock file.
  ::symlink("elsewhere", (temp.path() + "/link.lock").c_str());
  CFRef<CFURLRef> relative(CFURLCreateWithString(nullptr, CFSTR("store.lock"), nullptr));
  struct Case {
    const char* what;
    CFURLRef url;
    bool out;
    OSStatus status;
  };
  CFRef<CFURLRef> link = FileURL(temp.path() + "/link.lock");
  const Case cases[] = {
      {"a symbolic link", link.get(), true, -ELOOP},
      {"a relative URL", relative.get(), true, paramErr},
      {"no URL", nullptr, true, paramErr},
      {"no place for the lock", url.get(), false, paramErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBFileLockRef out = reinterpret_cast<TBFileLockRef>(1);
    // A row with out set to false passes no place for the result, so there is nothing to check
    // afterwards.
    EXPECT_EQ(c.status, TBAcquireFileLock(c.url, 0, c.out ? &out : nullptr));
    if (c.out) {
      EXPECT_EQ(nullptr, out);
    }
  }
  // Releasing null must be harmless.
  TBReleaseFileLock(nullptr);
}

}  // namespace
