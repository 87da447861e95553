// The watermark and font store: one shared store file in the machine-wide "Sarvi" folder,
// changed only under an exclusive lock and always replaced whole.
#include <Support/WatermarkStore.h>

#include <Support/Preferences.h>

#include <CoreFoundation/CFRef.h>
#include <PlatformBase/Guard.h>
#include <Toolbox/FileLocks.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

const CFStringRef kListKey = CFSTR("WatermarkListEntries");

// How long a writer waits for another process that holds the store's lock. A change of the
// store takes milliseconds; a holder that keeps it longer is stuck or hostile, and the dialog's
// main thread must not freeze behind it.
constexpr UInt32 kStoreLockWaitMilliseconds = 3000;

// The exclusive lock of a store, held while it lives, on the lock file beside the store file
// (Toolbox/FileLocks.h). The store itself is never locked, since it is replaced by a rename and
// a lock on it would stay with the old file.
class StoreLock {
 public:
  StoreLock() = default;
  ~StoreLock() { TBReleaseFileLock(lock_); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  // Takes the lock of the store at url: noErr, or why it could not be taken.
  OSStatus Take(CFURLRef store) {
    CFRef<CFURLRef> lockFile(CFURLCreateCopyAppendingPathExtension(kCFAllocatorDefault, store, CFSTR("lock")));
    if (!lockFile) return memFullErr;
    return TBAcquireFileLock(lockFile.get(), kStoreLockWaitMilliseconds, &lock_);
  }

 private:
  TBFileLockRef lock_ = nullptr;
};

bool isString(CFTypeRef value) { return value && CFGetTypeID(value) == CFStringGetTypeID(); }

// True when name may name an entry of the root: a string that is not the list's key.
bool isEntryName(CFStringRef name) { return isString(name) && !CFEqual(name, kListKey); }

// The value under key when it has the type, else NULL (borrowed).
CFTypeRef valueOfType(CFDictionaryRef dict, CFStringRef key, CFTypeID type) {
  CFTypeRef value = CFDictionaryGetValue(dict, key);
  return value && CFGetTypeID(value) == type ? value : nullptr;
}

// The store's list when it is an array of strings, else NULL (borrowed).
CFArrayRef listOf(CFDictionaryRef root) {
  auto list = static_cast<CFArrayRef>(valueOfType(root, kListKey, CFArrayGetTypeID()));
  if (!list) return nullptr;
  for (CFIndex i = 0, n = CFArrayGetCount(list); i < n; ++i) {
    if (!isString(CFArrayGetValueAtIndex(list, i))) return nullptr;
  }
  return list;
}

CFRef<CFMutableDictionaryRef> newRoot() {
  return CFRef<CFMutableDictionaryRef>(
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}

// Writes root as the whole store file. *error receives the write's error code (0 when written;
// nonzero also when the root could not be serialised).
bool writeRoot(CFURLRef url, CFDictionaryRef root, SInt32* error) {
  *error = 0;
  CFRef<CFDataRef> data(CFPropertyListCreateXMLData(kCFAllocatorDefault, root));
  if (!data) {
    *error = -1;
    return false;
  }
  return CFURLWriteDataAndPropertiesToResource(url, data.get(), nullptr, error) && *error == 0;
}

// One change of the store: the lock, the store's URL and its root. The change runs while the
// lock is held; the root is NULL when the store could not be read. No change is made without
// the lock: when it cannot be taken the answer is false and *lockStatus says why (noErr
// otherwise).
template <typename Change>
bool changeStore(CFStringRef file, OSStatus* lockStatus, Change change) {
  *lockStatus = noErr;
  if (!file) return false;
  CFRef<CFURLRef> url(CopyPreferenceFileURL(file));
  if (!url) return false;
  StoreLock lock;
  *lockStatus = lock.Take(url.get());
  if (*lockStatus != noErr) return false;
  CFRef<CFMutableDictionaryRef> root(CopyXMLData(file));
  return change(url.get(), root);
}

// The same for the writers that report nothing.
template <typename Change>
bool changeStore(CFStringRef file, Change change) {
  OSStatus ignored;
  return changeStore(file, &ignored, change);
}

// ---- the record's fields -----------------------------------------------------------------

struct TextField {
  const char* key;
  size_t offset;
  size_t size;
};
struct FloatField {
  const char* key;
  size_t offset;
};

#define WM_TEXT(member, key) {key, offsetof(WatermarkRecord, member), sizeof(WatermarkRecord::member)}
#define WM_FIELD(member, key) {key, offsetof(WatermarkRecord, member)}

const TextField kTexts[] = {
    WM_TEXT(textString, "textString"),
    WM_TEXT(filename, "filename"),
    WM_TEXT(filePath, "filePath"),
    WM_TEXT(fontName, "fontName"),
};
// In the order the entry is written: offsets, positions (doubles), integers, well colours, font
// colours.
const FloatField kOffsets[] = {WM_FIELD(xOffset, "xOffset"), WM_FIELD(yOffset, "yOffset")};
const FloatField kPositions[] = {WM_FIELD(xPos, "xPos"), WM_FIELD(yPos, "yPos")};
const FloatField kIntegers[] = {
    WM_FIELD(angle, "angle"), WM_FIELD(density, "density"), WM_FIELD(scale, "scale"),
    WM_FIELD(units, "units"), WM_FIELD(fontSize, "fontSize"),
};
const FloatField kColours[] = {
    WM_FIELD(wellColorRed, "wellColorRed"),   WM_FIELD(wellColorGreen, "wellColorGreen"),
    WM_FIELD(wellColorBlue, "wellColorBlue"), WM_FIELD(wellColorAlpha, "wellColorAlpha"),
    WM_FIELD(fontColorRed, "fontColorRed"),   WM_FIELD(fontColorGreen, "fontColorGreen"),
    WM_FIELD(fontColorBlue, "fontColorBlue"), WM_FIELD(fontColorAlpha, "fontColorAlpha"),
};

#undef WM_TEXT
#undef WM_FIELD

template <typename T>
T* fieldAt(WatermarkRecord* record, size_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(record) + offset);
}
template <typename T>
const T* fieldAt(const WatermarkRecord* record, size_t offset) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(record) + offset);
}

