// The lexical path helpers.
#include <PlatformBase/Paths.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Slashes at the start of the component are dropped, so "/usr" and "//lib" meet with a single
// slash. An empty directory adds none, which makes "/lib" the relative "lib", while an empty
// component still leaves the slash in "a/".
TEST(PathJoin, AddsOneSlashBetweenTheParts) {
  struct {
    const char* directory;
    const char* component;
    const char* joined;
  } const cases[] = {
      {"/", "a", "/a"},
      {"/usr", "lib", "/usr/lib"},
      {"/usr/", "lib", "/usr/lib"},
      {"/usr", "/lib", "/usr/lib"},
      {"/usr", "//lib", "/usr/lib"},
      {"/usr", "lib/x", "/usr/lib/x"},
      {"", "lib", "lib"},
      {"", "/lib", "lib"},
      {"a", "", "a/"},
      {"a", "b", "a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.directory) + " + " + c.component);
    EXPECT_EQ(PlatformBase::PathJoin(c.directory, c.component), c.joined);
  }
}

// Works on the text alone: in "/a/./b/../c" the dot goes, ".." takes back "b", and "/a/c" is left.
// At the root ".." has no effect, but a relative path keeps what it cannot take back, so "a/../.."
// gives "..". A path with nothing left becomes ".".
TEST(PathStandardize, ResolvesDotsLexically) {
  struct {
    const char* path;
    const char* standard;
  } const cases[] = {
      {"/a/./b/../c", "/a/c"}, {"/..", "/"},     {"/a/../../b", "/b"}, {"../a", "../a"},
      {"a/../..", ".."},       {"a/..", "."},    {"", "."},            {"//a//b/", "/a/b"},
      {"./a/.", "a"},          {"/", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PlatformBase::PathStandardize(c.path), c.standard);
  }
}

TEST(PathComponents, DropsEmptyComponents) {
  EXPECT_EQ(PlatformBase::PathComponents("/a//b/"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PlatformBase::PathComponents("a/b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(PlatformBase::PathComponents("/").empty());
  EXPECT_TRUE(PlatformBase::PathComponents("").empty());
}

TEST(PathIsPlainComponent, AcceptsOnlyOneOrdinaryName) {
  struct {
    // A std::string, since a C string would end at the embedded NUL and test the plain name "a"
    // instead.
    std::string name;
    bool plain;
  } const cases[] = {
      {"a", true},   {"...", true}, {".hidden", true}, {"", false},
      {".", false},  {"..", false}, {"a/b", false},    {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlatformBase::PathIsPlainComponent(c.name), c.plain);
  }
}

// The root is both its own last component and its own parent.
TEST(PathLastComponentAndParent, SplitAtTheLastSlash) {
  struct {
    const char* path;
    const char* last;
    const char* parent;
  } const cases[] = {
      {"/", "/", "/"},
      {"/a", "a", "/"},
      {"/a/b", "b", "/a"},
      {"/a/b.c", "b.c", "/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PlatformBase::PathLastComponent(c.path), c.last);
    EXPECT_EQ(PlatformBase::PathParent(c.path), c.parent);
  }
  EXPECT_EQ(PlatformBase::PathLastComponent("name"), "name");
}

// A bare name lies in ".", and the ".." of "../x" stays unresolved.
TEST(PathFolderOf, KeepsRelativePathsRelative) {
  struct {
    const char* path;
    const char* folder;
  } const cases[] = {
      {"/a", "/"}, {"/a/b", "/a"}, {"name", "."}, {"dir/name", "dir"}, {"../x", ".."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(PlatformBase::PathFolderOf(c.path), c.folder);
  }
}

}  // namespace
