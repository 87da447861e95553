// The assembled Accounting.plugin, loaded the way the print dialog loads it: through CFPlugIn.
#include "BundleExports.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Printing/PDEInterface.h>
#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>
#include <cstring>
#include <string>

// The bundle's image manager, opaque to a PDE that reaches it through its C names.
class ImageImportManager;

namespace {

CFRef<CFURLRef> bundleURL() {
  const std::string dir = testsupport::AccountingBundleDir();
  if (dir.empty()) return CFRef<CFURLRef>();
  return CFRef<CFURLRef>(CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(dir.c_str()),
                                                                 static_cast<CFIndex>(dir.size()), true));
}

TEST(Bundle, InfoAndStringsTableAreReadable) {
  CFRef<CFURLRef> url = bundleURL();
  ASSERT_TRUE(url);
  CFRef<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
  ASSERT_TRUE(bundle);
  EXPECT_TRUE(CFEqual(CFBundleGetValueForInfoDictionaryKey(bundle.get(), kCFBundleDevelopmentRegionKey), CFSTR("English")));
  CFTypeRef helpBook = CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("CFBundleHelpBookName"));
  ASSERT_NE(helpBook, nullptr);
  EXPECT_EQ(CFGetTypeID(helpBook), CFStringGetTypeID());
  // Keys from the start, the middle and the end of the table: the whole file parses.
  struct Entry {
    CFStringRef key;
    CFStringRef text;
  };
  const Entry entries[] = {{CFSTR("Accounting"), CFSTR("Accounting")},
                           {CFSTR("Default Account ID:"), CFSTR("Account ID:")},
                           {CFSTR("Cancel Alert"), CFSTR("The job was not printed: no accounting codes were entered.")},
                           {CFSTR("UseJobSetting"), CFSTR("UseJobSetting")}};
  for (const Entry& e : entries) {
    CFRef<CFStringRef> text(CFBundleCopyLocalizedString(bundle.get(), e.key, CFSTR("STRING NOT FOUND"), nullptr));
    EXPECT_TRUE(CFEqual(text.get(), e.text));
  }
}

TEST(Bundle, HostDrivesThePaneThroughThePlugInInterface) {
  CFRef<CFURLRef> url = bundleURL();
  ASSERT_TRUE(url);
  CFRef<CFPlugInRef> plugIn(CFPlugInCreate(kCFAllocatorDefault, url.get()));
  ASSERT_TRUE(plugIn);
  CFBundleRef bundle = CFPlugInGetBundle(plugIn.get());
  EXPECT_TRUE(CFEqual(CFBundleGetIdentifier(bundle), CFSTR("com.sarvi.print.pde.Accounting_kp240mnc")));

  // The Info.plist registers the one factory for the PDE type.
  CFRef<CFArrayRef> factories(CFPlugInFindFactoriesForPlugInTypeInPlugIn(kPDETypeID, plugIn.get()));
  ASSERT_TRUE(factories);
  ASSERT_EQ(CFArrayGetCount(factories.get()), 1);
  CFUUIDRef factoryID = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories.get(), 0));
  CFRef<CFStringRef> factoryText(CFUUIDCreateString(kCFAllocatorDefault, factoryID));
  EXPECT_EQ(CFStringCompare(factoryText.get(), CFSTR("A3DC874A-1B23-49DF-835F-6D7CD55AF9C7"), kCFCompareCaseInsensitive),
            kCFCompareEqualTo);

  // Only the entry point, the hooks and the current session are visible from outside.
  EXPECT_NE(CFBundleGetFunctionPointerForName(bundle, CFSTR("AccountingPluginFactory")), nullptr);
  EXPECT_NE(CFBundleGetFunctionPointerForName(bundle, CFSTR("SarviPDEOpen")), nullptr);
  EXPECT_NE(CFBundleGetFunctionPointerForName(bundle, CFSTR("SarviPDETerminate")), nullptr);
  using SessionGetter = PMPrintSession (*)();
  SessionGetter currentSession =
      reinterpret_cast<SessionGetter>(CFBundleGetFunctionPointerForName(bundle, CFSTR("GetCurrentPrintSession")));
  ASSERT_NE(currentSession, nullptr);
  EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, CFSTR("_Z17PDEFailAllocationj")), nullptr) << "the test seam is exported";
  EXPECT_EQ(CFBundleGetDataPointerForName(bundle, CFSTR("gContext")), nullptr);

  IUnknownVTbl** unknown = static_cast<IUnknownVTbl**>(CFPlugInInstanceCreate(kCFAllocatorDefault, factoryID, kPDETypeID));
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(factoryID), 1);
  PDEInterface* pde = nullptr;
  ASSERT_EQ((*unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(kPDEInterfaceID),
                                       reinterpret_cast<LPVOID*>(&pde)), S_OK);
  ASSERT_NE(pde, nullptr);
  EXPECT_EQ((*unknown)->Release(unknown), 0u);
  EXPECT_EQ(CFPlugInGetInstanceCountForFactory(factoryID), 0);

  const PDEInterfaceTable* slots = pde->vtable;
  PMPlugInAPIVersion version{};
  EXPECT_EQ(slots->GetAPIVersion(pde, &version), noErr);
  EXPECT_EQ(version.buildVersionMajor, 1u);
  EXPECT_EQ(version.baseVersionMajor, 1u);

  PMPDEContext context = nullptr;
  OSType creator = 0;
  CFStringRef kind = nullptr;
  CFStringRef title = nullptr;
  UInt32 maxH = 0, maxV = 0;
  ASSERT_EQ(slots->Prolog(&context, &creator, &kind, &title, &maxH, &maxV), noErr);
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(CFEqual(title, CFSTR("Accounting")));
  EXPECT_TRUE(CFEqual(kind, CFSTR("com.sarvi.print.pde.AccountingKind")));
  EXPECT_EQ(creator, PDE_FOUR_CHAR('p', 'd', 'e', ' '));

  // The print dialog's window, pane, Print button and session.
  WindowRef window = nullptr;
  Rect bounds{100, 100, 600, 800};
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &window), noErr);
  ControlRef pane = nullptr;
  Rect paneBounds{10, 20, static_cast<SInt16>(10 + maxV), static_cast<SInt16>(20 + maxH)};
  ASSERT_EQ(CreateUserPaneControl(window, &paneBounds, 0, &pane), noErr);
  CFRef<PMPrintSession> session;
  ASSERT_EQ(PMCreateSession(session.out()), kPMNoError);
  CFRef<PMTicketRef> ticket;
  ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()), kPMNoError);
  ASSERT_EQ(PMSessionSetPrintSettingsTicket(session.get(), ticket.get()), kPMNoError);

  PMPDEFlags flags = 0;
  EXPECT_EQ(slots->Initialize(context, &flags, 0, pane, session.get()), noErr);
  EXPECT_EQ(currentSession(), session.get());
  EXPECT_EQ(slots->Open(context), noErr);
  EXPECT_EQ(slots->Sync(context, session.get(), kSyncDirectionSetTicket), noErr);
  CFArrayRef titles = nullptr;
  CFArrayRef summaries = nullptr;
  EXPECT_EQ(slots->GetSummaryText(context, &titles, &summaries), noErr);
  EXPECT_EQ(titles, nullptr);
  EXPECT_EQ(slots->Close(context), noErr);
  EXPECT_EQ(slots->Terminate(context, noErr), noErr);
  EXPECT_EQ(currentSession(), nullptr);
  EXPECT_EQ(slots->Release(&pde), noErr);
  EXPECT_EQ(pde, nullptr);
  DisposeWindow(window);
}

}  // namespace

