#include "HostModule.h"
#include "HostTestSupport.h"
#include "PlugInLoader.h"
#include "SecretStoreModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr host::HostModuleIdentity kModule{"libpde-host-test.so", "PDEHostTestEntries", "the test module", 1};

TEST(HostModule, IsFoundBesideTheProgramOrInItsLibFolder) {
  hosttest::TempDir dir;
  const std::string bin = dir.file("prefix/bin");
  std::filesystem::create_directories(bin);
  EXPECT_EQ("", host::FindHostModule("", kModule.file));
  EXPECT_EQ("", host::FindHostModule(bin, kModule.file));

  // A folder of the module's name is not the module.
  std::filesystem::create_directories(dir.file("prefix/lib/pde-host/libpde-host-test.so"));
  EXPECT_EQ("", host::FindHostModule(bin, kModule.file));

  std::filesystem::remove(dir.file("prefix/lib/pde-host/libpde-host-test.so"));
  hosttest::writeFile(dir.file("prefix/lib/pde-host/libpde-host-test.so"), "");
  EXPECT_EQ(bin + "/../lib/pde-host/libpde-host-test.so", host::FindHostModule(bin, kModule.file));

  // Beside the program comes first.
  hosttest::writeFile(bin + "/libpde-host-test.so", "");
  EXPECT_EQ(bin + "/libpde-host-test.so", host::FindHostModule(bin, kModule.file));
}

TEST(HostModule, EachFailureSaysWhichModuleAndWhy) {
  hosttest::TempDir dir;
  const std::string text = dir.file("libpde-host-test.so");
  hosttest::writeFile(text, "not a shared object\n");
  // A shared object that is no module of the host: a copy of the recorder bundle's executable
  // (a copy, so that the bundle tests' own loads of it are left alone).
  const std::string other = dir.file("other.so");
  std::filesystem::copy_file(std::string(HOST_TEST_BUNDLES) + "/Recorder.plugin/Contents/MacOS/RecorderPDE", other);
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {text, "the test module " + text + " could not be loaded: "},
      {dir.file("gone.so"), "the test module " + dir.file("gone.so") + " could not be loaded: "},
      {other, "the test module " + other + " is not one of this pde-host (another version or build)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(nullptr, host::OpenHostModule(c.path, kModule, error)) << c.path;
    EXPECT_EQ(0u, error.rfind(c.expected, 0)) << error;
  }

  // Not beside this program: said plainly, and the same on every later call.
  for (int call = 0; call < 2; ++call) {
    std::string error;
    EXPECT_EQ(nullptr, host::LoadHostModule(kModule, error));
    EXPECT_EQ("the test module (libpde-host-test.so) is missing: it belongs beside pde-host or in its lib/pde-host folder", error);
  }
}

#ifdef HOST_KEYRING_MODULE
// The keyring's module, beside the test program as beside pde-host: of this build it gives its
// table; asked for another layout version it is refused.
TEST(HostModule, KeyringModuleOfThisBuildOnly) {
  const host::HostModuleIdentity keyring{host::kKeyringModuleFile, host::kKeyringModuleEntry, "the keyring module",
                                  host::kKeyringModuleVersion};
  std::string error;
  auto entries = static_cast<const host::KeyringModuleEntries*>(host::LoadHostModule(keyring, error));
  ASSERT_NE(nullptr, entries) << error;
  EXPECT_EQ(host::kKeyringModuleVersion, entries->version);
  EXPECT_NE(nullptr, entries->lookupDefaultCode);
  EXPECT_EQ(host::ExecutableFolder() + "/" + host::kKeyringModuleFile,
            host::FindHostModule(host::ExecutableFolder(), host::kKeyringModuleFile));

  host::HostModuleIdentity newer = keyring;
  newer.version = host::kKeyringModuleVersion + 1;
  error.clear();
  EXPECT_EQ(nullptr, host::OpenHostModule(HOST_KEYRING_MODULE, newer, error));
  EXPECT_NE(std::string::npos, error.find("is not one of this pde-host")) << error;
}
#endif

}  // namespace
