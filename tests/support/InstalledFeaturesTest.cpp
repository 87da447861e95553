// The installed-feature store over real PPD files opened with libcups, and private bundles from
// a host bundle's PlugIns folder.
#include "support/SupportTestSupport.h"

#include <Support/InstalledFeatures.h>

#include <gtest/gtest.h>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using supporttest::DataPath;
using supporttest::S;
using supporttest::Str;

namespace {

// Each row pairs a feature name with an option keyword, the choice it must have, a string key and
// a value. The tests load the table with a PPD's default choices, then ask for features by name. A
// row holds when its keyword is null or the stored choice equals the row's choice exactly. With
// EXFinisher at Booklet, row 10 fails, row 11 gives the value, and the text comes from row 12
// because row 11 has no key.
const InstalledFeatureMap kTable[] = {
    {CFSTR("Tray3"), CFSTR("EXOptionalTray3"), CFSTR("True"), CFSTR("Tray3"), 3},
    // Several variants: the first that holds gives the value, the first with a key the text.
    {CFSTR("Finisher"), CFSTR("EXFinisher"), CFSTR("Stapler"), CFSTR("Stapler"), 10},
    {CFSTR("Finisher"), CFSTR("EXFinisher"), CFSTR("Booklet"), nullptr, 11},
    {CFSTR("Finisher"), CFSTR("EXFinisher"), CFSTR("Booklet"), CFSTR("Booklet"), 12},
    {CFSTR("Disk"), CFSTR("EXDisk"), CFSTR("True"), CFSTR("Plain"), 20},
    {CFSTR("Always"), nullptr, nullptr, CFSTR("Heavy"), 30},
    // An unconditional row without a key ends the text lookup.
    {CFSTR("AlwaysNoKey"), nullptr, nullptr, nullptr, 40},
    {CFSTR("AlwaysNoKey"), CFSTR("EXOptionalTray3"), CFSTR("True"), CFSTR("Tray3"), 41},
    {CFSTR("CaseTray"), CFSTR("EXOptionalTray3"), CFSTR("true"), CFSTR("Tray3"), 50},
    {CFSTR("MissingKey"), nullptr, nullptr, CFSTR("NoSuchKey"), 60},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

// A PPD opened from data/, closed at the end; the store is emptied before and after.
class InstalledFeatures : public ::testing::Test {
 protected:
  // The store is global and refuses a second load while it is filled, so anything left by another
  // test would make this test's load answer false.
  void SetUp() override { UnloadInstallableOptions(); }
  void TearDown() override {
    UnloadInstallableOptions();
    if (ppd_) ppdClose(ppd_);
  }
  // The fixture owns the returned handle. Each call closes the one before, so a pointer from an
  // earlier call must not be used afterwards. A failed open is recorded without ending the test,
  // and null comes back.
  ppd_file_t* Open(const char* name) {
    if (ppd_) ppdClose(ppd_);
    ppd_ = ppdOpenFile(DataPath(name).c_str());
    EXPECT_NE(ppd_, nullptr) << name;
    return ppd_;
  }
  ppd_file_t* ppd_ = nullptr;
};

TEST_F(InstalledFeatures, StoreHoldsTheInstallableDefaults) {
  ASSERT_TRUE(LoadInstallableOptions(Open("Installable.ppd"), kTable));
  // This compares addresses: the store refers to the caller's array and does not copy it, so a
  // table has to outlive its use by the store.
  EXPECT_EQ(featureMap, kTable);
  struct Case {
    const char* keyword;
    const char* choice;  // nullptr: not in the store
  };
  const Case cases[] = {
      {"EXOptionalTray3", "True"}, {"EXFinisher", "Booklet"}, {"EXDisk", "False"},
      {"InputSlot", nullptr},      // outside the group
      {"exfinisher", nullptr},     // keywords compare exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword);
    CFStringRef choice = nullptr;
    EXPECT_EQ(getInstallableOptionValue(S(c.keyword).get(), &choice), c.choice != nullptr);
    if (c.choice) {
      EXPECT_EQ(Str(choice), c.choice);
    }
  }
  EXPECT_FALSE(getInstallableOptionValue(nullptr, nullptr));
}

TEST_F(InstalledFeatures, FeaturesAnswerThroughTheTable) {
  ASSERT_TRUE(LoadInstallableOptions(Open("Installable.ppd"), kTable));
  CFRef<CFBundleRef> bundle = supporttest::MapsBundle();
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    bool installed;
    SInt32 value;      // -7: left unchanged
    const char* text;  // nullptr: no text
  };
  // CaseTray fails because its row asks for "true" while the store holds "True", and tray3 fails
  // because feature names compare exactly too. MissingKey is installed, but its key finds no
  // string in the bundle, so a placeholder comes back instead of null.
  const Case cases[] = {
      {"Tray3", true, 3, "Tray 3"},
      {"Finisher", true, 11, "Booklet Finisher"},
      {"Disk", false, -7, nullptr},
      {"Always", true, 30, "Heavy Paper"},
      {"AlwaysNoKey", true, 40, nullptr},
      {"CaseTray", false, -7, nullptr},
      {"MissingKey", true, 60, "STRING NOT FOUND"},
      {"Nobody", false, -7, nullptr},
      {"tray3", false, -7, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getInstalledFeature(S(c.name).get()), c.installed);
    // No row has the value -7, so a failed query that wrote to the output, even a zero, would
    // show.
    SInt32 value = -7;
    EXPECT_EQ(getInstallableOptionTicketValue(S(c.name).get(), &value), c.installed);
    EXPECT_EQ(value, c.value);
    CFRef<CFStringRef> text(CopyLocalizedStringForInstalledFeatureFromPlugin(S(c.name).get(), bundle.get()));
    EXPECT_EQ(text ? Str(text.get()) : std::string("<none>"), c.text ? c.text : "<none>");
  }
  EXPECT_FALSE(getInstalledFeature(nullptr));
  EXPECT_FALSE(getInstallableOptionTicketValue(CFSTR("Tray3"), nullptr));
  EXPECT_EQ(CopyLocalizedStringForInstalledFeatureFromPlugin(CFSTR("Tray3"), nullptr), nullptr);
}

TEST_F(InstalledFeatures, LoadingMarksTheDefaultsNotTheJobsChoices) {
  ppd_file_t* ppd = Open("Installable.ppd");
  ASSERT_NE(ppd, nullptr);
  ppdMarkOption(ppd, "EXFinisher", "Stapler");
  ppdMarkOption(ppd, "EXDisk", "True");
  // Loading puts the handle back to its defaults before reading it. Stapler would have given 10
  // for Finisher and True would have installed Disk; the defaults Booklet and False give 11 and
  // not installed.
  ASSERT_TRUE(LoadInstallableOptions(ppd, kTable));
  SInt32 value = 0;
  EXPECT_TRUE(getInstallableOptionTicketValue(CFSTR("Finisher"), &value));
  EXPECT_EQ(value, 11);
  EXPECT_FALSE(getInstalledFeature(CFSTR("Disk")));
  // Later marks on the handle do not reach the store.
  ppdMarkOption(ppd, "EXOptionalTray3", "False");
  // The store keeps its own record of the choices: Tray3 still holds although the handle is now
  // marked False.
  EXPECT_TRUE(getInstalledFeature(CFSTR("Tray3")));
}

TEST_F(InstalledFeatures, APpdWithoutTheGroupLoadsAnEmptyStore) {
  for (const char* name : {"NoInstallable.ppd", "LowerCaseGroup.ppd"}) {
    SCOPED_TRACE(name);
    // Without this the second file's load would be refused, because the first one's empty store
    // still counts as loaded.
    UnloadInstallableOptions();
    // False here does not mean that nothing was set up: the dictionary exists without entries and
    // the table is in place. Conditional rows such as Tray3 then fail, while the unconditional
    // Always still holds.
    EXPECT_FALSE(LoadInstallableOptions(Open(name), kTable));
    EXPECT_NE(installableOptionsDict, nullptr);
    EXPECT_EQ(featureMap, kTable);
    EXPECT_EQ(CFDictionaryGetCount(installableOptionsDict), 0);
    EXPECT_FALSE(getInstalledFeature(CFSTR("Tray3")));
    EXPECT_TRUE(getInstalledFeature(CFSTR("Always")));
    // Loaded already, though false was answered: a second load changes nothing.
    EXPECT_FALSE(LoadInstallableOptions(Open("Installable.ppd"), kTable));
    EXPECT_FALSE(getInstalledFeature(CFSTR("Tray3")));
  }
}

TEST_F(InstalledFeatures, LoadAndUnloadMoveBetweenEmptyAndLoaded) {
  // Its one row before the end marker has no condition and the value 99, where kTable gives Tray3
  // the value 3, so the value tells which table answered.
  const InstalledFeatureMap other[] = {{CFSTR("Tray3"), nullptr, nullptr, nullptr, 99}, {nullptr, nullptr, nullptr, nullptr, 0}};
  ppd_file_t* ppd = Open("Installable.ppd");
  ASSERT_NE(ppd, nullptr);
  // Without a handle or a table nothing is loaded and every query says "not installed".
  EXPECT_FALSE(LoadInstallableOptions(nullptr, kTable));
  EXPECT_FALSE(LoadInstallableOptions(ppd, nullptr));
  EXPECT_EQ(installableOptionsDict, nullptr);
  EXPECT_EQ(featureMap, nullptr);
  SInt32 value = -7;
  EXPECT_FALSE(getInstalledFeature(CFSTR("Always")));
  EXPECT_FALSE(getInstallableOptionTicketValue(CFSTR("Always"), &value));
  EXPECT_EQ(value, -7);
  EXPECT_FALSE(getInstallableOptionValue(CFSTR("EXDisk"), nullptr));
  CFRef<CFBundleRef> bundle = supporttest::MapsBundle();
  EXPECT_EQ(CopyLocalizedStringForInstalledFeatureFromPlugin(CFSTR("Always"), bundle.get()), nullptr);

  ASSERT_TRUE(LoadInstallableOptions(ppd, kTable));
  // A refused load leaves the current table in force, so Tray3 still gives 3 and not 99.
  EXPECT_FALSE(LoadInstallableOptions(ppd, other));
  EXPECT_EQ(featureMap, kTable);
  EXPECT_TRUE(getInstallableOptionTicketValue(CFSTR("Tray3"), &value));
  EXPECT_EQ(value, 3);

  UnloadInstallableOptions();
  UnloadInstallableOptions();
  EXPECT_EQ(installableOptionsDict, nullptr);
  EXPECT_EQ(featureMap, nullptr);
  EXPECT_TRUE(LoadInstallableOptions(ppd, other));
  EXPECT_TRUE(getInstallableOptionTicketValue(CFSTR("Tray3"), &value));
  EXPECT_EQ(value, 99);
}

// A host bundle whose PlugIns folder holds the test plug-in, a bundle whose code is no
// library, and nothing else.
TEST(PrivateBundle, LoadsOnlyBundlesWhoseCodeLoads) {
  supporttest::TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  std::string host = temp.file("Host.plugin");
  std::filesystem::create_directories(host + "/Contents/PlugIns");
  std::filesystem::copy_file(DataPath("Maps.bundle/Contents/Info.plist"), host + "/Contents/Info.plist");
  // The link's target must be absolute, because a relative one would be resolved from the PlugIns
  // folder and not from the test's working directory.
  std::filesystem::create_directory_symlink(std::filesystem::canonical(SUPPORT_TEST_PLUGIN_BUNDLE),
                                            host + "/Contents/PlugIns/Good.plugin");
  std::string broken = host + "/Contents/PlugIns/Broken.plugin/Contents";
  std::filesystem::create_directories(broken + "/MacOS");
  // The property list names an executable that exists, so the failure comes from loading the code
  // and not from a missing file.
  supporttest::WriteFile(broken + "/Info.plist",
                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
                         "<string>Broken</string><key>CFBundleIdentifier</key><string>com.example.broken</string>"
                         "</dict></plist>");
  supporttest::WriteFile(broken + "/MacOS/Broken", "not a shared library");

  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(host.c_str()),
                                                              static_cast<CFIndex>(host.size()), true));
  CFRef<CFBundleRef> hostBundle(CFBundleCreate(nullptr, url.get()));
  ASSERT_TRUE(hostBundle);

  struct Case {
    const char* name;
    bool loads;
  };
  const Case cases[] = {{"Good.plugin", true}, {"Absent.plugin", false}, {"Broken.plugin", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFBundleRef out = reinterpret_cast<CFBundleRef>(&temp);  // anything but NULL
    EXPECT_EQ(LoadPrivateBundle(hostBundle.get(), S(c.name).get(), &out), c.loads);
    // Takes over the reference that a successful load returns. On failure the call must have set
    // the output to NULL, or CFRef would treat the address of temp as a bundle to release.
    CFRef<CFBundleRef> loaded(out);
    EXPECT_EQ(loaded.get() != nullptr, c.loads);
    if (c.loads) {
      EXPECT_TRUE(CFBundleIsExecutableLoaded(loaded.get()));
    }
  }
  CFBundleRef out = reinterpret_cast<CFBundleRef>(&temp);
  EXPECT_FALSE(LoadPrivateBundle(nullptr, CFSTR("Good.plugin"), &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(LoadPrivateBundle(hostBundle.get(), CFSTR("Good.plugin"), nullptr));
}

}  // namespace
