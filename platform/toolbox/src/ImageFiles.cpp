// File Manager references over POSIX paths: FSRef, FSSpec, catalog information, folder
// iteration and the conversions to and from file URLs that the image services and their callers
// use to name files.
#include <Toolbox/Files.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct OpaqueFSIterator {
  DIR* dir = nullptr;
  std::string folder;  // the container's path, no trailing slash except for "/"
};

namespace {

// A File Manager status for an errno value.
OSErr statusForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return fnfErr;
    case EACCES:
    case EPERM:
      return permErr;
    case ENAMETOOLONG:
      return bdNamErr;
    case ENOMEM:
      return memFullErr;
    default:
      return ioErr;
  }
}

// Copies path into a reference's fixed buffer; false when it does not fit.
bool storePath(const std::string& path, UInt8* buffer) {
  if (path.size() >= kTBMaxPathLength) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

// The path inside a reference, or an empty string when the buffer holds no NUL.
std::string pathOf(const UInt8* buffer) {
  const void* end = std::memchr(buffer, 0, kTBMaxPathLength);
  if (!end) return std::string();
  return std::string(reinterpret_cast<const char*>(buffer));
}

// The last component of an absolute path ("/" for the root).
std::string leafOf(const std::string& path) {
  if (path == "/") return path;
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Decodes UTF-8 into UTF-16 units, at most max of them; malformed bytes become U+FFFD.
UInt16 utf8ToUtf16(const std::string& text, UniChar* out, UInt16 max) {
  UInt16 n = 0;
  size_t i = 0;
  auto put = [&](UniChar u) {
    if (n < max) out[n++] = u;
  };
  while (i < text.size() && n < max) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    UInt32 cp = 0xfffd;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xe0) == 0xc0) {
      len = 2;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4;
    }
    if (len > 1) {
      bool good = i + len <= text.size();
      UInt32 v = c & (0xff >> (len + 1));
      for (size_t k = 1; good && k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xc0) != 0x80) good = false;
        v = (v << 6) | (cc & 0x3f);
      }
      static const UInt32 kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
      if (good && v >= kMin[len] && v <= 0x10ffff && (v < 0xd800 || v > 0xdfff)) {
        cp = v;
      } else {
        len = 1;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      if (n + 2 > max) break;
      cp -= 0x10000;
      put(static_cast<UniChar>(0xd800 + (cp >> 10)));
      put(static_cast<UniChar>(0xdc00 + (cp & 0x3ff)));
    } else {
      put(static_cast<UniChar>(cp));
    }
  }
  return n;
}

// Encodes UTF-16 units as UTF-8; unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const UniChar* units, UInt32 count) {
  std::string out;
  for (UInt32 i = 0; i < count; ++i) {
    UInt32 cp = units[i];
    if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] <= 0xdfff) {
      cp = 0x10000 + ((cp - 0xd800) << 10) + (units[i + 1] - 0xdc00);
      ++i;
    } else if (cp >= 0xd800 && cp <= 0xdfff) {
      cp = 0xfffd;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xc0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xe0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (cp & 0x3f));
    }
  }
  return out;
}

// Fills the outputs of FSGetCatalogInfo for the item at path, whose stat is st.
void describeItem(const std::string& path, const struct stat& st, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* info,
                  HFSUniStr255* name, FSSpec* fileSpec) {
  bool folder = S_ISDIR(st.st_mode);
  if (info) {
    *info = FSCatalogInfo{};
    if (whichInfo & kFSCatInfoNodeFlags) {
      info->nodeFlags = folder ? kFSNodeIsDirectoryMask : 0;
      if (::access(path.c_str(), W_OK) != 0) info->nodeFlags |= kFSNodeLockedMask;
    }
    if ((whichInfo & kFSCatInfoDataSizes) && !folder) info->dataLogicalSize = static_cast<UInt64>(st.st_size);
  }
  std::string leaf = leafOf(path);
  if (name) name->length = utf8ToUtf16(leaf, name->unicode, 255);
  if (fileSpec) {
    std::memset(fileSpec, 0, sizeof *fileSpec);
    size_t n = std::min<size_t>(leaf.size(), 63);
    fileSpec->name[0] = static_cast<unsigned char>(n);
    std::memcpy(fileSpec->name + 1, leaf.data(), n);
    storePath(path, fileSpec->path);
  }
}

}  // namespace

// A reference to the existing item at path, made absolute and free of "." and "..".
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
  if (!path || !ref || !*path) return paramErr;
  try {
    char* resolved = ::realpath(reinterpret_cast<const char*>(path), nullptr);
    if (!resolved) return statusForErrno(errno);
    std::string absolute(resolved);
    std::free(resolved);
    struct stat st;
    if (::stat(absolute.c_str(), &st) != 0) return statusForErrno(errno);
    FSRef made;
    if (!storePath(absolute, made.hidden)) return bdNamErr;
    *ref = made;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return noErr;
  } catch (...) {
    return memFullErr;
  }
}

// The reference's path as a C string in the caller's buffer.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize) {
  if (!ref || !path || maxPathSize == 0) return paramErr;
  const void* end = std::memchr(ref->hidden, 0, kTBMaxPathLength);
  if (!end || ref->hidden[0] != '/') return paramErr;
  size_t length = static_cast<const UInt8*>(end) - ref->hidden;
  if (length + 1 > maxPathSize) return errFSBadBuffer;
  std::memcpy(path, ref->hidden, length + 1);
  return noErr;
}

