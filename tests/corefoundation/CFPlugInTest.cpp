// Plug-ins: registration from Info.plist, factory lookup by type, instance creation through the
// bundle's code, instance counts and the end of registration with the plug-in.
#include "corefoundation/CFIOTestSupport.h"

#include <filesystem>

using namespace cfio_test;

namespace {

// IDs declared in data/TestPlugIn.plugin/Contents/Info.plist.
constexpr const char* kTestType = "6E0C9A6C-4B4B-4C1E-9F3D-2C7A1D5E8B01";
// Served by kFactory according to the Info.plist, although the factory function itself refuses to
// create it.
constexpr const char* kOtherType = "7D1B2C3E-5A6F-4789-90AB-CDEF01234504";
constexpr const char* kFactory = "0F4D6B2E-8C3A-4E55-A1B7-93C2D4E6F802";
// Registers like any other factory, but the function named for it is not in the plug-in's code, so
// only creating an instance fails.
constexpr const char* kMissingFunctionFactory = "3A9E51C7-2D64-4B0A-8E1F-5C7B9D2A4E03";
// A well-formed ID that no plug-in declares.
constexpr const char* kUnregistered = "FFFFFFFF-0000-0000-0000-000000000000";

// The string made by Str is a temporary that lives until the full expression ends, long enough for
// the parse.
CFRef<CFUUIDRef> UUID(const char* text) { return CFRef<CFUUIDRef>(CFUUIDCreateFromString(nullptr, Str(text).get())); }

// Keeps the array's order, which the tests compare too, and gives an empty list for a null array.
std::vector<std::string> UUIDStrings(CFArrayRef array) {
  std::vector<std::string> out;
  for (CFIndex i = 0; array && i < CFArrayGetCount(array); ++i)
    out.push_back(UTF8(CFRef<CFStringRef>(CFUUIDCreateString(nullptr, static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(array, i)))).get()));
  return out;
}

// Without a plug-in the search covers everything registered in the process; with one, only the
// factories that plug-in provides.
std::vector<std::string> FactoriesFor(const char* type, CFPlugInRef plugIn = nullptr) {
  CFRef<CFUUIDRef> id = UUID(type);
  CFRef<CFArrayRef> found(plugIn ? CFPlugInFindFactoriesForPlugInTypeInPlugIn(id.get(), plugIn)
                                 : CFPlugInFindFactoriesForPlugInType(id.get()));
  // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to return
  // one. UUIDStrings copes with the null that may follow.
  EXPECT_TRUE(found);  // always an array, empty when nothing serves the type
  return UUIDStrings(found.get());
}

CFIndex Instances(const char* factory) { return CFPlugInGetInstanceCountForFactory(UUID(factory).get()); }

// The result is a COM-style object, not a CF one, so it is not wrapped in a CFRef: the caller must
// give up each reference through the object's own Release. Null means that creation failed.
IUnknownVTbl** CreateInstance(const char* factory, const char* type) {
  return static_cast<IUnknownVTbl**>(CFPlugInInstanceCreate(nullptr, UUID(factory).get(), UUID(type).get()));
}

// Opens the test plug-in; its Info.plist has two bad entries, reported on standard error.
CFRef<CFPlugInRef> OpenTestPlugIn(std::vector<std::string>* report = nullptr) {
  // Google Test allows one capture of standard error at a time. It is ended before this returns,
  // so a test can start its own afterwards.
  testing::internal::CaptureStderr();
  CFRef<CFPlugInRef> plugIn(CFPlugInCreate(nullptr, PathURL(CF_TEST_PLUGIN_BUNDLE, true).get()));
  std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  if (report) *report = lines;
  return plugIn;
}

