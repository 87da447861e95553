// Directory bundles: opening, the bundles the process knows, Info.plist values, resources and
// localizations, localized strings, and loading the executable with the dynamic linker.
#include "CFBundleInternal.h"

#include "CFPropertyListInternal.h"
#include "CFStringInternal.h"
#include "CFURLInternal.h"

#include <CoreFoundation/CFPropertyList.h>
#include <PlatformBase/ElfCheck.h>
#include <PlatformBase/Excerpt.h>
#include <PlatformBase/FileRead.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

const CFStringRef kCFBundleInfoDictionaryVersionKey = CFSTR("CFBundleInfoDictionaryVersion");
const CFStringRef kCFBundleExecutableKey = CFSTR("CFBundleExecutable");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");
const CFStringRef kCFBundleDevelopmentRegionKey = CFSTR("CFBundleDevelopmentRegion");
const CFStringRef kCFBundleLocalizationsKey = CFSTR("CFBundleLocalizations");

namespace {

// The bundles alive in the process, by canonical path, not retained: a bundle leaves the list
// when its last reference goes. Never destroyed, so that late static destructors that release
// a bundle still find it.
std::vector<__CFBundle*>& liveBundles() {
  static auto* bundles = new std::vector<__CFBundle*>();
  return *bundles;
}

// A path or a name from outside as a diagnostic shows it: escaped and cut (PlatformBase/Excerpt.h).
std::string shown(std::string_view text) { return PlatformBase::Excerpt(text, PlatformBase::kShownPathChars); }

// One diagnostic line on standard error. Every outside text in it has gone through shown().
void report(const std::string& line) {
  std::string text = line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string errnoText(int status) { return std::strerror(status < 0 ? -status : status); }

bool isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool exists(const std::string& path, bool* directory = nullptr) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return false;
  if (directory) *directory = S_ISDIR(info.st_mode);
  return true;
}

// The names in a folder, sorted, without "." and ".."; empty when it cannot be read.
std::vector<std::string> listFolder(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A string value of the Info.plist, as UTF-8; empty when missing or not a string.
std::string infoString(const __CFBundle* bundle, CFStringRef key) {
  CFTypeRef value = bundle->info ? CFDictionaryGetValue(bundle->info.get(), key) : nullptr;
  return CFStringFrom(value) ? CFStringToUTF8(static_cast<CFStringRef>(value)) : std::string();
}

std::string resourcesPath(const __CFBundle* bundle) {
  return bundle->isMain ? bundle->path : bundle->path + "/Contents/Resources";
}

// True for a relative path inside a folder: no leading "/", no ".." component, no NUL. It keeps
// resource lookups inside the bundle whatever name they are given.
bool isInsidePath(std::string_view path) {
  if (path.empty()) return true;
  if (path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  for (const std::string& part : PlatformBase::PathComponents(path))
    if (part == "..") return false;
  return true;
}

// --- Localizations --------------------------------------------------------------------------

// Language codes and the English names that older bundles use for their .lproj folders.
struct LegacyLanguage {
  const char* code;
  const char* name;
};
constexpr LegacyLanguage kLegacyLanguages[] = {
    {"en", "English"},    {"fr", "French"},  {"de", "German"},   {"it", "Italian"},   {"es", "Spanish"},
    {"ja", "Japanese"},   {"nl", "Dutch"},   {"sv", "Swedish"},  {"da", "Danish"},    {"fi", "Finnish"},
    {"nb", "Norwegian"},  {"no", "Norwegian"}, {"pt", "Portuguese"}, {"ko", "Korean"}, {"pl", "Polish"},
    {"ru", "Russian"},    {"cs", "Czech"},   {"hu", "Hungarian"}, {"tr", "Turkish"},  {"el", "Greek"},
};

// Lower case with '-' as '_', for comparing localization names.
std::string normalized(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = c == '-' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The language code of a localization name: "fr" for "fr_CA", "French" or "fr".
std::string languageCode(std::string_view name) {
  std::string norm = normalized(name);
  // The English names are letters only, so comparing without case is comparing normalized.
  auto sameLetters = [](std::string_view lower, std::string_view legacy) {
    if (lower.size() != legacy.size()) return false;
    for (size_t i = 0; i < lower.size(); ++i)
      if (lower[i] != std::tolower(static_cast<unsigned char>(legacy[i]))) return false;
    return true;
  };
  for (const LegacyLanguage& language : kLegacyLanguages)
    if (sameLetters(norm, language.name)) return language.code;
  norm.resize(std::min(norm.size(), norm.find('_')));
  return norm;
}

// The languages the user asked for, most wanted first: LANGUAGE (a colon-separated list), then
// LC_ALL, LC_MESSAGES and LANG, each without its codeset and modifier. "C" and "POSIX" ask for
// English.
std::vector<std::string> requestedLanguages() {
  std::vector<std::string> tags;
  auto add = [&](std::string tag) {
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag == "C" || tag == "POSIX") tag = "en";
    if (!tag.empty()) tags.push_back(std::move(tag));
  };
  if (const char* language = std::getenv("LANGUAGE")) {
    std::string list = language;
    size_t start = 0;
    while (start <= list.size()) {
      size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      add(list.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = std::getenv(variable)) add(value);
  return tags;
}

// The available localizations in the order lookups try them: the user's languages, then the
// development region, then English, then the rest. For each wanted name an exact match comes
// first, then others of the same language.
std::vector<std::string> localizationOrder(const std::vector<std::string>& available, const std::string& developmentRegion,
                                           const std::vector<std::string>& requested) {
  std::vector<std::string> order;
  auto take = [&](const std::string& name) {
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
  };
  auto want = [&](const std::string& tag) {
    std::string norm = normalized(tag);
    for (const std::string& name : available)
      if (normalized(name) == norm) take(name);
    std::string code = languageCode(tag);
    for (const std::string& name : available)
      if (normalized(name) == code || (languageCode(name) == code && normalized(name).find('_') == std::string::npos)) take(name);
    for (const std::string& name : available)
      if (languageCode(name) == code) take(name);
  };
  for (const std::string& tag : requested) want(tag);
  if (!developmentRegion.empty()) want(developmentRegion);
  want("English");
  for (const std::string& name : available) take(name);
  return order;
}

// The bundle's .lproj folders (scanned once) in lookup order.
std::vector<std::string> bundleLocalizationOrder(__CFBundle* bundle) {
  if (!bundle->localizationsScanned) {
    for (const std::string& name : listFolder(resourcesPath(bundle))) {
      constexpr std::string_view kSuffix = ".lproj";
      if (name.size() > kSuffix.size() && name.ends_with(kSuffix) && isDirectory(resourcesPath(bundle) + "/" + name))
        bundle->localizations.push_back(name.substr(0, name.size() - kSuffix.size()));
    }
    bundle->localizationsScanned = true;
  }
  // The order is worked out again only when the user's languages or the development region
  // differ from the last time: every string lookup asks for it.
  std::vector<std::string> requested = requestedLanguages();
  std::string region = infoString(bundle, kCFBundleDevelopmentRegionKey);
  if (!bundle->orderKnown || requested != bundle->orderRequested || region != bundle->orderRegion) {
    bundle->orderKnown = false;
    bundle->order = localizationOrder(bundle->localizations, region, requested);
    bundle->orderRequested = std::move(requested);
    bundle->orderRegion = std::move(region);
    bundle->orderKnown = true;
  }
  return bundle->order;
}

// --- Strings tables -------------------------------------------------------------------------

// The parsed table in the file, read once per bundle; NULL when there is no such file.
CFDictionaryRef loadTable(__CFBundle* bundle, const std::string& file) {
  auto found = bundle->tables.find(file);
  if (found != bundle->tables.end()) return found->second.get();
  std::string bytes;
  int status = CFFileRead(file, bytes, PlatformBase::kStringsTableMaxBytes);
  CFRef<CFDictionaryRef> table;
  if (status == 0) {
    std::string error;
    table.reset(CFStringsTableCreateFromBytes(bytes, error));
    if (!error.empty()) report("CFBundleCopyLocalizedString: " + shown(file) + ": " + error);
  } else if (status != -ENOENT && status != -ENOTDIR) {
    report("CFBundleCopyLocalizedString: cannot read " + shown(file) + ": " +
           PlatformBase::FileStatusText(status, PlatformBase::kStringsTableMaxBytes));
  }
  return bundle->tables.emplace(file, std::move(table)).first->second.get();
}

// The table <name>.strings of the first localization that has it, else the one outside the
// .lproj folders; NULL when none has it.
CFDictionaryRef findTable(__CFBundle* bundle, std::string name) {
  if (name.ends_with(".strings")) name.resize(name.size() - 8);
  if (!PlatformBase::PathIsPlainComponent(name)) return nullptr;
  std::string resources = resourcesPath(bundle);
  for (const std::string& localization : bundleLocalizationOrder(bundle))
    if (CFDictionaryRef table = loadTable(bundle, resources + "/" + localization + ".lproj/" + name + ".strings")) return table;
  return loadTable(bundle, resources + "/" + name + ".strings");
}

// --- Versions -------------------------------------------------------------------------------

// "1.2.3", "2.0b4" and the like as the packed 32-bit form: major in two BCD digits, minor and
// bug-fix in a digit each, then the stage (development 0x20, alpha 0x40, beta 0x60, release
// 0x80) and the pre-release build. 0 when the text is not such a version.
UInt32 packVersion(std::string_view text) {
  size_t i = 0;
  auto number = [&](unsigned limit, unsigned& out) {
    size_t start = i;
    out = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      out = out * 10 + static_cast<unsigned>(text[i] - '0');
      if (out > limit) return false;
      ++i;
    }
    return i > start;
  };
  unsigned major = 0, minor = 0, fix = 0, build = 0, stage = 0x80;
  if (!number(99, major)) return 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!number(9, minor)) return 0;
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (!number(9, fix)) return 0;
    }
  }
  if (i < text.size()) {
    switch (text[i]) {
      case 'd': stage = 0x20; break;
      case 'a': stage = 0x40; break;
      case 'b': stage = 0x60; break;
      case 'f': stage = 0x80; break;
      default: return 0;
    }
    ++i;
    if (!number(255, build) || i != text.size()) return 0;
    if (stage == 0x80 && build > 0) return 0;  // a release has no pre-release build
  }
  return ((major / 10) << 28) | ((major % 10) << 24) | (minor << 20) | (fix << 16) | (stage << 8) | build;
}

// --- Executables ----------------------------------------------------------------------------

// The path of the bundle's executable, or empty with a reason.
std::string executablePath(const __CFBundle* bundle, std::string& why) {
  if (bundle->isMain) {
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved)) return resolved;
    why = "the program's path is unknown";
    return std::string();
  }
  std::string name = infoString(bundle, kCFBundleExecutableKey);
  if (name.empty()) {
    why = "Info.plist names no CFBundleExecutable";
    return std::string();
  }
  if (!PlatformBase::PathIsPlainComponent(name)) {
    why = "CFBundleExecutable \"" + shown(name) + "\" is not a plain file name";
    return std::string();
  }
  return bundle->path + "/Contents/MacOS/" + name;
}

