// File Manager references over POSIX paths: FSRef, FSSpec, catalog information, folder
// iteration and the conversions to and from file URLs that the image services and their callers
// use to name files.
#include <Toolbox/Files.h>

#include "FilesInternal.h"

#include <PlatformBase/FileRead.h>
#include <PlatformBase/Guard.h>
#include <PlatformBase/Paths.h>
#include <PlatformBase/Utf.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

struct OpaqueFSIterator {
  int fd = -1;           // the open folder
  size_t used = 0;       // bytes of entries in buffer
  size_t offset = 0;     // where the next entry starts
  alignas(struct dirent64) char buffer[8192];  // entries as the system hands them out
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

// The item's name as a catalog name: its UTF-16 form (malformed bytes become U+FFFD), cut to
// what the record holds without splitting a surrogate pair.
void storeName(std::string_view leaf, HFSUniStr255* name) {
  std::u16string units;
  PlatformBase::Utf8ToUtf16(leaf, units, PlatformBase::UtfErrors::Replace);
  size_t n = 0;
  while (n < units.size()) {
    size_t length = PlatformBase::Utf16CharacterLength(units, n);
    if (n + length > 255) break;
    n += length;
  }
  std::memcpy(name->unicode, units.data(), n * sizeof(UniChar));
  name->length = static_cast<UInt16>(n);
}

// Whether the catalog information asked for holds the locked flag, and the item (name inside the
// folder dirFd, or AT_FDCWD and a path) may not be written by this process.
bool lockedItem(FSCatalogInfoBitmap whichInfo, int dirFd, const char* name) {
  return (whichInfo & kFSCatInfoNodeFlags) && ::faccessat(dirFd, name, W_OK, 0) != 0;
}

// Fills the outputs of FSGetCatalogInfo for the item at path, a folder or not, locked or not;
// st, the item's stat, is needed only for kFSCatInfoDataSizes.
void describeItem(const std::string& path, bool folder, bool locked, const struct stat* st, FSCatalogInfoBitmap whichInfo,
                  FSCatalogInfo* info, HFSUniStr255* name, FSSpec* fileSpec) {
  if (info) {
    *info = FSCatalogInfo{};
    if (whichInfo & (kFSCatInfoNodeFlags | kTBCatInfoNodeKind)) info->nodeFlags = folder ? kFSNodeIsDirectoryMask : 0;
    if (locked) info->nodeFlags |= kFSNodeLockedMask;
    if ((whichInfo & kFSCatInfoDataSizes) && !folder && st) info->dataLogicalSize = static_cast<UInt64>(st->st_size);
  }
  std::string_view leaf = PlatformBase::PathLastComponent(path);
  if (name) storeName(leaf, name);
  if (fileSpec) {
    std::memset(fileSpec, 0, sizeof *fileSpec);
    size_t n = std::min<size_t>(leaf.size(), 63);
    fileSpec->name[0] = static_cast<unsigned char>(n);
    std::memcpy(fileSpec->name + 1, leaf.data(), n);
    storePath(path, fileSpec->path);
  }
}

// Whether a folder entry of this type says by itself what stat would: a folder or not, never a
// symbolic link (which stat follows) and not an entry the file system leaves untyped.
bool typeIsKnown(unsigned char type) { return type != DT_UNKNOWN && type != DT_LNK; }

}  // namespace

