// File URLs: paths and their components, "file://" strings, whole-file reading and writing.
#include "CFURLInternal.h"

#include "CFStringInternal.h"

#include <PlatformBase/AtomicFile.h>

#include <CoreFoundation/CFURL.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collapses repeated slashes and removes a trailing one (which makes the path a directory).
// Returns false for an empty path or one that holds a NUL byte.
bool tidyPath(std::string_view in, std::string& out, bool& isDirectory) {
  if (in.empty() || in.find('\0') != std::string_view::npos) return false;
  out.clear();
  out.reserve(in.size());
  for (char c : in) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  if (out.size() > 1 && out.back() == '/') {
    out.pop_back();
    isDirectory = true;
  }
  if (out == "/") isDirectory = true;
  return true;
}

// Where the extension's dot is in the last component, or npos. A leading dot (".profile") and
// a trailing one ("name.") do not start an extension.
size_t extensionDot(std::string_view path) {
  std::string_view last = PlatformBase::PathLastComponent(path);
  if (last == "/" || last == "." || last == "..") return std::string_view::npos;
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == last.size()) return std::string_view::npos;
  return path.size() - last.size() + dot;
}

// Characters that stand for themselves in the path of a URL string.
bool isURLPathChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(':
    case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '@': case '/':
      return true;
    default:
      return false;
  }
}

// Percent-escapes the bytes of a path for a URL string. In a relative reference a ':' before
// the first slash would read as a scheme, so it is escaped there.
std::string escapePath(std::string_view path, bool relative) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  bool firstSegment = relative;
  for (unsigned char c : path) {
    if (c == '/') firstSegment = false;
    if (isURLPathChar(c) && !(firstSegment && c == ':')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX escapes; false for a broken escape or an escaped NUL.
bool unescapePath(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// A new URL with the same base as model and another path.
CFURLRef createSibling(const __CFURL* model, std::string_view path, bool isDirectory) {
  return CFURLCreateWithPOSIXPath(path, isDirectory, model->base);
}

// The folder of the process's working directory as a URL, the base of relative paths.
CFURLRef createWorkingDirectoryURL() {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return nullptr;
  return CFURLCreateWithPOSIXPath(buffer, true);
}

}  // namespace

// --- The URL object -------------------------------------------------------------------------

__CFURL::~__CFURL() {
  if (base) CFRelease(base);
  if (string) CFRelease(string);
}

// Equal paths, directory flags and bases.
bool __CFURL::equals(const CFObject* other) const {
  const auto* url = static_cast<const __CFURL*>(other);
  if (path != url->path || directory != url->directory) return false;
  if (!base || !url->base) return base == url->base;
  return CFEqual(base, url->base);
}

CFHashCode __CFURL::hash() const { return CFHashBytes(path.data(), path.size()); }

// The URL string, followed by the base for a relative URL.
std::string __CFURL::describe() const {
  std::string text = CFStringToUTF8(CFURLGetString(this));
  if (base) text += " -- " + CFDescribe(base);
  return text;
}

// New URL for a tidied path; the base is only kept for relative paths.
CFURLRef CFURLCreateWithPOSIXPath(std::string_view path, bool isDirectory, CFURLRef base) {
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string tidy;
    if (!tidyPath(path, tidy, isDirectory)) return nullptr;
    auto* url = new (std::nothrow) __CFURL();
    if (!url) return nullptr;
    url->path = std::move(tidy);
    url->directory = isDirectory;
    if (url->path.front() != '/' && base) url->base = static_cast<CFURLRef>(CFRetain(base));
    return url;
  });
}

// The path made absolute against the base and standardized.
std::string CFURLAbsolutePath(CFURLRef ref) {
  const __CFURL* url = CFURLFrom(ref);
  if (!url) return std::string();
  if (url->path.front() == '/' || !url->base) return url->path;
  return PlatformBase::PathStandardize(PlatformBase::PathJoin(CFURLAbsolutePath(url->base), url->path));
}

