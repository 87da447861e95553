// The recursive folder walk: each folder's listing is taken whole through the File Manager's
// iterator, sorted by name and reported item by item, each folder walked right after it is
// reported.
#include <Toolbox/MoreFilesX.h>

#include <PlatformBase/Guard.h>

#include <algorithm>
#include <cstring>
#include <set>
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

// The items directly inside the folder, sorted by path; a status other than noErr when the
// folder cannot be listed.
OSErr listFolder(const FSRef& folder, FSCatalogInfoBitmap whichInfo, std::vector<Item>& items) {
  FSIterator iterator = nullptr;
  OSErr status = FSOpenIterator(&folder, kFSIterateFlat, &iterator);
  if (status != noErr) return status;
  constexpr ItemCount kBatch = 32;
  std::vector<Item> batch(kBatch);
  std::vector<FSCatalogInfo> infos(kBatch);
  std::vector<FSRef> refs(kBatch);
  std::vector<FSSpec> specs(kBatch);
  std::vector<HFSUniStr255> names(kBatch);
  for (;;) {
    ItemCount got = 0;
    status = FSGetCatalogInfoBulk(iterator, kBatch, &got, nullptr, whichInfo | kFSCatInfoNodeFlags, infos.data(),
                                  refs.data(), specs.data(), names.data());
    for (ItemCount i = 0; i < got; ++i) items.push_back(Item{refs[i], infos[i], specs[i], names[i]});
    if (status != noErr) break;
  }
  FSCloseIterator(iterator);
  if (status != errFSNoMoreItems) return status;
  std::sort(items.begin(), items.end(),
            [](const Item& a, const Item& b) { return std::strcmp(pathOf(a.ref), pathOf(b.ref)) < 0; });
  return noErr;
}

// Whether the folder at path may be walked: a real folder (no symbolic link) not walked yet.
bool mayDescend(Walk& walk, const FSRef& ref) {
  struct stat st;
  if (::lstat(pathOf(ref), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return walk.walked.insert({st.st_dev, st.st_ino}).second;
}

WalkResult walkFolder(Walk& walk, const FSRef& folder, ItemCount level) {
  std::vector<Item> items;
  OSErr status = listFolder(folder, walk.whichInfo, items);
  if (status == memFullErr) return WalkResult::NoMemory;
  if (status != noErr) return WalkResult::Go;  // an unlistable folder is passed over
  for (Item& item : items) {
    bool isFolder = (item.info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
    // The filter sees only the fields that were asked for, the directory flag included.
    if (!(walk.whichInfo & kFSCatInfoNodeFlags)) item.info.nodeFlags = 0;
    if (walk.filter(false, level, &item.info, &item.ref, walk.wantFSSpec ? &item.fileSpec : nullptr,
                    walk.wantName ? &item.name : nullptr, walk.data))
      return WalkResult::Stop;
    if (isFolder && (walk.maxLevels == 0 || level < walk.maxLevels) && mayDescend(walk, item.ref)) {
      WalkResult result = walkFolder(walk, item.ref, level + 1);
      if (result != WalkResult::Go) return result;
    }
  }
  return WalkResult::Go;
}

}  // namespace

OSErr FSIterateContainer(const FSRef* container, ItemCount maxLevels, FSCatalogInfoBitmap whichInfo, Boolean wantFSSpec,
                         Boolean wantName, IterateContainerFilterProcPtr iterateFilter, void* yourDataPtr) {
  if (!container || !iterateFilter) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    // The container itself must be listable; its failure is the walk's status.
    FSIterator probe = nullptr;
    OSErr status = FSOpenIterator(container, kFSIterateFlat, &probe);
    if (status != noErr) return status;
    FSCloseIterator(probe);

    Walk walk{maxLevels, whichInfo, wantFSSpec != 0, wantName != 0, iterateFilter, yourDataPtr, {}};
    struct stat st;
    if (::stat(pathOf(*container), &st) == 0) walk.walked.insert({st.st_dev, st.st_ino});
    return walkFolder(walk, *container, 1) == WalkResult::NoMemory ? OSErr{memFullErr} : OSErr{noErr};
  });
}