// The canonical path of the open item fd (whose stat is st), as the kernel names it: one look-up
// instead of realpath's read of every link on the way. Empty when /proc is not there or the
// name does not fit a reference.
std::string canonicalPathOf(int fd) {
  char link[32];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buffer[kTBMaxPathLength + 1];
  ssize_t n = ::readlink(link, buffer, sizeof buffer);
  if (n <= 0 || n >= static_cast<ssize_t>(kTBMaxPathLength) || buffer[0] != '/') return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

// A reference to the existing item at path, made absolute and free of "." and ".." and links.
OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory) {
  if (!path || !ref || !*path) return paramErr;
  return PlatformBase::Guarded<OSStatus>(memFullErr, [&]() -> OSStatus {
    // The item is opened (for its name only, not its contents) and named by its descriptor.
    // An item removed meanwhile has no links left, and its name a " (deleted)" suffix: it is
    // gone. Without /proc, realpath does the same work the long way.
    struct stat st;
    std::string absolute;
    {
      PlatformBase::FileDescriptor item(::open(reinterpret_cast<const char*>(path), O_PATH | O_CLOEXEC));
      if (!item) return statusForErrno(errno);
      if (::fstat(item.get(), &st) != 0) return statusForErrno(errno);
      if (st.st_nlink == 0) return fnfErr;
      absolute = canonicalPathOf(item.get());
    }
    if (absolute.empty()) {
      char* resolved = ::realpath(reinterpret_cast<const char*>(path), nullptr);
      if (!resolved) return statusForErrno(errno);
      absolute = resolved;
      std::free(resolved);
      if (::stat(absolute.c_str(), &st) != 0) return statusForErrno(errno);
    }
    FSRef made;
    if (!storePath(absolute, made.hidden)) return bdNamErr;
    *ref = made;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return noErr;
  });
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
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    std::string path = pathOf(source->path);
    if (path.empty() || path[0] != '/') return paramErr;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return statusForErrno(errno);
    storePath(path, newRef->hidden);
    return noErr;
  });
}

// Flags, size, name, fileSpec and parent of the item the reference names.
OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo, HFSUniStr255* outName,
                       FSSpec* fsSpec, FSRef* parentRef) {
  if (!ref) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    std::string path = pathOf(ref->hidden);
    if (path.empty() || path[0] != '/') return paramErr;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return statusForErrno(errno);
    describeItem(path, S_ISDIR(st.st_mode), lockedItem(whichInfo, AT_FDCWD, path.c_str()), &st, whichInfo, catalogInfo,
                 outName, fsSpec);
    if (parentRef) storePath(std::string(PlatformBase::PathParent(path)), parentRef->hidden);
    return noErr;
  });
}

// The path of the child named by UTF-16 units inside a folder reference. paramErr for a bad
// reference or name, bdNamErr for a name that is not one plain path component or a path too
// long for a reference.
static OSErr childPath(const FSRef* parentRef, UInt32 nameLength, const UniChar* name, std::string& path) {
  if (!parentRef || !name || nameLength == 0 || nameLength > 255) return paramErr;
  std::string folder = pathOf(parentRef->hidden);
  if (folder.empty() || folder[0] != '/') return paramErr;
  std::string leaf;
  PlatformBase::Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(name), nameLength), leaf,
                            PlatformBase::UtfErrors::Replace);
  // A name is one path component: no separators and no walking up or staying put.
  if (!PlatformBase::PathIsPlainComponent(leaf)) return bdNamErr;
  path = PlatformBase::PathJoin(folder, leaf);
  if (path.size() >= kTBMaxPathLength) return bdNamErr;
  return noErr;
}

// The child of a folder by its UTF-16 name; fnfErr (with the reference filled) when it is absent.
OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UInt32 nameLength, const UniChar* name, UInt32, FSRef* newRef) {
  if (!newRef) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    std::string path;
    if (OSErr status = childPath(parentRef, nameLength, name, path); status != noErr) return status;
    storePath(path, newRef->hidden);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return statusForErrno(errno);
    return noErr;
  });
}

// Makes one folder inside an existing folder.
OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UInt32 nameLength, const UniChar* name, FSCatalogInfoBitmap,
                               const FSCatalogInfo*, FSRef* newRef, FSSpec* newSpec, UInt32* newDirID) {
  if (newSpec) std::memset(newSpec, 0, sizeof *newSpec);
  if (newDirID) *newDirID = 0;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    std::string path;
    if (OSErr status = childPath(parentRef, nameLength, name, path); status != noErr) return status;
    if (::mkdir(path.c_str(), 0777) != 0) return errno == EEXIST ? OSErr{dupFNErr} : statusForErrno(errno);
    if (newRef) storePath(path, newRef->hidden);
    return noErr;
  });
}