// The string held in a buffer: up to its first NUL, never past the buffer. NULL when the bytes
// are not UTF-8.
CFRef<CFStringRef> bufferString(const char* buffer, size_t size) {
  size_t length = ::strnlen(buffer, size);
  return CFRef<CFStringRef>(CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(buffer),
                                                    static_cast<CFIndex>(length), kCFStringEncodingUTF8, false));
}

// The watermark's name: its text, or its file name for a picture watermark.
CFRef<CFStringRef> nameOf(const WatermarkRecord* record) {
  return record->isText ? bufferString(record->textString, sizeof record->textString)
                        : bufferString(record->filename, sizeof record->filename);
}

// The entry of a record, in the order of the fields above; NULL when a string is not UTF-8.
CFRef<CFMutableDictionaryRef> entryOf(const WatermarkRecord* record) {
  CFRef<CFMutableDictionaryRef> entry = newRoot();
  if (!entry) return entry;
  auto put = [&](const char* key, CFTypeRef value) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
    if (k && value) CFDictionarySetValue(entry.get(), k.get(), value);
    return k && value;
  };
  for (const TextField& f : kTexts) {
    CFRef<CFStringRef> s = bufferString(fieldAt<char>(record, f.offset), f.size);
    if (!put(f.key, s.get())) return CFRef<CFMutableDictionaryRef>();
  }
  auto putNumber = [&](const char* key, CFNumberType type, const void* value) {
    CFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, type, value));
    return put(key, n.get());
  };
  bool ok = true;
  for (const FloatField& f : kOffsets) ok = ok && putNumber(f.key, kCFNumberFloat32Type, fieldAt<float>(record, f.offset));
  for (const FloatField& f : kPositions) ok = ok && putNumber(f.key, kCFNumberFloat64Type, fieldAt<double>(record, f.offset));
  for (const FloatField& f : kIntegers) ok = ok && putNumber(f.key, kCFNumberSInt32Type, fieldAt<SInt32>(record, f.offset));
  for (const FloatField& f : kColours) ok = ok && putNumber(f.key, kCFNumberFloat32Type, fieldAt<float>(record, f.offset));
  if (ok && record->glyphs) {
    // A negative count stores no codes.
    SInt32 count = record->glyphCount > 0 ? record->glyphCount : 0;
    CFRef<CFDataRef> glyphs(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(record->glyphs),
                                         static_cast<CFIndex>(count) * 2));
    ok = putNumber("glyphCount", kCFNumberSInt32Type, &count) && put("glyphs", glyphs.get());
  }
  return ok ? entry : CFRef<CFMutableDictionaryRef>();
}

