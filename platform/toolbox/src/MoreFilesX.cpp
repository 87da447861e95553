// The recursive folder walk: each folder's listing is taken whole through the File Manager's
// iterator, sorted by name and reported item by item, each folder walked right after it is
// reported.
#include <Toolbox/MoreFilesX.h>

#include "FilesInternal.h"

#include <PlatformBase/Guard.h>
#include <PlatformBase/Paths.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// One listed item with everything a filter may be given.
struct Item {
  FSRef ref;
  FSCatalogInfo info;
  FSSpec fileSpec;
  HFSUniStr255 name;
};

// An open listing, closed however its walk ends.
struct CloseListing {
  void operator()(FSIterator iterator) const { FSCloseIterator(iterator); }
};
using Listing = std::unique_ptr<OpaqueFSIterator, CloseListing>;

// Items are large (their paths and names are fixed buffers): a listing holds each one in a
// block of its own, made without clearing, and sorts the pointers.
using ItemList = std::vector<std::unique_ptr<Item>>;

enum class WalkResult { Go, Stop, NoMemory };

struct Walk {
  ItemCount maxLevels;
  FSCatalogInfoBitmap whichInfo;
  bool wantFSSpec;
  bool wantName;
  IterateContainerFilterProcPtr filter;
  void* data;
  std::set<std::pair<dev_t, ino_t>> walked;  // folders already walked, by identity
};

const char* pathOf(const FSRef& ref) { return reinterpret_cast<const char*>(ref.hidden); }

// The items of the open listing, sorted by path; a status other than noErr when the folder
// cannot be listed. Only the records the walk hands on are filled; the directory flag always is.
OSErr listFolder(const Walk& walk, FSIterator iterator, ItemList& items) {
  const FSCatalogInfoBitmap whichInfo = walk.whichInfo | kTBCatInfoNodeKind;
  OSErr status = noErr;
  for (;;) {
    std::unique_ptr<Item> item(new Item);
    ItemCount got = 0;
    status = FSGetCatalogInfoBulk(iterator, 1, &got, nullptr, whichInfo, &item->info, &item->ref,
                                  walk.wantFSSpec ? &item->fileSpec : nullptr, walk.wantName ? &item->name : nullptr);
    if (got == 1) items.push_back(std::move(item));
    if (status != noErr) break;
  }
  if (status != errFSNoMoreItems) return status;
  std::sort(items.begin(), items.end(), [](const std::unique_ptr<Item>& a, const std::unique_ptr<Item>& b) {
    return std::strcmp(pathOf(a->ref), pathOf(b->ref)) < 0;
  });
  return noErr;
}

// Levels whose listing stays open while the folders in it are walked, so that each of those is
// opened by its name inside the open parent (no look-up of the whole path, and a link is
// refused by the same call). Deeper down each folder is opened by its path: the walk holds at
// most this many descriptors however deep the tree.
constexpr ItemCount kHeldLevels = 32;

// Whether the folder at path may be walked: a real folder (no symbolic link) not walked yet.
bool mayDescend(Walk& walk, const FSRef& ref) {
  struct stat st;
  if (::lstat(pathOf(ref), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return walk.walked.insert({st.st_dev, st.st_ino}).second;
}

// The listing of the folder item inside the open listing parent (or by its path when parent is
// closed), when the folder may be walked: a real folder, not walked yet, that can be listed.
// memFullErr when memory ran out; any other failure leaves *below NULL.
OSErr openBelow(Walk& walk, FSIterator parent, const Item& item, Listing& below) {
  FSIterator opened = nullptr;
  OSErr status;
  if (parent) {
    dev_t device = 0;
    ino_t inode = 0;
    std::string_view leaf = PlatformBase::PathLastComponent(pathOf(item.ref));
    status = TBOpenFolderIterator(parent, std::string(leaf).c_str(), &opened, &device, &inode);
    below.reset(opened);
    if (status == noErr && !walk.walked.insert({device, inode}).second) below.reset();
  } else {
    if (!mayDescend(walk, item.ref)) return noErr;
    status = FSOpenIterator(&item.ref, kFSIterateFlat, &opened);
    below.reset(opened);
  }
  return status == memFullErr ? status : OSErr{noErr};
}

// Reports the items of the open listing of a folder, walking each folder among them right
// after it.
WalkResult walkListing(Walk& walk, Listing listing, ItemCount level) {
  ItemList items;
  OSErr status = listFolder(walk, listing.get(), items);
  if (level > kHeldLevels) listing.reset();
  if (status == memFullErr) return WalkResult::NoMemory;
  if (status != noErr) return WalkResult::Go;  // an unlistable folder is passed over
  for (const std::unique_ptr<Item>& item : items) {
    bool isFolder = (item->info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
    // The filter sees only the fields that were asked for, the directory flag included.
    if (!(walk.whichInfo & (kFSCatInfoNodeFlags | kTBCatInfoNodeKind))) item->info.nodeFlags = 0;
    if (walk.filter(false, level, &item->info, &item->ref, walk.wantFSSpec ? &item->fileSpec : nullptr,
                    walk.wantName ? &item->name : nullptr, walk.data))
      return WalkResult::Stop;
    if (!isFolder || (walk.maxLevels != 0 && level >= walk.maxLevels)) continue;
    Listing below;
    if (openBelow(walk, listing.get(), *item, below) == memFullErr) return WalkResult::NoMemory;
    if (!below) continue;  // reported, and not walked
    WalkResult result = walkListing(walk, std::move(below), level + 1);
    if (result != WalkResult::Go) return result;
  }
  return WalkResult::Go;
}

}  // namespace

OSErr FSIterateContainer(const FSRef* container, ItemCount maxLevels, FSCatalogInfoBitmap whichInfo, Boolean wantFSSpec,
                         Boolean wantName, IterateContainerFilterProcPtr iterateFilter, void* yourDataPtr) {
  if (!container || !iterateFilter) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    Walk walk{maxLevels, whichInfo, wantFSSpec != 0, wantName != 0, iterateFilter, yourDataPtr, {}};
    // The container itself must be listable; its failure is the walk's status.
    FSIterator listing = nullptr;
    OSErr status = FSOpenIterator(container, kFSIterateFlat, &listing);
    if (status != noErr) return status;
    dev_t device = 0;
    ino_t inode = 0;
    if (TBIteratorFolderIdentity(listing, &device, &inode) == noErr) walk.walked.insert({device, inode});
    return walkListing(walk, Listing(listing), 1) == WalkResult::NoMemory ? OSErr{memFullErr} : OSErr{noErr};
  });
}
