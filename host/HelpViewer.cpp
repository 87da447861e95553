#include "HelpViewer.h"

#include "Transcript.h"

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
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0)
      children_.push_back(pid);
    else
      std::fprintf(stderr, "pde-host: help: %s\n", Excerpt(path, kShownPathChars).c_str());
  } catch (...) {
  }
}

std::string HelpViewer::PagePath(const std::string& book, const std::string& page) const {
  std::error_code ec;
  if (book.empty() || page.find("..") != std::string::npos) return {};
  for (auto it = fs::recursive_directory_iterator(bundleDir_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_directory(ec) || it->path().filename() != book) continue;
    fs::path file = it->path() / (page.empty() ? std::string("index.htm") : page);
    if (fs::is_regular_file(file, ec)) return file.string();
  }
  return {};
}

void HelpViewer::Reap(bool all) {
  for (auto it = children_.begin(); it != children_.end();) {
    int status = 0;
    if (waitpid(*it, &status, all ? 0 : WNOHANG) != 0)
      it = children_.erase(it);
    else
      ++it;
  }
}

}  // namespace host