namespace {

// The listing's next entry, or NULL at its end (*error 0) or on a failure (*error the errno).
// Entries come straight from the system into the iterator's buffer, with no stream around
// the descriptor.
const struct dirent64* nextEntry(OpaqueFSIterator* it, int* error) {
  *error = 0;
  if (it->offset >= it->used) {
    ssize_t n = ::getdents64(it->fd, it->buffer, sizeof it->buffer);
    if (n <= 0) {
      if (n < 0) *error = errno;
      it->used = it->offset = 0;
      return nullptr;
    }
    it->used = static_cast<size_t>(n);
    it->offset = 0;
  }
  auto* entry = reinterpret_cast<const struct dirent64*>(it->buffer + it->offset);
  it->offset += entry->d_reclen;
  return entry;
}

}  // namespace

// Opens a one-level listing of a folder.
OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator) {
  if (!container || !iterator) return paramErr;
  *iterator = nullptr;
  if (iteratorFlags != kFSIterateFlat) return paramErr;
  std::string folder;
  if (!PlatformBase::Guarded(false, [&] {
        folder = pathOf(container->hidden);
        return true;
      }))
    return memFullErr;
  if (folder.empty() || folder[0] != '/') return paramErr;
  auto* it = new (std::nothrow) OpaqueFSIterator;
  if (!it) return memFullErr;
  it->fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (it->fd < 0) {
    OSErr status = statusForErrno(errno);
    delete it;
    return status;
  }
  it->folder = std::move(folder);
  *iterator = it;
  return noErr;
}

OSErr TBOpenFolderIterator(FSIterator parent, const char* leaf, FSIterator* iterator, dev_t* device, ino_t* inode) {
  if (!parent || parent->fd < 0 || !leaf || !iterator) return paramErr;
  *iterator = nullptr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    std::string folder = PlatformBase::PathJoin(parent->folder, leaf);
    if (folder.size() >= kTBMaxPathLength) return bdNamErr;
    std::unique_ptr<OpaqueFSIterator> it(new OpaqueFSIterator);  // the buffer is not cleared
    // One name inside the open parent; a link (ELOOP) or a file (ENOTDIR) is no folder here.
    PlatformBase::FileDescriptor fd(::openat(parent->fd, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return errno == ELOOP ? OSErr{fnfErr} : statusForErrno(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) return statusForErrno(errno);
    if (!S_ISDIR(st.st_mode)) return fnfErr;
    it->fd = fd.release();
    it->folder = std::move(folder);
    if (device) *device = st.st_dev;
    if (inode) *inode = st.st_ino;
    *iterator = it.release();
    return noErr;
  });
}

OSErr TBIteratorFolderIdentity(FSIterator iterator, dev_t* device, ino_t* inode) {
  if (!iterator || iterator->fd < 0) return paramErr;
  struct stat st;
  if (::fstat(iterator->fd, &st) != 0) return statusForErrno(errno);
  if (device) *device = st.st_dev;
  if (inode) *inode = st.st_ino;
  return noErr;
}

OSErr FSCloseIterator(FSIterator iterator) {
  if (!iterator) return paramErr;
  if (iterator->fd >= 0) ::close(iterator->fd);
  delete iterator;
  return noErr;
}

