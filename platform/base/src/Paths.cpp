// Lexical helpers on POSIX paths.
#include <PlatformBase/Paths.h>

namespace PlatformBase {

// Leading slashes of component are dropped, so it lands below directory: "/a" and "/b" give
// "/a/b". With an empty directory the result is relative ("b"), and an empty component leaves a
// trailing slash ("/a/").
std::string PathJoin(std::string_view directory, std::string_view component) {
  std::string joined(directory);
  while (!component.empty() && component.front() == '/') component.remove_prefix(1);
  if (joined.empty()) return std::string(component);
  if (joined.back() != '/') joined += '/';
  joined += component;
  return joined;
}

// Empty parts are dropped: "/a//b/" gives "a" and "b", "/" gives none. The caller must note for
// itself whether the path was absolute.
std::vector<std::string> PathComponents(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    // Stepping past the slash, or past the end after the last part, is what ends the loop.
    start = end + 1;
  }
  return parts;
}

std::string PathStandardize(std::string_view path) {
  bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> kept;
  for (std::string& part : PathComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
      // A ".." cancels the name before it but not another "..", so "a/../../b" becomes "../b".
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;  // the parent of the root is the root
    }
    kept.push_back(std::move(part));
  }
  if (kept.empty()) return absolute ? "/" : ".";
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  return result;
}

// A NUL is refused because C path calls would end the name there.
bool PathIsPlainComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The result is a view into path, valid as long as its text; a trailing slash gives an empty name.
std::string_view PathLastComponent(std::string_view path) {
  if (path == "/") return path;
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Without a slash this gives "/", where PathFolderOf gives ".".
std::string_view PathParent(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string_view PathFolderOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string_view("/") : path.substr(0, slash);
}

}  // namespace PlatformBase
