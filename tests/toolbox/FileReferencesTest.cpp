// File references, catalog information, folder listing, URL conversion and handles: what the
// image services and their callers use to name and walk files.
#include "toolbox/DrawingTestSupport.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Files.h>
#include <Toolbox/MacMemory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

using drawtest::TempFolder;

namespace {

// Checks how file references are made from paths, URLs, file specs and folder listings, and how
// they read back as paths. The Files fixture builds a small tree for each test; MakeRef and PathOf
// convert in opposite directions, so many checks compare a resulting path with one built from
// root_. ListFolder collects a whole listing in batches, while the iterator test makes the same
// calls by hand to look at each step. The Handles test at the end uses no files and covers the
// sizes, contents and error codes of memory handles.
std::string PathOf(const FSRef& ref) {
  UInt8 path[kTBMaxPathLength];
  EXPECT_EQ(FSRefMakePath(&ref, path, sizeof path), noErr);
  return reinterpret_cast<const char*>(path);
}

OSStatus MakeRef(const std::string& path, FSRef* ref, Boolean* isDirectory = nullptr) {
  return FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), ref, isDirectory);
}

// The name is counted, not terminated, so length marks its end.
std::u16string NameOf(const HFSUniStr255& name) { return std::u16string(name.unicode, name.unicode + name.length); }

// Every item of the folder's listing, read in batches of batch items (at most 8), with the
// status that ended the listing.
struct Listed {
  std::vector<std::pair<std::u16string, FSCatalogInfo>> items;
  OSErr status = noErr;
};
// Items are added before the status is tested again, so entries delivered together with the
// closing status are kept. A folder that cannot be opened gives an empty list and the status of
// the open call.
Listed ListFolder(const FSRef& folder, FSCatalogInfoBitmap whichInfo, ItemCount batch) {
  Listed listed;
  FSIterator it = nullptr;
  listed.status = FSOpenIterator(&folder, kFSIterateFlat, &it);
  while (listed.status == noErr) {
    // Reset for each batch, so a call that fails without setting the count adds nothing.
    ItemCount count = 0;
    FSCatalogInfo info[8];
    HFSUniStr255 names[8];
    // The cap of 8 matches the two arrays; a larger batch would let the call write past them.
    listed.status = FSGetCatalogInfoBulk(it, std::min<ItemCount>(batch, 8), &count, nullptr, whichInfo, info, nullptr, nullptr, names);
    for (ItemCount i = 0; i < count; ++i) listed.items.emplace_back(NameOf(names[i]), info[i]);
  }
  // The iterator is still null when opening failed, and closing null is an error.
  if (it) {
    EXPECT_EQ(FSCloseIterator(it), noErr);
  }
  return listed;
}

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    // References read back with links resolved. If the temporary folder is itself reached through
    // a link, paths built from the unresolved name would not match.
    root_ = std::filesystem::canonical(folder_.path()).string();
    std::filesystem::create_directory(root_ + "/English.lproj");
    // The name holds a letter that takes two bytes in UTF-8 but one UTF-16 unit, so tests that use
    // it also cover the conversion of names. The contents, 3 bytes here and 4 in plain.txt, are
    // the sizes expected later.
    drawtest::WriteBytes(root_ + "/English.lproj/Bild-\xc3\xa4.gif", {'G', 'I', 'F'});
    drawtest::WriteBytes(root_ + "/plain.txt", {'a', 'b', 'c', 'd'});
  }
  TempFolder folder_;
  std::string root_;
};

