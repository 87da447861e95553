// The recursive folder walk: its order, its depth limit, where it stops, what it hands the
// filter, and that links and loops cannot make it endless.
#include "toolbox/DrawingTestSupport.h"

#include <Toolbox/Files.h>
#include <Toolbox/MoreFilesX.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using drawtest::TempFolder;

namespace {

namespace fs = std::filesystem;

// What the filter was told of one item: its path below the root, level and directory flag.
struct Seen {
  std::string path;
  ItemCount level;
  bool folder;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) { *os << s.path << "@" << s.level << (s.folder ? "/" : ""); }

struct Recorder {
  std::string root;
  std::vector<Seen> seen;
  std::string stopAt;        // a path below the root whose report ends the walk
  bool specGiven = false;    // some call had an FSSpec
  bool nameGiven = false;    // some call had a name
  bool namesMatch = true;    // every name and FSSpec given agreed with the reference's leaf
  size_t limit = 1000;       // a walk reporting more than this is endless: stop it and fail

  static Boolean Filter(Boolean, ItemCount level, const FSCatalogInfo* info, const FSRef* ref, const FSSpec* fileSpec,
                        const HFSUniStr255* name, void* data) {
    auto* r = static_cast<Recorder*>(data);
    std::string path = reinterpret_cast<const char*>(ref->hidden);
    std::string below = path.substr(r->root.size() + 1);
    r->seen.push_back(Seen{below, level, (info->nodeFlags & kFSNodeIsDirectoryMask) != 0});
    std::string leaf = fs::path(path).filename().string();
    if (fileSpec) {
      r->specGiven = true;
      r->namesMatch = r->namesMatch && std::string(reinterpret_cast<const char*>(fileSpec->path)) == path &&
                      std::string(reinterpret_cast<const char*>(fileSpec->name + 1), fileSpec->name[0]) == leaf;
    }
    if (name) {
      r->nameGiven = true;
      r->namesMatch = r->namesMatch && std::u16string(name->unicode, name->unicode + name->length) ==
                                           std::u16string(leaf.begin(), leaf.end());
    }
    if (r->seen.size() > r->limit) {
      ADD_FAILURE() << "the walk does not end";
      return true;
    }
    return below == r->stopAt;
  }
};

class Walk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    root_ = fs::canonical(folder_.path()).string();
    // Made out of order, so that a listing in creation or hash order would show.
    for (const char* leaf : {"c.gif", "sub/z.png", "a.gif", "sub/deeper/x.gif", "b.gif", "sub/y.png"}) {
      fs::create_directories(fs::path(root_ + "/" + leaf).parent_path());
      drawtest::WriteBytes(root_ + "/" + leaf, {'x'});
    }
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(root_.c_str()), &ref_, nullptr), noErr);
    recorder_.root = root_;
  }

  OSErr Run(ItemCount maxLevels, Boolean wantSpec = true, Boolean wantName = true,
            FSCatalogInfoBitmap whichInfo = kFSCatInfoNodeFlags) {
    return FSIterateContainer(&ref_, maxLevels, whichInfo, wantSpec, wantName, Recorder::Filter, &recorder_);
  }

  TempFolder folder_;
  std::string root_;
  FSRef ref_{};
  Recorder recorder_;
};

const std::vector<Seen> kWholeTree = {
    {"a.gif", 1, false},         {"b.gif", 1, false},     {"c.gif", 1, false},
    {"sub", 1, true},            {"sub/deeper", 2, true}, {"sub/deeper/x.gif", 3, false},
    {"sub/y.png", 2, false},     {"sub/z.png", 2, false},
};

TEST_F(Walk, ReportsEachFolderSortedAndWalksItRightAfterIt) {
  EXPECT_EQ(Run(0), noErr);
  EXPECT_EQ(recorder_.seen, kWholeTree);
  EXPECT_TRUE(recorder_.specGiven);
  EXPECT_TRUE(recorder_.nameGiven);
  EXPECT_TRUE(recorder_.namesMatch);
}

TEST_F(Walk, MaximumLevelCutsTheTree) {
  struct Case {
    ItemCount maxLevels;
    size_t expected;  // how many items of kWholeTree, at most this deep
  };
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 3}}) {
    recorder_.seen.clear();
    EXPECT_EQ(Run(c.maxLevels), noErr);
    std::vector<Seen> expected;
    for (const Seen& s : kWholeTree)
      if (s.level <= c.expected) expected.push_back(s);
    EXPECT_EQ(recorder_.seen, expected) << "maxLevels " << c.maxLevels;
  }
}

TEST_F(Walk, FilterThatAnswersTrueEndsTheWalk) {
  recorder_.stopAt = "sub/deeper";
  EXPECT_EQ(Run(0), noErr);
  EXPECT_EQ(recorder_.seen, std::vector<Seen>(kWholeTree.begin(), kWholeTree.begin() + 5));
}

TEST_F(Walk, SpecAndNameOnlyWhenAskedFor) {
  EXPECT_EQ(Run(0, false, false), noErr);
  EXPECT_EQ(recorder_.seen, kWholeTree);
  EXPECT_FALSE(recorder_.specGiven);
  EXPECT_FALSE(recorder_.nameGiven);
}