// The accounting popups' setting maps are exported as data with C linkage; each read through the
// bundle is the table the pane fills its popups from (its first key and value).
TEST(Bundle, ExportsTheAccountingMaps) {
  CFRef<CFURLRef> url = bundleURL();
  ASSERT_TRUE(url);
  CFRef<CFPlugInRef> plugIn(CFPlugInCreate(kCFAllocatorDefault, url.get()));
  ASSERT_TRUE(plugIn);
  CFBundleRef bundle = CFPlugInGetBundle(plugIn.get());
  const struct {
    CFStringRef symbol;
    CFStringRef firstKey;
    SInt32 secondValue;
  } maps[] = {{CFSTR("AccountingMap"), CFSTR("None"), 3},
              {CFSTR("AccountingTypeMap"), CFSTR("Default Group Account"), 2},
              {CFSTR("AccountingPromptMap"), CFSTR("Do Not Prompt"), 2},
              {CFSTR("AccountingNetworkPromptMap"), CFSTR("Do Not Prompt"), 2}};
  for (const auto& m : maps) {
    void* data = CFBundleGetDataPointerForName(bundle, m.symbol);
    ASSERT_NE(data, nullptr);
    // The record layout starts with the key and the value; the stride is the whole record's.
    struct Record {
      CFStringRef localizedKey;
      SInt32 ticketValue;
      UInt32 commandID;
      CFStringRef featureName;
      Boolean featureInstalled;
    };
    const Record* records = static_cast<const Record*>(data);
    EXPECT_TRUE(CFEqual(records[0].localizedKey, m.firstKey));
    EXPECT_EQ(records[0].ticketValue, 1);
    EXPECT_EQ(records[1].ticketValue, m.secondValue);
  }
}

// Every name of the export list is found in the bundle, with C linkage, as a function or as data
// (the maker's other PDEs reach the support library this way); the support library's
// process-wide state (the installed-feature store, the cached PPD) is not exported.
TEST(Bundle, ExportsTheSupportLibraryByName) {
  CFRef<CFURLRef> url = bundleURL();
  ASSERT_TRUE(url);
  CFRef<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
  ASSERT_TRUE(bundle);
  for (const BundleExport& e : kBundleExports) {
    CFRef<CFStringRef> symbol(CFStringCreateWithCString(kCFAllocatorDefault, e.name, kCFStringEncodingUTF8));
    void* found = e.data ? CFBundleGetDataPointerForName(bundle.get(), symbol.get())
                         : CFBundleGetFunctionPointerForName(bundle.get(), symbol.get());
    EXPECT_NE(found, nullptr) << e.name;
  }
  for (CFStringRef hidden : {CFSTR("featureMap"), CFSTR("installableOptionsDict"), CFSTR("ppd")})
    EXPECT_EQ(CFBundleGetDataPointerForName(bundle.get(), hidden), nullptr);
}