TEST_F(Files, PathsBecomeAbsoluteReferences) {
  FSRef ref;
  // Starts as the opposite of the expected answer, so the check fails if the call leaves it alone.
  Boolean isDirectory = true;
  ASSERT_EQ(MakeRef(root_ + "/English.lproj/../plain.txt", &ref, &isDirectory), noErr);
  EXPECT_EQ(PathOf(ref), root_ + "/plain.txt");
  EXPECT_FALSE(isDirectory);
  ASSERT_EQ(MakeRef(root_ + "/English.lproj/", &ref, &isDirectory), noErr);
  EXPECT_TRUE(isDirectory);
  // The slash at the end of the given path is not kept in the reference.
  EXPECT_EQ(PathOf(ref), root_ + "/English.lproj");

  EXPECT_EQ(MakeRef(root_ + "/absent", &ref), fnfErr);
  // A path that goes on below a plain file is reported like an absent item.
  EXPECT_EQ(MakeRef(root_ + "/plain.txt/below", &ref), fnfErr);
  EXPECT_EQ(MakeRef("", &ref), paramErr);
  EXPECT_EQ(FSPathMakeRef(nullptr, &ref, nullptr), paramErr);

  // A buffer one byte short of the path and its NUL.
  ASSERT_EQ(MakeRef(root_ + "/plain.txt", &ref), noErr);
  std::string path = root_ + "/plain.txt";
  std::vector<UInt8> small(path.size());
  EXPECT_EQ(FSRefMakePath(&ref, small.data(), static_cast<UInt32>(small.size())), errFSBadBuffer);
}

// Links on the way and at the end are resolved: the reference names the item by its own path,
// relative paths start from the current folder, and a link that leads nowhere is nothing.
TEST_F(Files, ReferencesNameTheItemNotTheLinksToIt) {
  namespace fs = std::filesystem;
  fs::create_directory_symlink(root_ + "/English.lproj", root_ + "/folder-link");
  fs::create_symlink(root_ + "/plain.txt", root_ + "/file-link");
  // This takes two links to resolve: the target is relative to the link's own folder and itself
  // passes through folder-link, ending at the picture in English.lproj.
  fs::create_symlink("folder-link/Bild-\xc3\xa4.gif", root_ + "/relative-link");
  // Creating a link does not require its target to exist.
  fs::create_symlink(root_ + "/absent", root_ + "/dangling");
  struct Case {
    std::string path;
    std::string expected;  // empty: fnfErr
    bool folder;
  };
  const Case cases[] = {
      {root_ + "/folder-link", root_ + "/English.lproj", true},
      {root_ + "/folder-link/", root_ + "/English.lproj", true},
      {root_ + "/folder-link/../plain.txt", root_ + "/plain.txt", false},  // ".." of the link's target
      {root_ + "/file-link", root_ + "/plain.txt", false},
      {root_ + "/relative-link", root_ + "/English.lproj/Bild-\xc3\xa4.gif", false},
      {root_ + "/dangling", "", false},
      {root_ + "/file-link/", "", false},
  };
  for (const Case& c : cases) {
    FSRef ref;
    // Set to the opposite of what the row expects, so that the call has to write it.
    Boolean isDirectory = !c.folder;
    OSStatus status = MakeRef(c.path, &ref, &isDirectory);
    if (c.expected.empty()) {
      EXPECT_EQ(status, fnfErr) << c.path;
      continue;
    }
    ASSERT_EQ(status, noErr) << c.path;
    EXPECT_EQ(PathOf(ref), c.expected) << c.path;
    EXPECT_EQ(isDirectory != 0, c.folder) << c.path;
  }

  // From the current folder.
  fs::path before = fs::current_path();
  fs::current_path(root_ + "/English.lproj");
  FSRef ref;
  OSStatus status = MakeRef("../file-link", &ref);
  // The current folder belongs to the whole process. It is put back before the first assertion,
  // because a failing ASSERT leaves the test at once and later tests would run in the wrong
  // folder.
  fs::current_path(before);
  ASSERT_EQ(status, noErr);
  // From English.lproj, "../file-link" leads to the link in root_, which in turn resolves to
  // plain.txt.
  EXPECT_EQ(PathOf(ref), root_ + "/plain.txt");
}