CFTypeID CFURLGetTypeID(void) { return kCFRuntimeIDURL; }

// A URL for a POSIX path; a relative path is relative to the current working directory.
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef filePath, CFURLPathStyle pathStyle, Boolean isDirectory) {
  if (!CFStringFrom(filePath) || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string path = CFStringToUTF8(filePath);
    if (path.empty()) return nullptr;
    CFRef<CFURLRef> base(path.front() == '/' ? nullptr : createWorkingDirectoryURL());
    return CFURLCreateWithPOSIXPath(path, isDirectory, base.get());
  });
}

// A URL for a path given as bytes; trailing NULs are ignored, one inside the path is refused.
CFURLRef CFURLCreateFromFileSystemRepresentation(CFAllocatorRef, const UInt8* buffer, CFIndex bufLen, Boolean isDirectory) {
  if (!buffer || bufLen <= 0) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string_view path(reinterpret_cast<const char*>(buffer), static_cast<size_t>(bufLen));
    while (!path.empty() && path.back() == '\0') path.remove_suffix(1);
    if (path.empty()) return nullptr;
    CFRef<CFURLRef> base(path.front() == '/' ? nullptr : createWorkingDirectoryURL());
    return CFURLCreateWithPOSIXPath(path, isDirectory, base.get());
  });
}

// Parses "file://[localhost]/path", "file:/path" or a path reference (relative to baseURL).
// Other schemes, hosts other than localhost, broken escapes and escaped NULs give NULL.
CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL) {
  if (!CFStringFrom(URLString)) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string text = CFStringToUTF8(URLString);
    std::string_view rest(text);
    // A query or fragment is no part of a file's path.
    size_t cut = rest.find_first_of("?#");
    if (cut != std::string_view::npos) rest = rest.substr(0, cut);
    if (rest.empty()) return nullptr;

    size_t colon = rest.find(':');
    size_t slash = rest.find('/');
    bool hasScheme = colon != std::string_view::npos && colon > 0 && (slash == std::string_view::npos || colon < slash);
    if (hasScheme) {
      for (size_t i = 0; i < colon; ++i) {
        char c = rest[i];
        bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                  (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) {
          hasScheme = false;
          break;
        }
      }
    }
    std::string path;
    if (hasScheme) {
      std::string scheme(rest.substr(0, colon));
      for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (scheme != "file") return nullptr;
      rest.remove_prefix(colon + 1);
      if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        size_t end = rest.find('/');
        std::string_view host = rest.substr(0, end);
        if (!host.empty() && host != "localhost") return nullptr;
        rest = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
      }
      if (rest.empty() || rest.front() != '/') return nullptr;
      if (!unescapePath(rest, path)) return nullptr;
      return CFURLCreateWithPOSIXPath(path, false, nullptr);
    }
    if (!unescapePath(rest, path)) return nullptr;
    if (path.front() == '/') return CFURLCreateWithPOSIXPath(path, false, nullptr);
    // A reference against a file URL is resolved against that file's folder.
    CFRef<CFURLRef> base;
    if (const __CFURL* b = CFURLFrom(baseURL)) {
      std::string basePath = CFURLAbsolutePath(baseURL);
      if (!b->directory) {
        size_t last = basePath.rfind('/');
        basePath = last == std::string::npos ? std::string(".") : last == 0 ? std::string("/") : basePath.substr(0, last);
      }
      base.reset(CFURLCreateWithPOSIXPath(basePath, true, nullptr));
      if (!base) return nullptr;
    }
    return CFURLCreateWithPOSIXPath(path, false, base.get());
  });
}

// The URL resolved against its base (a new reference; an absolute URL is returned retained).
CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
  const __CFURL* url = CFURLFrom(relativeURL);
  if (!url) return nullptr;
  if (!url->base) return static_cast<CFURLRef>(CFRetain(relativeURL));
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&] { return CFURLCreateWithPOSIXPath(CFURLAbsolutePath(relativeURL), url->directory); });
}