// The linker version script names exactly the export list: no name is exported that the list
// does not know, and none of the list is left out of the script.
TEST(Bundle, TheVersionScriptExportsExactlyTheList) {
  std::ifstream in(PLUGIN_VERSION_SCRIPT);
  ASSERT_TRUE(in) << PLUGIN_VERSION_SCRIPT;
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Comments out, then the words of the global: section.
  for (size_t open; (open = script.find("/*")) != std::string::npos;) {
    size_t close = script.find("*/", open);
    script.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
  }
  const size_t global = script.find("global:"), local = script.find("local:");
  ASSERT_NE(global, std::string::npos);
  ASSERT_NE(local, std::string::npos);
  std::istringstream words(script.substr(global + 7, local - global - 7));
  std::vector<std::string> patterns;
  for (std::string word; std::getline(words, word, ';');) {
    word.erase(0, word.find_first_not_of(" \t\n"));
    word.erase(word.find_last_not_of(" \t\n") + 1);
    if (!word.empty()) patterns.push_back(word);
  }
  auto matches = [](const std::string& pattern, const std::string& name) {
    if (!pattern.empty() && pattern.back() == '*') return name.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return name == pattern;
  };
  for (const BundleExport& e : kBundleExports) {
    EXPECT_TRUE(std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return matches(p, e.name); }))
        << e.name << " is in the list but not in the version script";
  }
  for (const std::string& p : patterns) {
    EXPECT_TRUE(std::any_of(std::begin(kBundleExports), std::end(kBundleExports),
                            [&](const BundleExport& e) { return matches(p, e.name); }))
        << p << " is in the version script but not in the list";
  }
}

// Another PDE makes an image manager over its folders and looks pictures and icons up with the
// bundle's C names alone, found with dlsym; what it gets stays valid while a manager lives, and
// nothing is found once the last one is deleted.
TEST(Bundle, AnotherPDECreatesAnImageManagerAndLooksUpThroughDlsym) {
  AccountingExecutable executable;
  ASSERT_TRUE(executable);
  using Create = ImageImportManager* (*)(const FSRef*);
  using Delete = void (*)(ImageImportManager*);
  using IconLookup = IconRef (*)(CFStringRef);
  using ImageLookup = CGImageRef (*)(CFStringRef);
  auto create = executable.symbol<Create>("CreateImageImportManager");
  auto destroy = executable.symbol<Delete>("DeleteImageImportManager");
  auto icon = executable.symbol<IconLookup>("ImageImportManagerIconForFilename");
  auto image = executable.symbol<ImageLookup>("ImageImportManagerImageForFilename");
  ASSERT_TRUE(create && destroy && icon && image);

  // The bundle's own Resources folder, and a folder with an icon family beside it.
  const std::string resources = testsupport::AccountingBundleDir() + "/Contents/Resources";
  FSRef resourcesRef{}, iconsRef{};
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(resources.c_str()), &resourcesRef, nullptr), noErr);
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(PLUGIN_TEST_SUPPORT_IMAGES), &iconsRef, nullptr), noErr);
  EXPECT_EQ(create(nullptr), nullptr);
  EXPECT_EQ(image(CFSTR("Accounting-On.gif")), nullptr) << "found before any manager";

  ImageImportManager* first = create(&resourcesRef);
  ASSERT_NE(first, nullptr);
  ImageImportManager* second = create(&iconsRef);
  ASSERT_NE(second, nullptr);
  struct Case {
    CFStringRef name;
    bool icon, image;
  };
  const Case cases[] = {
      {CFSTR("Accounting-On.gif"), false, true},
      {CFSTR("ErrorIcon.gif"), false, true},
      {CFSTR("Badge.icns"), true, false},
      {CFSTR("Missing.gif"), false, false},
      {nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? CFStringGetCStringPtr(c.name, kCFStringEncodingUTF8) : "NULL");
    IconRef foundIcon = icon(c.name);
    CGImageRef foundImage = image(c.name);
    EXPECT_EQ(foundIcon != nullptr, c.icon);
    EXPECT_EQ(foundImage != nullptr, c.image);
    // The caches answer with the same borrowed objects.
    EXPECT_EQ(icon(c.name), foundIcon);
    EXPECT_EQ(image(c.name), foundImage);
  }
  CGImageRef on = image(CFSTR("Accounting-On.gif"));
  EXPECT_GT(CGImageGetWidth(on), 0u);

  destroy(first);
  EXPECT_EQ(image(CFSTR("Accounting-On.gif")), on) << "a live manager keeps what was handed out";
  destroy(second);
  destroy(nullptr);
  EXPECT_EQ(image(CFSTR("Accounting-On.gif")), nullptr);
  EXPECT_EQ(icon(CFSTR("Badge.icns")), nullptr);
}