TEST_F(Files, CatalogInformationNamesFlagsAndSpecs) {
  FSRef ref;
  ASSERT_EQ(MakeRef(root_ + "/English.lproj/Bild-\xc3\xa4.gif", &ref), noErr);
  FSCatalogInfo info;
  HFSUniStr255 name;
  FSSpec fileSpec;
  FSRef parent;
  // The bitmap chooses which fields of info are filled; the name, the spec and the parent are
  // asked for by passing a place for them.
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoDataSizes, &info, &name, &fileSpec, &parent), noErr);
  EXPECT_EQ(info.nodeFlags & kFSNodeIsDirectoryMask, 0);
  EXPECT_EQ(info.dataLogicalSize, 3u);
  EXPECT_EQ(NameOf(name), u"Bild-\u00e4.gif");
  // The spec's name carries its length in byte 0 and its characters from byte 1. It is UTF-8, so
  // the length here is 11 bytes, while the same name above has 10 UTF-16 units.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileSpec.name + 1), fileSpec.name[0]), "Bild-\xc3\xa4.gif");
  EXPECT_EQ(PathOf(parent), root_ + "/English.lproj");

  FSRef again;
  ASSERT_EQ(FSpMakeFSRef(&fileSpec, &again), noErr);
  EXPECT_EQ(PathOf(again), PathOf(ref));

  ASSERT_EQ(FSGetCatalogInfo(&parent, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr), noErr);
  EXPECT_NE(info.nodeFlags & kFSNodeIsDirectoryMask, 0);

  // Once the file is gone its fileSpec no longer makes a reference.
  std::filesystem::remove(root_ + "/English.lproj/Bild-\xc3\xa4.gif");
  EXPECT_EQ(FSpMakeFSRef(&fileSpec, &again), fnfErr);
  // The reference made earlier is no proof that the item still exists. A call that asks for
  // nothing still looks for the item and reports fnfErr.
  EXPECT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, nullptr, nullptr), fnfErr);
}

// Reads three entries one at a time, the smallest batch, so every step between calls is exercised.
TEST_F(Files, IteratorReportsEveryItemOnceThenNoMoreItems) {
  drawtest::WriteBytes(root_ + "/third", {});
  FSRef ref;
  ASSERT_EQ(MakeRef(root_, &ref), noErr);
  FSIterator it = nullptr;
  ASSERT_EQ(FSOpenIterator(&ref, kFSIterateFlat, &it), noErr);
  std::set<std::u16string> seen;
  int folders = 0;
  OSErr status = noErr;
  while (status == noErr) {
    ItemCount count = 0;
    FSCatalogInfo info[1];
    HFSUniStr255 names[1];
    FSRef refs[1];
    FSSpec fileSpecs[1];
    status = FSGetCatalogInfoBulk(it, 1, &count, nullptr, kFSCatInfoNodeFlags, info, refs, fileSpecs, names);
    // The arrays hold one element, so a larger count must stop the test before they are read.
    ASSERT_LE(count, 1u);
    // The count decides, not the status, so an item that arrives together with the closing status
    // is not lost.
    if (count == 1) {
      // The insertion reports false for a name already seen, which catches an entry listed twice.
      EXPECT_TRUE(seen.insert(NameOf(names[0])).second);
      if (info[0].nodeFlags & kFSNodeIsDirectoryMask) ++folders;
      EXPECT_EQ(PathOf(refs[0]).substr(0, root_.size() + 1), root_ + "/");
    }
  }
  EXPECT_EQ(status, errFSNoMoreItems);
  EXPECT_EQ(seen, (std::set<std::u16string>{u"English.lproj", u"plain.txt", u"third"}));
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(FSCloseIterator(it), noErr);

  FSRef file;
  ASSERT_EQ(MakeRef(root_ + "/plain.txt", &file), noErr);
  EXPECT_NE(FSOpenIterator(&file, kFSIterateFlat, &it), noErr);
  // The variable still held the iterator closed above, so null here shows that the failed open
  // cleared it.
  EXPECT_EQ(it, nullptr);
  EXPECT_EQ(FSOpenIterator(&ref, 1, &it), paramErr);
  EXPECT_EQ(FSCloseIterator(nullptr), paramErr);
}