// The main bundle, made on first use and never freed.
__CFBundle* mainBundle() {
  static __CFBundle* bundle = [] {
    auto* made = new (std::nothrow) __CFBundle();
    if (!made) return made;
    made->immortal = true;
    made->isMain = true;
    std::string why;
    std::string program = executablePath(made, why);
    size_t slash = program.rfind('/');
    made->path = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : program.substr(0, slash);
    made->url.reset(CFURLCreateWithPOSIXPath(made->path, true));
    made->info.reset(CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    return made;
  }();
  return bundle;
}

// A URL for a path in the bundle when the file is there (NULL otherwise).
CFURLRef urlIfPresent(const std::string& path) {
  bool directory = false;
  if (!exists(path, &directory)) return nullptr;
  return CFURLCreateWithPOSIXPath(path, directory);
}

}  // namespace

// --- The bundle object ----------------------------------------------------------------------

__CFBundle::~__CFBundle() {
  auto& bundles = liveBundles();
  bundles.erase(std::remove(bundles.begin(), bundles.end(), this), bundles.end());
  // Code that live plug-in instances still run stays mapped.
  bool busy = CFPlugInForgetBundle(this);
  if (handle && !isMain && !busy) dlclose(handle);
}

std::string __CFBundle::describe() const {
  return "CFBundle " + CFDescribeIdentity(this) + " <" + path + "> (" + (handle ? "loaded" : "not loaded") + ")";
}