// The number under key in the entry, when it is one (booleans are not numbers).
CFNumberRef numberAt(CFDictionaryRef entry, const char* key) {
  CFRef<CFStringRef> k(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
  return k ? static_cast<CFNumberRef>(valueOfType(entry, k.get(), CFNumberGetTypeID())) : nullptr;
}

// An integer that fits 32 signed bits, from an integer (not a real) number.
bool integerAt(CFDictionaryRef entry, const char* key, SInt32* out) {
  CFNumberRef n = numberAt(entry, key);
  SInt64 value = 0;
  if (!n || CFNumberIsFloatType(n) || !CFNumberGetValue(n, kCFNumberSInt64Type, &value)) return false;
  if (value < std::numeric_limits<SInt32>::min() || value > std::numeric_limits<SInt32>::max()) return false;
  *out = static_cast<SInt32>(value);
  return true;
}

// Fills the record from an entry, field by field; absent or mistyped values leave their field.
void fillRecord(CFDictionaryRef entry, WatermarkRecord* record) {
  for (const TextField& f : kTexts) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(kCFAllocatorDefault, f.key, kCFStringEncodingUTF8));
    auto s = static_cast<CFStringRef>(k ? valueOfType(entry, k.get(), CFStringGetTypeID()) : nullptr);
    if (!s) continue;
    // A text longer than its buffer does not convert and leaves the buffer as it was.
    std::string converted(f.size, '\0');
    if (CFStringGetCString(s, converted.data(), static_cast<CFIndex>(f.size), kCFStringEncodingUTF8))
      std::memcpy(fieldAt<char>(record, f.offset), converted.data(), f.size);
  }
  auto real = [&](const FloatField& f, double* value) {
    CFNumberRef n = numberAt(entry, f.key);
    return n && CFNumberGetValue(n, kCFNumberFloat64Type, value);
  };
  double value = 0;
  for (const FloatField& f : kOffsets)
    if (real(f, &value)) *fieldAt<float>(record, f.offset) = static_cast<float>(value);
  for (const FloatField& f : kColours)
    if (real(f, &value)) *fieldAt<float>(record, f.offset) = static_cast<float>(value);
  for (const FloatField& f : kPositions)
    if (real(f, &value)) *fieldAt<double>(record, f.offset) = value;
  for (const FloatField& f : kIntegers) integerAt(entry, f.key, fieldAt<SInt32>(record, f.offset));

  // Stored glyphs replace the array. The count is the stored one when it fits the codes stored,
  // else the number of codes, so a reader never runs past the array. A stored count without
  // codes is not taken: the count belongs to the array beside it.
  auto glyphs = static_cast<CFDataRef>(valueOfType(entry, CFSTR("glyphs"), CFDataGetTypeID()));
  if (!glyphs) return;
  std::free(record->glyphs);
  record->glyphs = nullptr;
  record->glyphCount = 0;
  CFIndex bytes = CFDataGetLength(glyphs);
  if (bytes <= 0) return;
  record->glyphs = static_cast<UInt16*>(std::malloc(static_cast<size_t>(bytes)));
  if (!record->glyphs) return;
  std::memcpy(record->glyphs, CFDataGetBytePtr(glyphs), static_cast<size_t>(bytes));
  CFIndex codes = bytes / 2;
  SInt32 count = 0;
  bool stored = integerAt(entry, "glyphCount", &count);
  record->glyphCount = stored && count >= 0 && count <= codes
                           ? count
                           : static_cast<SInt32>(codes > std::numeric_limits<SInt32>::max() ? std::numeric_limits<SInt32>::max() : codes);
}

// Frees the record's glyphs and clears the whole record.
void clearRecord(WatermarkRecord* record) {
  std::free(record->glyphs);
  std::memset(record, 0, sizeof *record);
}

}  // namespace

Boolean loadWatermarkList(CFStringRef file, ControlRef browser, CFArrayRef* list) {
  if (!file || !list) return false;
  *list = nullptr;
  CFRef<CFMutableDictionaryRef> root(CopyXMLData(file));
  if (!root) return false;
  CFArrayRef found = listOf(root.get());
  if (!found) return false;
  CFRef<CFArrayRef> names = CFRef<CFArrayRef>::retain(found);
  root.reset();
  // The names are the items' identifiers; the caller's array keeps them alive. The browser's
  // items are gathered first: memory running out there gives false and no list, not an
  // exception out of this C function.
  bool added = PlatformBase::Guarded(false, [&] {
    CFIndex count = CFArrayGetCount(names.get());
    if (!browser || count <= 0) return true;
    std::vector<DataBrowserItemID> items;
    items.reserve(static_cast<size_t>(count));
    for (CFIndex i = 0; i < count; ++i)
      items.push_back(reinterpret_cast<DataBrowserItemID>(CFArrayGetValueAtIndex(names.get(), i)));
    AddDataBrowserItems(browser, kDataBrowserNoItem, static_cast<ItemCount>(count), items.data(), kDataBrowserItemNoProperty);
    UpdateDataBrowserItems(browser, kDataBrowserNoItem, static_cast<ItemCount>(count), items.data(), kDataBrowserItemNoProperty,
                           kDataBrowserItemNoProperty);
    return true;
  });
  if (!added) return false;
  *list = names.release();
  return true;
}