TEST(PlugIn, RegistersTheFactoriesOfItsTypes) {
  std::vector<std::string> report;
  CFRef<CFPlugInRef> plugIn = OpenTestPlugIn(&report);
  ASSERT_TRUE(plugIn);
  // The entry keyed "not-a-uuid" and the type's unknown factory are skipped, each with a line.
  ASSERT_EQ(report.size(), 2u);
  for (const std::string& line : report) EXPECT_NE(line.find("skipped"), std::string::npos) << line;

  // The factory whose function is missing is listed as well, because registration reads only the
  // Info.plist and does not look into the code.
  EXPECT_EQ(FactoriesFor(kTestType), (std::vector<std::string>{kFactory, kMissingFunctionFactory}));
  EXPECT_EQ(FactoriesFor(kOtherType), (std::vector<std::string>{kFactory}));
  EXPECT_EQ(FactoriesFor(kTestType, plugIn.get()), (std::vector<std::string>{kFactory, kMissingFunctionFactory}));
  EXPECT_TRUE(FactoriesFor(kUnregistered).empty());
  // A null type also gets an empty array, not null.
  CFRef<CFArrayRef> none(CFPlugInFindFactoriesForPlugInType(nullptr));
  EXPECT_EQ(CFArrayGetCount(none.get()), 0);

  // A plug-in is its bundle.
  EXPECT_EQ(CFPlugInGetBundle(plugIn.get()), plugIn.get());
  EXPECT_EQ(CFPlugInGetTypeID(), CFBundleGetTypeID());
  EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("com.example.cftest.plugin")), plugIn.get());
}

// The second opening finds the live plug-in and returns the same object. The empty report shows
// that the Info.plist was not processed again, since its two bad entries would have been reported
// once more.
TEST(PlugIn, OpeningTwiceRegistersOnce) {
  CFRef<CFPlugInRef> first = OpenTestPlugIn();
  std::vector<std::string> report;
  CFRef<CFPlugInRef> second = OpenTestPlugIn(&report);
  EXPECT_EQ(first.get(), second.get());
  EXPECT_TRUE(report.empty());
  EXPECT_EQ(FactoriesFor(kOtherType), (std::vector<std::string>{kFactory}));
}

TEST(PlugIn, InstanceCreateLoadsTheCodeAndCallsTheFactory) {
  CFRef<CFPlugInRef> plugIn = OpenTestPlugIn();
  // Opening only registers; the code is loaded when the first instance is asked for.
  EXPECT_FALSE(CFBundleIsExecutableLoaded(plugIn.get()));
  IUnknownVTbl** object = CreateInstance(kFactory, kTestType);
  ASSERT_TRUE(object);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(plugIn.get()));
  EXPECT_EQ(Instances(kFactory), 1);

  // The object answers IUnknown with itself.
  void* same = nullptr;
  EXPECT_EQ((*object)->QueryInterface(object, CFUUIDGetUUIDBytes(IUnknownUUID), &same), S_OK);
  EXPECT_EQ(same, object);
  // Creation gave one reference and QueryInterface added a second, so this leaves 1 and the next
  // Release leaves 0. The factory's count follows objects, not references, and so stays at 1 until
  // the object is gone.
  EXPECT_EQ((*object)->Release(object), 1u);
  EXPECT_EQ(Instances(kFactory), 1);
  EXPECT_EQ((*object)->Release(object), 0u);
  EXPECT_EQ(Instances(kFactory), 0);
}

TEST(PlugIn, InstanceCreateFailsCleanly) {
  CFRef<CFPlugInRef> plugIn = OpenTestPlugIn();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CreateInstance(kMissingFunctionFactory, kTestType));
  std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("no factory function NoSuchFactoryFunction"), std::string::npos) << lines[0];

  EXPECT_FALSE(CreateInstance(kFactory, kOtherType));  // the factory itself refuses the type
  // A refused creation must leave no instance counted, or the code would seem to be in use.
  EXPECT_EQ(Instances(kFactory), 0);
  EXPECT_FALSE(CreateInstance(kUnregistered, kTestType));
  EXPECT_FALSE(CFPlugInInstanceCreate(nullptr, nullptr, UUID(kTestType).get()));
}

TEST(PlugIn, RegistrationEndsWithThePlugIn) {
  // The returned CFRef is a temporary destroyed at the end of this statement, and with it goes the
  // last reference to the plug-in.
  OpenTestPlugIn();  // opened and released at once
  EXPECT_TRUE(FactoriesFor(kTestType).empty());
  EXPECT_FALSE(CreateInstance(kFactory, kTestType));
  EXPECT_FALSE(CFBundleGetBundleWithIdentifier(CFSTR("com.example.cftest.plugin")));
}