CFTypeID CFBundleGetTypeID(void) { return kCFRuntimeIDBundle; }

// Opens the bundle folder: the same object when that folder is already open, NULL with a
// reason on standard error for a missing folder or a missing or malformed Info.plist.
CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL) {
  if (!CFURLFrom(bundleURL)) {
    report("CFBundleCreate: no bundle URL");
    return nullptr;
  }
  return PlatformBase::Guarded<CFBundleRef>(nullptr, [&]() -> CFBundleRef {
    std::string requested = CFURLAbsolutePath(bundleURL);
    char resolved[PATH_MAX];
    if (!realpath(requested.c_str(), resolved)) {
      report("CFBundleCreate: no bundle folder at " + shown(requested) + " (" + errnoText(errno) + ")");
      return nullptr;
    }
    std::string path = resolved;
    if (!isDirectory(path)) {
      report("CFBundleCreate: " + shown(requested) + " is not a folder");
      return nullptr;
    }
    for (__CFBundle* bundle : liveBundles())
      if (bundle->path == path) return static_cast<CFBundleRef>(const_cast<void*>(CFRetain(bundle)));

    std::string infoPath = path + "/Contents/Info.plist";
    std::string bytes;
    int status = CFFileRead(infoPath, bytes, PlatformBase::kInfoPlistMaxBytes);
    if (status == -ENOENT || status == -ENOTDIR) {
      report("CFBundleCreate: " + shown(requested) + " has no Contents/Info.plist");
      return nullptr;
    }
    if (status != 0) {
      report("CFBundleCreate: cannot read " + shown(infoPath) + ": " + PlatformBase::FileStatusText(status, PlatformBase::kInfoPlistMaxBytes));
      return nullptr;
    }
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    CFRef<CFStringRef> error;
    CFRef<CFPropertyListRef> info(data ? CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, error.out())
                                       : nullptr);
    if (!info) {
      report("CFBundleCreate: " + shown(infoPath) + " is malformed: " +
             (error ? shown(CFStringToUTF8(error.get())) : std::string("out of memory")));
      return nullptr;
    }
    if (CFGetTypeID(info.get()) != CFDictionaryGetTypeID()) {
      report("CFBundleCreate: " + shown(infoPath) + " is malformed: its top level is not a dictionary");
      return nullptr;
    }
    auto* bundle = new (std::nothrow) __CFBundle();
    if (!bundle) return nullptr;
    CFRef<CFBundleRef> owner(bundle);
    bundle->path = path;
    bundle->url.reset(CFURLCreateWithPOSIXPath(path, true));
    bundle->info.reset(static_cast<CFDictionaryRef>(info.release()));
    if (!bundle->url) return nullptr;
    liveBundles().push_back(bundle);
    return owner.release();
  });
}