// The reference of what the fileSpec names, which must still exist.
OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef) {
  if (!source || !newRef) return paramErr;
  try {
    std::string path = pathOf(source->path);
    if (path.empty() || path[0] != '/') return paramErr;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return statusForErrno(errno);
    storePath(path, newRef->hidden);
    return noErr;
  } catch (...) {
    return memFullErr;
  }
}

// Flags, size, name, fileSpec and parent of the item the reference names.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo, HFSUniStr255* outName,
                       FSSpec* fsSpec, FSRef* parentRef) {
  if (!ref) return paramErr;
  try {
    std::string path = pathOf(ref->hidden);
    if (path.empty() || path[0] != '/') return paramErr;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return statusForErrno(errno);
    describeItem(path, st, whichInfo, catalogInfo, outName, fsSpec);
    if (parentRef) storePath(parentOf(path), parentRef->hidden);
    return noErr;
  } catch (...) {
    return memFullErr;
  }
}

// The child of a folder by its UTF-16 name; fnfErr (with the reference filled) when it is absent.
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UInt32 nameLength, const UniChar* name, UInt32, FSRef* newRef) {
  if (!parentRef || !newRef || !name || nameLength == 0 || nameLength > 255) return paramErr;
  try {
    std::string folder = pathOf(parentRef->hidden);
    if (folder.empty() || folder[0] != '/') return paramErr;
    std::string leaf = utf16ToUtf8(name, nameLength);
    // A name is one path component: no separators and no walking up or staying put.
    if (leaf.find('/') != std::string::npos || leaf.find('\0') != std::string::npos || leaf == "." || leaf == "..") {
      return bdNamErr;
    }
    std::string path = joinPath(folder, leaf);
    FSRef made;
    if (!storePath(path, made.hidden)) return bdNamErr;
    *newRef = made;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return statusForErrno(errno);
    return noErr;
  } catch (...) {
    return memFullErr;
  }
}

// Opens a one-level listing of a folder.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator) {
  if (!container || !iterator) return paramErr;
  *iterator = nullptr;
  if (iteratorFlags != kFSIterateFlat) return paramErr;
  std::string folder;
  try {
    folder = pathOf(container->hidden);
  } catch (...) {
    return memFullErr;
  }
  if (folder.empty() || folder[0] != '/') return paramErr;
  auto* it = new (std::nothrow) OpaqueFSIterator;
  if (!it) return memFullErr;
  it->dir = ::opendir(folder.c_str());
  if (!it->dir) {
    OSErr status = statusForErrno(errno);
    delete it;
    return status;
  }
  it->folder = std::move(folder);
  *iterator = it;
  return noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
  if (!iterator) return paramErr;
  if (iterator->dir) ::closedir(iterator->dir);
  delete iterator;
  return noErr;
}

// The next items of the listing, in the order the file system gives them.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects, Boolean* containerChanged,
                           FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* fileSpecs,
                           HFSUniStr255* names) {
  if (actualObjects) *actualObjects = 0;
  if (containerChanged) *containerChanged = false;
  if (!iterator || !iterator->dir || !actualObjects || maximumObjects == 0) return paramErr;
  try {
    ItemCount count = 0;
    while (count < maximumObjects) {
      errno = 0;
      struct dirent* entry = ::readdir(iterator->dir);
      if (!entry) {
        *actualObjects = count;
        return errno ? statusForErrno(errno) : OSErr{errFSNoMoreItems};
      }
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      std::string path = joinPath(iterator->folder, entry->d_name);
      struct stat st;
      // An item that went away between the listing and now is skipped; so is one whose path
      // does not fit a reference.
      if (::stat(path.c_str(), &st) != 0 || path.size() >= kTBMaxPathLength) continue;
      describeItem(path, st, whichInfo, catalogInfos ? &catalogInfos[count] : nullptr, names ? &names[count] : nullptr,
                   fileSpecs ? &fileSpecs[count] : nullptr);
      if (refs) storePath(path, refs[count].hidden);
      ++count;
    }
    *actualObjects = count;
    return noErr;
  } catch (...) {
    return memFullErr;
  }
}

// The reference of the item a file URL names; false when it does not exist.
Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef) {
  if (!url || !fsRef) return false;
  UInt8 path[kTBMaxPathLength];
  if (!CFURLGetFileSystemRepresentation(url, true, path, sizeof path)) return false;
  return FSPathMakeRef(path, fsRef, nullptr) == noErr;
}

// A new file URL for the reference, marked as a folder when it names one.
CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef) {
  if (!fsRef) return nullptr;
  const void* end = std::memchr(fsRef->hidden, 0, kTBMaxPathLength);
  if (!end || fsRef->hidden[0] != '/') return nullptr;
  CFIndex length = static_cast<CFIndex>(static_cast<const UInt8*>(end) - fsRef->hidden);
  struct stat st;
  bool folder = ::stat(reinterpret_cast<const char*>(fsRef->hidden), &st) == 0 && S_ISDIR(st.st_mode);
  return CFURLCreateFromFileSystemRepresentation(allocator, fsRef->hidden, length, folder);
}
