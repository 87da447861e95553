// Preference files: the shared store folder "Sarvi" in the machine-wide Application Support
// folder, and the current user's preference files in the Preferences folder, read and written
// as property lists whose root is a dictionary.
#include <Support/Preferences.h>

#include <CoreFoundation/CFRef.h>
#include <PlatformBase/Guard.h>
#include <Toolbox/Files.h>

#include <cstdio>
#include <string>

namespace {

// The UTF-8 bytes of a string (empty when it has none).
std::string utf8(CFStringRef s) {
  CFIndex length = CFStringGetMaximumSizeForEncoding(CFStringGetLength(s), kCFStringEncodingUTF8) + 1;
  std::string out(static_cast<size_t>(length), '\0');
  if (!CFStringGetCString(s, out.data(), length, kCFStringEncodingUTF8)) return std::string();
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// True when name names one file inside a folder: not empty, no "/" or NUL, not "." or "..".
bool isFileName(CFStringRef name) {
  if (!name || CFGetTypeID(name) != CFStringGetTypeID()) return false;
  CFIndex length = CFStringGetLength(name);
  for (CFIndex i = 0; i < length; ++i) {
    UniChar c = CFStringGetCharacterAtIndex(name, i);
    if (c == '/' || c == 0) return false;
  }
  std::string bytes = utf8(name);
  return !bytes.empty() && bytes != "." && bytes != "..";
}

// The URL of the folder of a domain and type, made when create is set, or NULL when it cannot be
// found (or made); *status says why.
CFRef<CFURLRef> folderURL(FSVolumeRefNum domain, OSType type, Boolean create, FSRef* ref, OSErr* status) {
  *status = FSFindFolder(domain, type, create, ref);
  if (*status != noErr) return CFRef<CFURLRef>();
  CFRef<CFURLRef> url(CFURLCreateFromFSRef(kCFAllocatorDefault, ref));
  if (!url) *status = memFullErr;
  return url;
}

// The file's property list, or NULL when it cannot be read or parsed; a parser's complaint is
// written to standard error after the prefix when one is given.
CFRef<CFPropertyListRef> readPropertyList(CFURLRef url, const char* complaintPrefix) {
  CFRef<CFDataRef> data;
  SInt32 error = 0;
  if (!CFURLCreateDataAndPropertiesFromResource(kCFAllocatorDefault, url, data.out(), nullptr, nullptr, &error) || error != 0 ||
      !data)
    return CFRef<CFPropertyListRef>();
  CFRef<CFStringRef> complaint;
  CFRef<CFPropertyListRef> root(
      CFPropertyListCreateFromXMLData(kCFAllocatorDefault, data.get(), kCFPropertyListMutableContainersAndLeaves, complaint.out()));
  if (complaint) {
    if (complaintPrefix) {
      std::fputs(complaintPrefix, stderr);
      std::fflush(stderr);
      CFShow(complaint.get());
    }
    return CFRef<CFPropertyListRef>();
  }
  return root;
}

// The root when it is a dictionary (read mutable), else NULL.
CFMutableDictionaryRef asDictionary(CFRef<CFPropertyListRef> root) {
  if (!root || CFGetTypeID(root.get()) != CFDictionaryGetTypeID()) return nullptr;
  return static_cast<CFMutableDictionaryRef>(const_cast<void*>(root.release()));
}

// The URL of the user preference file name, or NULL. A writer has the Preferences folder made
// when it is missing (a fresh account has no ~/.config yet); *status says why there is none.
CFRef<CFURLRef> userFileURL(CFStringRef name, Boolean create, OSErr* status) {
  *status = paramErr;
  if (!isFileName(name)) return CFRef<CFURLRef>();
  FSRef folder;
  CFRef<CFURLRef> preferences = folderURL(kUserDomain, kPreferencesFolderType, create, &folder, status);
  if (!preferences) return CFRef<CFURLRef>();
  return CFRef<CFURLRef>(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, preferences.get(), name, false));
}

}  // namespace

namespace {

CFURLRef copyPreferenceFileURL(CFStringRef name) {
  if (!isFileName(name)) return nullptr;
  FSRef support;
  OSErr found;
  CFRef<CFURLRef> supportURL = folderURL(kLocalDomain, kApplicationSupportFolderType, kDontCreateFolder, &support, &found);
  if (!supportURL) return nullptr;
  std::string text = utf8(CFURLGetString(supportURL.get()));
  if (text.empty()) return nullptr;
  if (text.back() != '/') text += '/';
  text += "Sarvi/";

  // Make the "Sarvi" folder the first time. Another process may make it between the look and
  // the making; a folder that is there by then is as good as one made here.
  static const UniChar kStoreFolder[] = {'S', 'a', 'r', 'v', 'i'};
  FSRef store;
  OSErr status = FSMakeFSRefUnicode(&support, 5, kStoreFolder, 0, &store);
  if (status == fnfErr) {
    status = FSCreateDirectoryUnicode(&support, 5, kStoreFolder, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr);
    if (status == dupFNErr) status = FSMakeFSRefUnicode(&support, 5, kStoreFolder, 0, &store);
  }
  if (status != noErr) return nullptr;

  // The name goes in as a path component, so that a space, "%", "?" or "#" in it names the file
  // and not an escape, a query or a fragment of the URL string.
  CFRef<CFStringRef> folderString(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
  if (!folderString) return nullptr;
  CFRef<CFURLRef> folder(CFURLCreateWithString(kCFAllocatorDefault, folderString.get(), nullptr));
  if (!folder) return nullptr;
  return CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, folder.get(), name, false);
}

}  // namespace

CFURLRef CopyPreferenceFileURL(CFStringRef name) {
  // The folder's path is put together in a std::string: no exception leaves the C function.
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&] { return copyPreferenceFileURL(name); });
}

CFMutableDictionaryRef CopyXMLData(CFStringRef name) {
  CFRef<CFURLRef> url(CopyPreferenceFileURL(name));
  if (!url) return nullptr;
  return asDictionary(readPropertyList(url.get(), "CopyXMLData()::CFPropertyListCreateFromXMLData() error: "));
}

CFMutableDictionaryRef CopyUserPreferences(CFStringRef name) {
  OSErr found;
  CFRef<CFURLRef> url = userFileURL(name, kDontCreateFolder, &found);
  if (!url) return nullptr;
  if (CFMutableDictionaryRef root = asDictionary(readPropertyList(url.get(), nullptr))) return root;
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

Boolean WriteUserPreferences(CFStringRef name, CFPropertyListRef plist) {
  if (!isFileName(name) || !plist) return false;
  CFRef<CFDataRef> data(CFPropertyListCreateXMLData(kCFAllocatorDefault, plist));
  if (!data) return false;
  // No Preferences folder, and none could be made: say why nothing was written.
  OSErr found;
  CFRef<CFURLRef> url = userFileURL(name, kCreateFolder, &found);
  if (!url) {
    std::fprintf(stderr, "WriteUserPreferences() failed (%d)\n", static_cast<int>(found));
    return false;
  }
  // The write goes through a temporary file in the same folder and a rename: on failure the old
  // file stays whole.
  SInt32 error = 0;
  if (!CFURLWriteDataAndPropertiesToResource(url.get(), data.get(), nullptr, &error)) {
    std::fprintf(stderr, "WriteUserPreferences() failed (%d)\n", static_cast<int>(error));
    return false;
  }
  return true;
}