CFBundleRef CFBundleGetMainBundle(void) { return mainBundle(); }

// A live bundle whose CFBundleIdentifier is bundleID; borrowed.
CFBundleRef CFBundleGetBundleWithIdentifier(CFStringRef bundleID) {
  if (!CFStringFrom(bundleID)) return nullptr;
  for (__CFBundle* bundle : liveBundles()) {
    CFStringRef identifier = CFBundleGetIdentifier(bundle);
    if (identifier && CFEqual(identifier, bundleID)) return bundle;
  }
  CFStringRef mainIdentifier = CFBundleGetIdentifier(mainBundle());
  return mainIdentifier && CFEqual(mainIdentifier, bundleID) ? mainBundle() : nullptr;
}

CFStringRef CFBundleGetIdentifier(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle || !bundle->info) return nullptr;
  CFTypeRef value = CFDictionaryGetValue(bundle->info.get(), kCFBundleIdentifierKey);
  return CFStringFrom(value) ? static_cast<CFStringRef>(value) : nullptr;
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  return bundle ? bundle->info.get() : nullptr;
}

// The InfoPlist.strings table of the preferred localization; NULL when there is none.
CFDictionaryRef CFBundleGetLocalInfoDictionary(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle) return nullptr;
  return PlatformBase::Guarded<CFDictionaryRef>(nullptr, [&] { return findTable(bundle, "InfoPlist"); });
}