// What each kind of entry is listed as, for the kind alone and for the full flags with sizes
// (the one answered from the folder entry, the other from a look at each item): the same kind,
// links taken for what they lead to, a link that leads nowhere left out.
TEST_F(Files, ListingTellsFoldersFromFilesWithOrWithoutALookAtEachItem) {
  std::filesystem::create_directory_symlink(root_ + "/English.lproj", root_ + "/folder-link");
  std::filesystem::create_symlink(root_ + "/plain.txt", root_ + "/file-link");
  std::filesystem::create_symlink(root_ + "/absent", root_ + "/dangling");
  FSRef ref;
  ASSERT_EQ(MakeRef(root_, &ref), noErr);
  struct Kind {
    bool folder;
    UInt64 size;
    // Compares both members, which the map comparison below relies on.
    bool operator==(const Kind&) const = default;
  };
  struct Case {
    const char* what;
    FSCatalogInfoBitmap whichInfo;
    std::map<std::u16string, Kind> expected;
  };
  // The dangling link is missing from each row, even where nothing about the items is asked. Sizes
  // appear only when requested, and then a link to plain.txt shows the 4 bytes of its target.
  const Case cases[] = {
      {"the kind alone", kTBCatInfoNodeKind,
       {{u"English.lproj", {true, 0}}, {u"plain.txt", {false, 0}}, {u"folder-link", {true, 0}}, {u"file-link", {false, 0}}}},
      {"flags and sizes", kFSCatInfoNodeFlags | kFSCatInfoDataSizes,
       {{u"English.lproj", {true, 0}}, {u"plain.txt", {false, 4}}, {u"folder-link", {true, 0}}, {u"file-link", {false, 4}}}},
      {"nothing", kFSCatInfoNone,
       {{u"English.lproj", {false, 0}}, {u"plain.txt", {false, 0}}, {u"folder-link", {false, 0}}, {u"file-link", {false, 0}}}},
  };
  for (const Case& c : cases) {
    // ListFolder leaves its info array uninitialised, so the zeros expected for fields that were
    // not asked for must be written by the listing call.
    Listed all = ListFolder(ref, c.whichInfo, 4);
    EXPECT_EQ(all.status, errFSNoMoreItems) << c.what;
    std::map<std::u16string, Kind> listed;
    for (const auto& [name, info] : all.items) {
      EXPECT_EQ(info.nodeFlags & kFSNodeLockedMask, 0) << c.what;
      listed[name] = Kind{(info.nodeFlags & kFSNodeIsDirectoryMask) != 0, info.dataLogicalSize};
    }
    EXPECT_TRUE(listed == c.expected) << c.what;
  }
}

// A folder whose entries take several reads of the system's listing gives each one once, in
// batches that do not line up with those reads.
TEST_F(Files, LongListingsComeWholeAcrossReads) {
  // With 300 entries in batches of 7 there are 42 full batches, 294 items, and 6 items left over.
  const std::string folder = root_ + "/many";
  std::filesystem::create_directory(folder);
  std::set<std::u16string> made;
  for (int i = 0; i < 300; ++i) {
    std::string leaf = "a-rather-long-name-for-a-picture-number-" + std::to_string(i) + ".gif";
    drawtest::WriteBytes(folder + "/" + leaf, {});
    // The leaf name is plain ASCII, so widening it byte by byte gives the right UTF-16.
    made.insert(std::u16string(leaf.begin(), leaf.end()));
  }
  FSRef ref;
  ASSERT_EQ(MakeRef(folder, &ref), noErr);
  Listed all = ListFolder(ref, kTBCatInfoNodeKind, 7);
  EXPECT_EQ(all.status, errFSNoMoreItems);
  std::set<std::u16string> seen;
  for (const auto& item : all.items) seen.insert(item.first);
  size_t reported = all.items.size();
  // The count is checked beside the set because a set hides repeats: an entry listed twice would
  // leave seen equal to made.
  EXPECT_EQ(reported, made.size());
  EXPECT_EQ(seen, made);
}