// The URL string ("file:///a/b/" or, for a relative URL, the escaped relative path); borrowed.
CFStringRef CFURLGetString(CFURLRef anURL) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url) return nullptr;
  if (!url->string) {
    url->string = PlatformBase::Guarded<CFStringRef>(nullptr, [&] {
      bool relative = url->path.front() != '/';
      std::string text = relative ? escapePath(url->path, true) : "file://" + escapePath(url->path, false);
      if (url->directory && url->path != "/") text += '/';
      return CFStringCreateFromUTF8(text);
    });
  }
  return url->string;
}

// The path without a trailing slash; relative URLs give their relative path.
CFStringRef CFURLCopyFileSystemPath(CFURLRef anURL, CFURLPathStyle pathStyle) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url || pathStyle != kCFURLPOSIXPathStyle) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&] { return CFStringCreateFromUTF8(url->path); });
}

// The last path component ("/" for the root).
CFStringRef CFURLCopyLastPathComponent(CFURLRef anURL) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&] { return CFStringCreateFromUTF8(PlatformBase::PathLastComponent(url->path)); });
}

// The extension of the last component without its dot; NULL when it has none.
CFStringRef CFURLCopyPathExtension(CFURLRef anURL) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url) return nullptr;
  size_t dot = extensionDot(url->path);
  if (dot == std::string::npos) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&] { return CFStringCreateFromUTF8(std::string_view(url->path).substr(dot + 1)); });
}

Boolean CFURLHasDirectoryPath(CFURLRef anURL) {
  const __CFURL* url = CFURLFrom(anURL);
  return url && url->directory;
}

// Copies the path (absolute when resolveAgainstBase) and a NUL into buffer.
Boolean CFURLGetFileSystemRepresentation(CFURLRef anURL, Boolean resolveAgainstBase, UInt8* buffer, CFIndex maxBufLen) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url || !buffer || maxBufLen <= 0) return false;
  return PlatformBase::Guarded<Boolean>(false, [&]() -> Boolean {
    std::string path = resolveAgainstBase ? CFURLAbsolutePath(anURL) : url->path;
    if (path.size() + 1 > static_cast<size_t>(maxBufLen)) return false;
    std::copy(path.begin(), path.end(), buffer);
    buffer[path.size()] = 0;
    return true;
  });
}

// The URL with one more component (which may itself hold slashes).
CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef, CFURLRef anURL, CFStringRef pathComponent, Boolean isDirectory) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url || !CFStringFrom(pathComponent)) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string component = CFStringToUTF8(pathComponent);
    return createSibling(url, PlatformBase::PathJoin(url->path, component), isDirectory);
  });
}

// The URL of the folder that holds the last component. The root stays the root; for a
// relative path that has run out of components the parent is "..".
CFURLRef CFURLCreateCopyDeletingLastPathComponent(CFAllocatorRef, CFURLRef anURL) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    const std::string& path = url->path;
    if (path == "/") return createSibling(url, "/", true);
    std::string_view last = PlatformBase::PathLastComponent(path);
    if (last == "." || last == "..") return createSibling(url, path == "." ? std::string("..") : path + "/..", true);
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return createSibling(url, ".", true);
    return createSibling(url, slash == 0 ? std::string("/") : path.substr(0, slash), true);
  });
}

// The URL with ".extension" added to its last component; NULL for the root or an extension
// that is empty or holds a slash.
CFURLRef CFURLCreateCopyAppendingPathExtension(CFAllocatorRef, CFURLRef anURL, CFStringRef extension) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url || !CFStringFrom(extension)) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    std::string ext = CFStringToUTF8(extension);
    if (ext.empty() || ext.find('/') != std::string::npos || url->path == "/") return nullptr;
    return createSibling(url, url->path + "." + ext, url->directory);
  });
}