// The localized Info.plist value when there is one, else the Info.plist's own; borrowed.
CFTypeRef CFBundleGetValueForInfoDictionaryKey(CFBundleRef ref, CFStringRef key) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle || !key) return nullptr;
  if (CFDictionaryRef local = CFBundleGetLocalInfoDictionary(ref))
    if (CFTypeRef value = CFDictionaryGetValue(local, key)) return value;
  return bundle->info ? CFDictionaryGetValue(bundle->info.get(), key) : nullptr;
}

// CFBundleVersion in the packed 32-bit form (0 when missing or not a version).
UInt32 CFBundleGetVersionNumber(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle || !bundle->info) return 0;
  CFTypeRef value = CFDictionaryGetValue(bundle->info.get(), kCFBundleVersionKey);
  if (CFIsType(value, kCFRuntimeIDNumber)) {
    SInt64 number = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &number);
    return number >= 0 && number <= UINT32_MAX ? static_cast<UInt32>(number) : 0;
  }
  return PlatformBase::Guarded<UInt32>(0, [&] { return packVersion(infoString(bundle, kCFBundleVersionKey)); });
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  return bundle && bundle->url ? static_cast<CFURLRef>(CFRetain(bundle->url.get())) : nullptr;
}

// Contents/MacOS/<CFBundleExecutable> when that file is there.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string why;
    std::string path = executablePath(bundle, why);
    return path.empty() ? nullptr : urlIfPresent(path);
  });
}

// Contents/Resources (the program's own folder for the main bundle), there or not.
CFURLRef CFBundleCopyResourcesDirectoryURL(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&] { return CFURLCreateWithPOSIXPath(resourcesPath(bundle), true); });
}

// Contents/PlugIns, there or not.
CFURLRef CFBundleCopyBuiltInPlugInsURL(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&] {
    return CFURLCreateWithPOSIXPath(bundle->isMain ? bundle->path + "/PlugIns" : bundle->path + "/Contents/PlugIns", true);
  });
}

// Looks for Resources/<preferred>.lproj/<subDir>/<name>.<type>, then Resources/<subDir>/...,
// then the other localizations in order. Names that would leave the bundle find nothing.
CFURLRef CFBundleCopyResourceURL(CFBundleRef ref, CFStringRef resourceName, CFStringRef resourceType, CFStringRef subDirName) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle || !CFStringFrom(resourceName)) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string file = CFStringToUTF8(resourceName);
    std::string type = CFStringFrom(resourceType) ? CFStringToUTF8(resourceType) : std::string();
    if (!type.empty() && type.front() == '.') type.erase(0, 1);
    if (!type.empty()) file += "." + type;
    std::string subDir = CFStringFrom(subDirName) ? CFStringToUTF8(subDirName) : std::string();
    if (file.empty() || !isInsidePath(file) || !isInsidePath(subDir)) return nullptr;

    std::string resources = resourcesPath(bundle);
    std::vector<std::string> order = bundleLocalizationOrder(bundle);
    std::vector<std::string> folders;
    for (size_t k = 0; k < order.size(); ++k) {
      folders.push_back(resources + "/" + order[k] + ".lproj");
      if (k == 0) folders.push_back(resources);
    }
    if (order.empty()) folders.push_back(resources);
    for (const std::string& folder : folders)
      if (CFURLRef url = urlIfPresent(PlatformBase::PathJoin(PlatformBase::PathJoin(folder, subDir), file))) return url;
    return nullptr;
  });
}

