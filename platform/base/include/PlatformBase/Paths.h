// Lexical helpers on POSIX paths. None of them touches the file system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace PlatformBase {

// directory + "/" + component, without doubling a slash; leading slashes of the component are
// dropped, and an empty directory gives the component alone.
std::string PathJoin(std::string_view directory, std::string_view component);

// The path's components; empty ones (from repeated slashes) are dropped, so a leading "/" is
// not one of them.
std::vector<std::string> PathComponents(std::string_view path);

// "." and ".." resolved lexically. ".." above the root stays at the root; a relative path keeps
// the ".." that climb above its start; an empty result is ".".
std::string PathStandardize(std::string_view path);

// True when the name is usable as one path component inside a folder: not empty, no "/", not
// "." or "..", no NUL.
bool PathIsPlainComponent(std::string_view name);

// The last component of a path without a trailing slash ("/" for the root, the whole path when
// it has no slash).
std::string_view PathLastComponent(std::string_view path);

// The folder that holds the last component of an absolute path without a trailing slash ("/"
// for the root and for items directly inside it).
std::string_view PathParent(std::string_view path);

// The folder part of a path as it is written: everything before its last slash ("/" for items
// directly inside the root), or "." for a name without a slash.
std::string_view PathFolderOf(std::string_view path);

}  // namespace PlatformBase