// The URL without the extension of its last component (a copy when it has none).
CFURLRef CFURLCreateCopyDeletingPathExtension(CFAllocatorRef, CFURLRef anURL) {
  const __CFURL* url = CFURLFrom(anURL);
  if (!url) return nullptr;
  return PlatformBase::Guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
    size_t dot = extensionDot(url->path);
    return createSibling(url, dot == std::string::npos ? url->path : url->path.substr(0, dot), url->directory);
  });
}

// --- Files ----------------------------------------------------------------------------------

// The platform's readers and writer of outside files (PlatformBase/FileRead.h, AtomicFile.h).
int CFFileRead(const std::string& path, std::string& contents, size_t limit) {
  return PlatformBase::ReadRegularFile(path, limit, contents);
}

int CFFileWriteAtomically(const std::string& path, std::string_view contents) {
  return PlatformBase::WriteFileAtomically(path, contents, PlatformBase::NewFileMode::FromUmask);
}

// Reads the file behind the URL into a new data object. properties receive NULL.
Boolean CFURLCreateDataAndPropertiesFromResource(CFAllocatorRef, CFURLRef url, CFDataRef* resourceData, CFDictionaryRef* properties,
                                                 CFArrayRef, SInt32* errorCode) {
  if (resourceData) *resourceData = nullptr;
  if (properties) *properties = nullptr;
  SInt32 ignored;
  SInt32& status = errorCode ? *errorCode : ignored;
  status = -EINVAL;
  if (!CFURLFrom(url)) return false;
  return PlatformBase::Guarded<Boolean>(false, [&]() -> Boolean {
    std::string path = CFURLAbsolutePath(url);
    if (!resourceData) {
      struct stat info;
      status = stat(path.c_str(), &info) == 0 ? 0 : -errno;
      return status == 0;
    }
    std::string contents;
    status = CFFileRead(path, contents);
    if (status != 0) return false;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(contents.data()), static_cast<CFIndex>(contents.size()));
    if (!data) {
      status = -ENOMEM;
      return false;
    }
    *resourceData = data;
    return true;
  });
}

// Writes the data to the file behind the URL, atomically. Without data a directory URL makes
// the folder. properties are ignored.
Boolean CFURLWriteDataAndPropertiesToResource(CFURLRef url, CFDataRef dataToWrite, CFDictionaryRef, SInt32* errorCode) {
  SInt32 ignored;
  SInt32& status = errorCode ? *errorCode : ignored;
  status = -EINVAL;
  const __CFURL* u = CFURLFrom(url);
  if (!u) return false;
  return PlatformBase::Guarded<Boolean>(false, [&]() -> Boolean {
    std::string path = CFURLAbsolutePath(url);
    if (!dataToWrite) {
      if (!u->directory) return false;
      struct stat info;
      if (mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
        status = 0;
      else
        status = -errno;
      return status == 0;
    }
    if (u->directory) {
      status = -EISDIR;
      return false;
    }
    if (!CFIsType(dataToWrite, kCFRuntimeIDData)) return false;
    const UInt8* bytes = CFDataGetBytePtr(dataToWrite);
    CFIndex length = CFDataGetLength(dataToWrite);
    status = CFFileWriteAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes), length > 0 ? static_cast<size_t>(length) : 0));
    return status == 0;
  });
}

// Removes the file, or the folder when it is empty.
Boolean CFURLDestroyResource(CFURLRef url, SInt32* errorCode) {
  SInt32 ignored;
  SInt32& status = errorCode ? *errorCode : ignored;
  status = -EINVAL;
  if (!CFURLFrom(url)) return false;
  return PlatformBase::Guarded<Boolean>(false, [&]() -> Boolean {
    std::string path = CFURLAbsolutePath(url);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
      status = -errno;
      return false;
    }
    int result = S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    status = result == 0 ? 0 : -errno;
    return status == 0;
  });
}