Boolean saveWatermarkList(CFStringRef file, CFArrayRef list) {
  if (!list || CFGetTypeID(list) != CFArrayGetTypeID()) return false;
  for (CFIndex i = 0, n = CFArrayGetCount(list); i < n; ++i) {
    if (!isString(CFArrayGetValueAtIndex(list, i))) return false;
  }
  return changeStore(file, [&](CFURLRef url, CFRef<CFMutableDictionaryRef>& root) {
    if (!root) root = newRoot();
    if (!root) return false;
    CFDictionarySetValue(root.get(), kListKey, list);
    SInt32 error;
    return writeRoot(url, root.get(), &error);
  });
}

Boolean loadWatermarkData(CFStringRef file, CFStringRef name, WatermarkRecord* record) {
  if (!record) return false;
  CFRef<CFMutableDictionaryRef> root(file && isEntryName(name) ? CopyXMLData(file) : nullptr);
  auto entry = static_cast<CFDictionaryRef>(root ? valueOfType(root.get(), name, CFDictionaryGetTypeID()) : nullptr);
  if (!entry) {
    clearRecord(record);
    return false;
  }
  // The texts convert through a buffer; memory running out leaves the fields filled so far.
  return PlatformBase::Guarded(false, [&] {
    fillRecord(entry, record);
    return true;
  });
}

Boolean saveWatermarkData(CFStringRef file, const WatermarkRecord* record) {
  if (!file || !record) return false;
  CFRef<CFStringRef> name = nameOf(record);
  if (!isEntryName(name.get())) return false;
  CFRef<CFMutableDictionaryRef> entry = entryOf(record);
  if (!entry) return false;
  // A write that fails, or a lock that cannot be taken, is reported with its error code.
  SInt32 error = 0;
  OSStatus lockStatus = noErr;
  bool saved = changeStore(file, &lockStatus, [&](CFURLRef url, CFRef<CFMutableDictionaryRef>& root) {
    if (!root) root = newRoot();
    if (!root) return false;
    CFDictionarySetValue(root.get(), name.get(), entry.get());
    CFRef<CFDataRef> data(CFPropertyListCreateXMLData(kCFAllocatorDefault, root.get()));
    if (!data) return false;
    if (!CFURLWriteDataAndPropertiesToResource(url, data.get(), nullptr, &error) || error != 0) {
      if (error == 0) error = ioErr;
      return false;
    }
    return true;
  });
  if (lockStatus != noErr) error = lockStatus;
  if (!saved && error != 0) std::fprintf(stderr, "saveWatermarkData: Error %ld writing data to file\n", static_cast<long>(error));
  return saved;
}

Boolean removeWatermarkData(CFStringRef file, CFStringRef name) {
  if (!isEntryName(name)) return false;
  return changeStore(file, [&](CFURLRef url, CFRef<CFMutableDictionaryRef>& root) {
    if (!root) return false;
    CFDictionaryRemoveValue(root.get(), name);
    if (CFArrayRef list = listOf(root.get())) {
      CFIndex at = CFArrayGetFirstIndexOfValue(list, CFRangeMake(0, CFArrayGetCount(list)), name);
      if (at >= 0) {
        CFRef<CFMutableArrayRef> shorter(CFArrayCreateMutableCopy(kCFAllocatorDefault, 0, list));
        if (!shorter) return false;
        CFArrayRemoveValueAtIndex(shorter.get(), at);
        CFDictionarySetValue(root.get(), kListKey, shorter.get());
      }
    }
    SInt32 error;
    return writeRoot(url, root.get(), &error);
  });
}

void loadFontData(CFStringRef file, CFStringRef key, CFMutableDataRef data) {
  if (!file || !isEntryName(key) || !data || CFGetTypeID(data) != CFDataGetTypeID()) return;
  CFRef<CFMutableDictionaryRef> root(CopyXMLData(file));
  if (!root) return;
  if (auto blob = static_cast<CFDataRef>(valueOfType(root.get(), key, CFDataGetTypeID())))
    CFDataAppendBytes(data, CFDataGetBytePtr(blob), CFDataGetLength(blob));
}

Boolean storeFontData(CFStringRef file, CFStringRef key, CFDataRef data) {
  if (!isEntryName(key) || !data || CFGetTypeID(data) != CFDataGetTypeID()) return false;
  return changeStore(file, [&](CFURLRef url, CFRef<CFMutableDictionaryRef>& root) {
    if (!root) return false;
    CFDictionarySetValue(root.get(), key, data);
    SInt32 error;
    return writeRoot(url, root.get(), &error);
  });
}