// The URLs of Resources/<subDir> and of the preferred localization's <subDir> whose names end
// in ".<type>" (every entry when type is NULL), by name; a localized one hides its namesake.
CFArrayRef CFBundleCopyResourceURLsOfType(CFBundleRef ref, CFStringRef resourceType, CFStringRef subDirName) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle) return nullptr;
  return PlatformBase::Guarded<CFArrayRef>(nullptr, [&]() -> CFArrayRef {
    CFRef<CFMutableArrayRef> urls(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!urls) return nullptr;
    std::string type = CFStringFrom(resourceType) ? CFStringToUTF8(resourceType) : std::string();
    if (!type.empty() && type.front() == '.') type.erase(0, 1);
    std::string subDir = CFStringFrom(subDirName) ? CFStringToUTF8(subDirName) : std::string();
    if (!isInsidePath(subDir)) return urls.release();

    std::string resources = resourcesPath(bundle);
    std::vector<std::string> order = bundleLocalizationOrder(bundle);
    std::vector<std::string> folders;
    if (!order.empty()) folders.push_back(PlatformBase::PathJoin(resources + "/" + order.front() + ".lproj", subDir));
    folders.push_back(PlatformBase::PathJoin(resources, subDir));
    std::vector<std::pair<std::string, std::string>> found;  // name, full path
    for (const std::string& folder : folders) {
      for (const std::string& name : listFolder(folder)) {
        if (!type.empty() && !(name.size() > type.size() + 1 && name.ends_with("." + type))) continue;
        bool seen = std::any_of(found.begin(), found.end(), [&](const auto& entry) { return entry.first == name; });
        if (!seen) found.emplace_back(name, PlatformBase::PathJoin(folder, name));
      }
    }
    std::sort(found.begin(), found.end());
    for (const auto& entry : found) {
      CFRef<CFURLRef> url(urlIfPresent(entry.second));
      if (url) CFArrayAppendValue(urls.get(), url.get());
    }
    return urls.release();
  });
}

// The names of the bundle's .lproj folders, sorted.
CFArrayRef CFBundleCopyBundleLocalizations(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle) return nullptr;
  return PlatformBase::Guarded<CFArrayRef>(nullptr, [&]() -> CFArrayRef {
    bundleLocalizationOrder(bundle);
    CFRef<CFMutableArrayRef> names(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!names) return nullptr;
    for (const std::string& name : bundle->localizations) {
      CFRef<CFStringRef> string(CFStringCreateFromUTF8(name));
      if (string) CFArrayAppendValue(names.get(), string.get());
    }
    return names.release();
  });
}

// The one localization of locArray that lookups would use, as a one-element array (empty when
// locArray holds no strings).
CFArrayRef CFBundleCopyPreferredLocalizationsFromArray(CFArrayRef locArray) {
  return PlatformBase::Guarded<CFArrayRef>(nullptr, [&]() -> CFArrayRef {
    std::vector<std::string> available;
    std::vector<CFStringRef> strings;
    CFIndex n = CFIsType(locArray, kCFRuntimeIDArray) ? CFArrayGetCount(locArray) : 0;
    for (CFIndex k = 0; k < n; ++k) {
      auto value = static_cast<CFStringRef>(CFArrayGetValueAtIndex(locArray, k));
      if (!CFStringFrom(value)) continue;
      available.push_back(CFStringToUTF8(value));
      strings.push_back(value);
    }
    std::vector<std::string> order = localizationOrder(available, std::string(), requestedLanguages());
    const void* chosen[1] = {nullptr};
    for (size_t k = 0; k < available.size() && !order.empty(); ++k)
      if (available[k] == order.front()) {
        chosen[0] = strings[k];
        break;
      }
    return CFArrayCreate(nullptr, chosen, chosen[0] ? 1 : 0, &kCFTypeArrayCallBacks);
  });
}

