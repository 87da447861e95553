/*
 * Turns a book and page name into a file inside the bundle and hands that file to xdg-open as a
 * child process. Open gets the file from PagePath, starts the viewer without waiting for it and
 * keeps its pid in children_, which Reap empties. A viewer that has ended stays a zombie until
 * Reap runs, so a long session needs Reap(false) from time to time.
 */
#include "HelpViewer.h"

#include "HostStrings.h"
#include "Transcript.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace host {

namespace fs = std::filesystem;

void HelpViewer::Open(const char* book, const char* page) noexcept {
  try {
    std::string path = PagePath(book ? book : "", page ? page : "");
    if (path.empty()) {
      std::fprintf(stderr, "pde-host: help: no page %s in the book %s\n", page ? Excerpt(page, kShownPathChars).c_str() : "(start)",
                   Excerpt(book ? book : "", kShownPathChars).c_str());
      return;
    }
    pid_t pid = 0;
    char program[] = "xdg-open";
    char* argv[] = {program, path.data(), nullptr};
    // posix_spawnp gives an error number instead of setting errno. Only the pid of a started child
    // is kept: a stored 0 would make waitpid in Reap wait for other children of the process group.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0)
      children_.push_back(pid);
    else
      std::fprintf(stderr, "pde-host: help: %s\n", Excerpt(path, kShownPathChars).c_str());
  } catch (...) {
  }
}

// The page in the help book of the user's language: the bundle's localization order picks the
// .lproj folder (then the book outside any, then the other localizations), as for its texts.
std::string HelpViewer::PagePath(const std::string& book, const std::string& page) const {
  std::error_code ec;
  // Two dots anywhere are refused, even in a harmless name such as "a..b", so that no page leads
  // out of the book's folder.
  if (book.empty() || page.find("..") != std::string::npos || book.find("..") != std::string::npos) return {};
  CFRef<CFURLRef> bundleURL(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bundleDir_.c_str()), static_cast<CFIndex>(bundleDir_.size()), true));
  CFRef<CFBundleRef> bundle(bundleURL ? CFBundleCreate(kCFAllocatorDefault, bundleURL.get()) : nullptr);
  CFRef<CFStringRef> name = MakeCFString(page.empty() ? std::string("index.htm") : page);
  CFRef<CFStringRef> folder = MakeCFString(book);
  if (!bundle || !name || !folder) return {};
  CFRef<CFURLRef> url(CFBundleCopyResourceURL(bundle.get(), name.get(), nullptr, folder.get()));
  char path[4096];
  if (!url || !CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(path), sizeof path)) return {};
  if (!fs::is_regular_file(path, ec)) return {};
  return path;
}

void HelpViewer::Reap(bool all) {
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    // With WNOHANG a child still running gives 0, and only then does its entry stay. The pid or an
    // error drops it, so that a pid already collected is not waited for again.
    if (waitpid(*it, &status, all ? 0 : WNOHANG) != 0)
      it = children_.erase(it);
    else
      ++it;
  }
}

}  // namespace host