TEST(PlugIn, CodeStaysLoadedWhileInstancesLive) {
  CFRef<CFPlugInRef> plugIn = OpenTestPlugIn();
  IUnknownVTbl** object = CreateInstance(kFactory, kTestType);
  ASSERT_TRUE(object);
  testing::internal::CaptureStderr();
  // With an instance alive the request is turned down with one line on standard error, and the
  // code stays loaded.
  CFBundleUnloadExecutable(plugIn.get());
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 1u);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(plugIn.get()));

  // Releasing the plug-in while the object lives must not unmap the object's code.
  plugIn.reset();
  // This call runs through the object's table into the plug-in's code, so it would crash if
  // dropping the plug-in had unmapped it. The instance count can still be read after the plug-in
  // is gone.
  EXPECT_EQ((*object)->Release(object), 0u);
  EXPECT_EQ(Instances(kFactory), 0);
}

TEST(PlugIn, SymbolsOfTheCodeAreFoundByName) {
  CFRef<CFPlugInRef> plugIn = OpenTestPlugIn();
  // Nothing has loaded the code yet; looking up a name does it on demand.
  auto answer = reinterpret_cast<int (*)()>(CFBundleGetFunctionPointerForName(plugIn.get(), CFSTR("TestPlugInAnswer")));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer(), 42);
  auto data = static_cast<int*>(CFBundleGetDataPointerForName(plugIn.get(), CFSTR("TestPlugInData")));
  ASSERT_TRUE(data);
  EXPECT_EQ(*data, 7);
  EXPECT_FALSE(CFBundleGetFunctionPointerForName(plugIn.get(), CFSTR("NoSuchSymbol")));

  // No instance exists, so this time the unload takes effect. The pointers answer and data are
  // dead from here on and must not be used.
  CFBundleUnloadExecutable(plugIn.get());
  EXPECT_FALSE(CFBundleIsExecutableLoaded(plugIn.get()));
  EXPECT_TRUE(CFBundleGetFunctionPointerForName(plugIn.get(), CFSTR("TestPlugInAnswer")));  // loads again
}

TEST(PlugIn, AFactoryIDBelongsToTheFirstPlugInThatDeclaresIt) {
  // Declared first so that it is destroyed last, after the plug-in opened from the folder has been
  // released.
  TempDir dir;
  std::filesystem::copy(CF_TEST_PLUGIN_BUNDLE, dir / "Copy.plugin", std::filesystem::copy_options::recursive);
  // Has to be opened before the copy: both declare the same IDs, and the first to register keeps
  // them.
  CFRef<CFPlugInRef> original = OpenTestPlugIn();
  testing::internal::CaptureStderr();
  CFRef<CFPlugInRef> copy(CFPlugInCreate(nullptr, PathURL(dir / "Copy.plugin", true).get()));
  std::string report = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(copy);
  EXPECT_NE(original.get(), copy.get());
  EXPECT_NE(report.find("is already registered"), std::string::npos) << report;
  EXPECT_EQ(FactoriesFor(kOtherType), (std::vector<std::string>{kFactory}));
  // The copy opens as a plug-in of its own but provides no factory, because its claim to the ID
  // was turned down.
  EXPECT_TRUE(FactoriesFor(kOtherType, copy.get()).empty());
}

// Counts are kept by factory ID alone, so an ID that no plug-in declares can be counted too. Each
// add needs one remove.
TEST(PlugInInstances, AreCountedPerFactoryWithoutRegistration) {
  CFRef<CFUUIDRef> id = UUID("12345678-1234-1234-1234-123456789ABC");
  CFPlugInAddInstanceForFactory(id.get());
  CFPlugInAddInstanceForFactory(id.get());
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(id.get()), 2);
  CFPlugInRemoveInstanceForFactory(id.get());
  CFPlugInRemoveInstanceForFactory(id.get());
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(id.get()), 0);
  testing::internal::CaptureStderr();
  CFPlugInRemoveInstanceForFactory(id.get());  // unbalanced: reported, the count stays at 0
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 1u);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(id.get()), 0);
  // A null ID is ignored by both calls and has a count of 0.
  CFPlugInAddInstanceForFactory(nullptr);
  CFPlugInRemoveInstanceForFactory(nullptr);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(nullptr), 0);
}

}  // namespace