// The key's text in the table of the preferred localization; value (or key when value is NULL
// or empty) when the table or the key is missing. A new reference.
CFStringRef CFBundleCopyLocalizedString(CFBundleRef ref, CFStringRef key, CFStringRef value, CFStringRef tableName) {
  bool useValue = CFStringFrom(value) && CFStringGetLength(value) > 0;
  CFStringRef fallback = useValue ? value : CFStringFrom(key) ? key : CFStringFrom(value) ? value : nullptr;
  if (!CFStringFrom(key)) return fallback ? static_cast<CFStringRef>(CFRetain(fallback)) : CFStringCreateFromUTF8("");
  __CFBundle* bundle = CFBundleFrom(ref);
  CFStringRef found = bundle ? PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    std::string table = CFStringFrom(tableName) && CFStringGetLength(tableName) > 0 ? CFStringToUTF8(tableName) : "Localizable";
    CFDictionaryRef strings = findTable(bundle, table);
    CFTypeRef text = strings ? CFDictionaryGetValue(strings, key) : nullptr;
    return CFStringFrom(text) ? static_cast<CFStringRef>(text) : nullptr;
  }) : nullptr;
  return static_cast<CFStringRef>(CFRetain(found ? found : fallback));
}

// --- Executable code ------------------------------------------------------------------------

// Loads Contents/MacOS/<CFBundleExecutable> (RTLD_NOW | RTLD_LOCAL); false with a reason on
// standard error when it is missing, not a whole shared object of this machine, or the dynamic
// linker refuses it.
Boolean CFBundleLoadExecutable(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle) return false;
  if (bundle->handle) return true;
  return PlatformBase::Guarded<Boolean>(false, [&]() -> Boolean {
    if (bundle->isMain) {
      bundle->handle = dlopen(nullptr, RTLD_NOW);
      return bundle->handle != nullptr;
    }
    std::string why;
    std::string path = executablePath(bundle, why);
    if (path.empty()) {
      report("CFBundleLoadExecutable: " + shown(bundle->path) + ": " + why);
      return false;
    }
    if (!exists(path)) {
      report("CFBundleLoadExecutable: " + shown(bundle->path) + ": the executable " + shown(path.substr(bundle->path.size() + 1)) +
             " is missing");
      return false;
    }
    // The dynamic linker trusts the file's headers: a truncated or foreign file would kill the
    // process inside dlopen rather than fail the load, and a FIFO would block it.
    if (!PlatformBase::CheckLoadableSharedObject(path, PlatformBase::kExecutableMaxBytes, why)) {
      report("CFBundleLoadExecutable: cannot load " + shown(path) + ": " + why);
      return false;
    }
    dlerror();
    bundle->handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!bundle->handle) {
      const char* reason = dlerror();
      std::string text = reason ? reason : "unknown error";
      std::replace(text.begin(), text.end(), '\n', ' ');
      report("CFBundleLoadExecutable: cannot load " + shown(path) + ": " + shown(text));
      return false;
    }
    return true;
  });
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  return bundle && bundle->handle;
}

// Unloads the executable, unless plug-in instances made by its code are still alive.
void CFBundleUnloadExecutable(CFBundleRef ref) {
  __CFBundle* bundle = CFBundleFrom(ref);
  if (!bundle || !bundle->handle || bundle->isMain) return;
  if (CFPlugInBundleHasInstances(bundle)) {
    report("CFBundleUnloadExecutable: " + shown(bundle->path) + " keeps its code loaded: plug-in instances are alive");
    return;
  }
  dlclose(bundle->handle);
  bundle->handle = nullptr;
}

namespace {
// The address of the symbol in the bundle's code, loading it first; NULL when either fails.
void* lookUpSymbol(CFBundleRef ref, CFStringRef name) {
  if (!CFBundleFrom(ref) || !CFStringFrom(name)) return nullptr;
  return PlatformBase::Guarded<void*>(nullptr, [&]() -> void* {
    std::string symbol = CFStringToUTF8(name);
    if (symbol.empty() || !CFBundleLoadExecutable(ref)) return nullptr;
    return dlsym(CFBundleFrom(ref)->handle, symbol.c_str());
  });
}
}  // namespace

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName) { return lookUpSymbol(bundle, functionName); }

void* CFBundleGetDataPointerForName(CFBundleRef bundle, CFStringRef symbolName) { return lookUpSymbol(bundle, symbolName); }
