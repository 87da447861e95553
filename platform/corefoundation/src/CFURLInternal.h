// The file URL object and the path helpers that bundles and plug-ins share (not exported).
#pragma once

#include "CFBaseInternal.h"

#include <CoreFoundation/CFRef.h>
#include <PlatformBase/FileRead.h>
#include <PlatformBase/Paths.h>

#include <string>
#include <string_view>
#include <vector>

// A file URL: a POSIX path (decoded bytes, UTF-8) and whether it names a directory. A relative
// path is kept relative to its base, an absolute directory URL, as the platform does.
struct __CFURL : CFObject {
  CFTypeID typeID() const override { return kCFRuntimeIDURL; }
  bool equals(const CFObject* other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;
  ~__CFURL() override;

  std::string path;          // no trailing slash except for "/" itself; never empty
  bool directory = false;
  CFURLRef base = nullptr;   // owned; only for relative paths
  mutable CFStringRef string = nullptr;  // "file://..." text, made on first request
};

// The object behind a URL reference; nullptr when ref is NULL or not a URL.
inline const __CFURL* CFURLFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDURL) ? static_cast<const __CFURL*>(CFObjectFrom(ref)) : nullptr;
}

// New file URL for a POSIX path (absolute, or relative to base when base is given). The path is
// tidied (repeated and trailing slashes go; a trailing slash makes it a directory). NULL for an
// empty path, a path with a NUL byte, or when memory runs out.
CFURLRef CFURLCreateWithPOSIXPath(std::string_view path, bool isDirectory, CFURLRef base = nullptr);

// The URL's path made absolute against its base and standardized ("." and ".." resolved).
// A relative URL without a base stays relative. Empty for NULL.
std::string CFURLAbsolutePath(CFURLRef url);

// Path helpers on tidied POSIX paths are PlatformBase's (PlatformBase/Paths.h).

// Whole-file helpers with errno-style statuses (0 or a negative errno). Reading takes regular
// files only, up to limit bytes (-EISDIR for a folder, PlatformBase::kNotRegularFile for a
// device, FIFO or socket, -EFBIG past the limit).
int CFFileRead(const std::string& path, std::string& contents, size_t limit = PlatformBase::kAnyFileMaxBytes);
// Replaces a regular file in one step, by PlatformBase's policy (PlatformBase/AtomicFile.h): a
// link is written through, mode and owner are kept, special files are refused, and a failure
// leaves the old file whole and no temporary file.
int CFFileWriteAtomically(const std::string& path, std::string_view contents);