// A child reference is made from a folder and a single name. For an absent item the call returns
// fnfErr but still fills in the reference, so the caller learns the path where the item would be.
TEST_F(Files, ChildReferencesAreOneComponent) {
  FSRef folder, child;
  ASSERT_EQ(MakeRef(root_, &folder), noErr);
  const std::u16string existing = u"plain.txt", absent = u"Sarvi";
  EXPECT_EQ(FSMakeFSRefUnicode(&folder, static_cast<UInt32>(existing.size()),
                               reinterpret_cast<const UniChar*>(existing.data()), 0, &child),
            noErr);
  EXPECT_EQ(PathOf(child), root_ + "/plain.txt");
  EXPECT_EQ(FSMakeFSRefUnicode(&folder, static_cast<UInt32>(absent.size()), reinterpret_cast<const UniChar*>(absent.data()), 0,
                               &child),
            fnfErr);
  EXPECT_EQ(PathOf(child), root_ + "/Sarvi");
  // Names that would climb out of the folder, stay in it or go deeper are refused with bdNamErr,
  // even "../plain.txt", though a plain.txt exists in the folder. An empty name is a paramErr
  // instead.
  for (const std::u16string bad : {u"..", u".", u"a/b", u"../plain.txt"}) {
    EXPECT_EQ(FSMakeFSRefUnicode(&folder, static_cast<UInt32>(bad.size()), reinterpret_cast<const UniChar*>(bad.data()), 0,
                                 &child),
              bdNamErr);
  }
  EXPECT_EQ(FSMakeFSRefUnicode(&folder, 0, reinterpret_cast<const UniChar*>(absent.data()), 0, &child), paramErr);
}

TEST_F(Files, UrlsAndReferencesConvertBothWays) {
  std::string path = root_ + "/English.lproj";
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                              static_cast<CFIndex>(path.size()), true));
  ASSERT_TRUE(url);
  FSRef ref;
  ASSERT_TRUE(CFURLGetFSRef(url.get(), &ref));
  EXPECT_EQ(PathOf(ref), path);
  CFRef<CFURLRef> back(CFURLCreateFromFSRef(nullptr, &ref));
  ASSERT_TRUE(back);
  // The reference's path has no slash at its end, yet the new URL is marked as a folder.
  EXPECT_TRUE(CFURLHasDirectoryPath(back.get()));
  UInt8 buffer[kTBMaxPathLength];
  ASSERT_TRUE(CFURLGetFileSystemRepresentation(back.get(), true, buffer, sizeof buffer));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer)), path);

  std::string missing = root_ + "/missing";
  CFRef<CFURLRef> none(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(missing.c_str()),
                                                               static_cast<CFIndex>(missing.size()), false));
  // A URL can be made for an item that does not exist, but turning it into a reference requires
  // the item.
  EXPECT_FALSE(CFURLGetFSRef(none.get(), &ref));
  EXPECT_FALSE(CFURLGetFSRef(nullptr, &ref));
  EXPECT_EQ(CFURLCreateFromFSRef(nullptr, nullptr), nullptr);
}

TEST(Handles, SizesAndContents) {
  // A handle of size 0 is itself valid and only its block pointer is null, so callers must not
  // take a null block for a failed allocation.
  Handle empty = NewHandle(0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(*empty, nullptr);
  EXPECT_EQ(GetHandleSize(empty), 0);
  SetHandleSize(empty, 4);
  ASSERT_EQ(MemError(), noErr);
  // The block is reached through *empty afresh after each resize, because resizing may move it and
  // a saved pointer would be stale.
  std::memcpy(*empty, "abcd", 4);
  SetHandleSize(empty, 1 << 20);  // growing keeps the bytes
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(std::memcmp(*empty, "abcd", 4), 0);
  SetHandleSize(empty, 2);
  EXPECT_EQ(GetHandleSize(empty), 2);
  SetHandleSize(empty, -1);
  // MemError tells about the most recent call, so it is read before the size is asked for. The
  // refused resize leaves the old 2 bytes in place.
  EXPECT_EQ(MemError(), paramErr);
  EXPECT_EQ(GetHandleSize(empty), 2);
  DisposeHandle(empty);

  Handle cleared = NewHandleClear(16);
  ASSERT_NE(cleared, nullptr);
  EXPECT_TRUE(std::all_of(*cleared, *cleared + 16, [](char c) { return c == 0; }));
  DisposeHandle(cleared);

  EXPECT_EQ(NewHandle(-5), nullptr);
  // A null handle gives size 0, just as an empty one does; only MemError tells the two apart.
  EXPECT_EQ(GetHandleSize(nullptr), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  // Disposing of null must do nothing.
  DisposeHandle(nullptr);
}

}  // namespace