TEST_F(Walk, LinkedFoldersAreReportedButNotWalked) {
  // A loop back to the root, a link to a sibling folder and a link to a file.
  fs::create_directory_symlink("..", root_ + "/sub/loop");
  fs::create_directory_symlink(root_ + "/sub/deeper", root_ + "/alias");
  fs::create_symlink(root_ + "/a.gif", root_ + "/sub/deeper/a-link.gif");
  EXPECT_EQ(Run(0), noErr);
  const std::vector<Seen> expected = {
      {"a.gif", 1, false},         {"alias", 1, true},
      {"b.gif", 1, false},         {"c.gif", 1, false},
      {"sub", 1, true},            {"sub/deeper", 2, true},
      {"sub/deeper/a-link.gif", 3, false}, {"sub/deeper/x.gif", 3, false},
      {"sub/loop", 2, true},       {"sub/y.png", 2, false},
      {"sub/z.png", 2, false},
  };
  EXPECT_EQ(recorder_.seen, expected);
}

// The kind alone is enough to walk the same tree: folders, links to folders and to files are
// told apart as with the full flags, a link that leads nowhere is left out; with neither the
// filter is told of no folder, and the walk still goes down.
TEST_F(Walk, KindAloneWalksTheTreeAsTheFullFlagsDo) {
  fs::create_directory_symlink(root_ + "/sub/deeper", root_ + "/alias");
  fs::create_symlink(root_ + "/a.gif", root_ + "/sub/a-link.gif");
  fs::create_symlink(root_ + "/absent", root_ + "/sub/dangling.gif");
  const std::vector<Seen> expected = {
      {"a.gif", 1, false},     {"alias", 1, true},           {"b.gif", 1, false},
      {"c.gif", 1, false},     {"sub", 1, true},             {"sub/a-link.gif", 2, false},
      {"sub/deeper", 2, true}, {"sub/deeper/x.gif", 3, false}, {"sub/y.png", 2, false},
      {"sub/z.png", 2, false},
  };
  for (FSCatalogInfoBitmap whichInfo : {FSCatalogInfoBitmap{kFSCatInfoNodeFlags}, FSCatalogInfoBitmap{kTBCatInfoNodeKind}}) {
    recorder_.seen.clear();
    EXPECT_EQ(Run(0, true, true, whichInfo), noErr);
    EXPECT_EQ(recorder_.seen, expected) << "whichInfo " << whichInfo;
    EXPECT_TRUE(recorder_.namesMatch);
  }
  recorder_.seen.clear();
  EXPECT_EQ(Run(0, true, true, kFSCatInfoNone), noErr);
  ASSERT_EQ(recorder_.seen.size(), expected.size());
  for (const Seen& s : recorder_.seen) EXPECT_FALSE(s.folder) << s.path;
}

// A tree deeper than the levels whose listings the walk keeps open is walked to its bottom the
// same way, and a link deep down is still not followed.
TEST_F(Walk, DeepTreesAreWalkedToTheBottom) {
  std::string below = "sub/deeper";
  for (int i = 0; i < 40; ++i) below += "/d";
  fs::create_directories(root_ + "/" + below);
  drawtest::WriteBytes(root_ + "/" + below + "/bottom.gif", {'x'});
  fs::create_directory_symlink(root_, root_ + "/" + below + "/up");
  EXPECT_EQ(Run(0), noErr);
  // Depth first: the bottom of the chain comes right after its last folder, before sub's files.
  const Seen bottom{below + "/bottom.gif", 43, false}, up{below + "/up", 43, true};
  auto at = std::find(recorder_.seen.begin(), recorder_.seen.end(), bottom);
  ASSERT_NE(at, recorder_.seen.end());
  ASSERT_NE(at + 1, recorder_.seen.end());
  EXPECT_EQ(at[1], up);
  EXPECT_EQ(recorder_.seen.size(), kWholeTree.size() + 42);
}

TEST_F(Walk, BadContainersAreRefused) {
  FSRef file{};
  std::string path = root_ + "/a.gif";
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &file, nullptr), noErr);
  FSRef gone{};
  fs::create_directory(root_ + "/gone");
  path = root_ + "/gone";
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &gone, nullptr), noErr);
  fs::remove(root_ + "/gone");

  struct Case {
    const char* what;
    const FSRef* container;
    IterateContainerFilterProcPtr filter;
    OSErr expected;
  };
  for (const Case& c : {Case{"no container", nullptr, Recorder::Filter, paramErr},
                        Case{"no filter", &ref_, nullptr, paramErr},
                        Case{"a file", &file, Recorder::Filter, fnfErr},
                        Case{"a removed folder", &gone, Recorder::Filter, fnfErr}}) {
    EXPECT_EQ(FSIterateContainer(c.container, 0, kFSCatInfoNodeFlags, true, true, c.filter, &recorder_), c.expected)
        << c.what;
  }
  EXPECT_TRUE(recorder_.seen.empty());
}

}  // namespace