// The next items of the listing, in the order the file system gives them.
OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects, Boolean* containerChanged,
                           FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos, FSRef* refs, FSSpec* fileSpecs,
                           HFSUniStr255* names) {
  if (actualObjects) *actualObjects = 0;
  if (containerChanged) *containerChanged = false;
  if (!iterator || iterator->fd < 0 || !actualObjects || maximumObjects == 0) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    ItemCount count = 0;
    while (count < maximumObjects) {
      int error = 0;
      const struct dirent64* entry = nextEntry(iterator, &error);
      if (!entry) {
        *actualObjects = count;
        return error ? statusForErrno(error) : OSErr{errFSNoMoreItems};
      }
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      std::string path = PlatformBase::PathJoin(iterator->folder, entry->d_name);
      // An item whose path does not fit a reference is skipped.
      if (path.size() >= kTBMaxPathLength) continue;
      // The entry's type tells a folder from a file; the item itself is looked at only for its
      // size, or when the type is a link or unknown. A link that leads nowhere, or an item that
      // went away between the listing and its look-up, is skipped.
      // The look-ups go by the name inside the open folder, not the whole path again.
      const int dirFd = iterator->fd;
      struct stat st;
      bool looked = (whichInfo & kFSCatInfoDataSizes) || !typeIsKnown(entry->d_type);
      if (looked && ::fstatat(dirFd, entry->d_name, &st, 0) != 0) continue;
      bool folder = looked ? S_ISDIR(st.st_mode) : entry->d_type == DT_DIR;
      describeItem(path, folder, lockedItem(whichInfo, dirFd, entry->d_name), looked ? &st : nullptr, whichInfo,
                   catalogInfos ? &catalogInfos[count] : nullptr, names ? &names[count] : nullptr,
                   fileSpecs ? &fileSpecs[count] : nullptr);
      if (refs) storePath(path, refs[count].hidden);
      ++count;
    }
    *actualObjects = count;
    return noErr;
  });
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

// --- Folder Manager ----------------------------------------------------------------------------

namespace {

// The value of an environment variable when it is an absolute path, else an empty string.
std::string absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::string();
  return value;
}

// Where a domain's folder of a type lives, or an empty string when there is no such folder.
std::string folderPath(FSVolumeRefNum domain, OSType type) {
  if (domain == kUserDomain) {
    const char* variable = type == kPreferencesFolderType ? "XDG_CONFIG_HOME"
                           : type == kApplicationSupportFolderType ? "XDG_DATA_HOME"
                                                                   : nullptr;
    if (!variable) return std::string();
    std::string path = absoluteVariable(variable);
    if (!path.empty()) return path;
    std::string home = absoluteVariable("HOME");
    if (home.empty()) return std::string();
    return PlatformBase::PathJoin(home, type == kPreferencesFolderType ? ".config" : ".local/share");
  }
  if (domain == kLocalDomain && type == kApplicationSupportFolderType) {
    std::string path = absoluteVariable("PDE_LOCAL_SUPPORT_DIR");
    return path.empty() ? std::string("/var/lib") : path;
  }
  return std::string();
}

// Makes the folder and the missing folders above it, like mkdir -p, each with mode (less the
// umask).
OSErr makeFolders(const std::string& path, mode_t mode) {
  std::string partial;
  for (const std::string& component : PlatformBase::PathComponents(path)) {
    partial += "/" + component;
    if (::mkdir(partial.c_str(), mode) == 0 || errno == EEXIST) continue;
    return statusForErrno(errno);
  }
  return noErr;
}

}  // namespace

// The reference of a domain's well-known folder, made on request.
OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    std::string path = PlatformBase::PathStandardize(folderPath(vRefNum, folderType));
    if (path == ".") return fnfErr;
    if (path.size() >= kTBMaxPathLength) return bdNamErr;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      if (errno != ENOENT || !createFolder) return statusForErrno(errno);
      // A user's folders are the user's alone, as XDG has them made; machine-wide ones are
      // made the way the umask says.
      if (OSErr status = makeFolders(path, vRefNum == kUserDomain ? 0700 : 0777); status != noErr) return status;
      if (::stat(path.c_str(), &st) != 0) return statusForErrno(errno);
    }
    if (!S_ISDIR(st.st_mode)) return dirNFErr;
    storePath(path, foundRef->hidden);
    return noErr;
  });
}
