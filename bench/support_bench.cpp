// The support library's paths that users feel: reading the input-history file and filling a
// popup from a map.
//
//   HistoryRead/AgainstLibplist  500-entry history bytes through CFPropertyListCreateFromXMLData
//                                (mutable containers and leaves, as CopyUserPreferences reads)
//                                against the same bytes through libplist alone, in one loop
//   HistoryRead/CopyUserPreferences  the whole user-file path: folder lookup, file read, parse
//   PopupFill/Map60              PopulatePopupButtonFromMap over a 60-entry map; the counter
//                                "allocs" is operator new calls per fill
//
// The ratio that matters is ours / libplist, the counter "ratio" (see bench/README.md).
#include <CoreFoundation/CoreFoundation.h>
#include <Support/Preferences.h>
#include <Support/SettingMaps.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include "PairTiming.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

// GCC takes the replaced operators for mismatched pairs; they are matched here by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every operator new of the process, counted while a benchmark asks for it, so that it can
// report allocations per run. Outside that the count costs one plain load: the locked add would
// otherwise tax every C++ allocation of our layer and none of libplist's malloc calls, and the
// read benchmarks compare exactly those two.
static std::atomic<size_t> gAllocations{0};
static std::atomic<bool> gCountAllocations{false};

static void countAllocation() {
  if (gCountAllocations.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

void* operator new(std::size_t size) {
  countAllocation();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  countAllocation();
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// An input-history file of 500 entries under five keys.
std::string historyXML() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (int k = 0; k < 5; ++k) {
    xml += "\t<key>Field" + std::to_string(k) + "</key>\n\t<array>\n";
    for (int i = 0; i < 100; ++i) xml += "\t\t<string>Entry " + std::to_string(k * 100 + i) + " of the history</string>\n";
    xml += "\t</array>\n";
  }
  return xml + "</dict>\n</plist>\n";
}

// Our read (CFPropertyListCreateFromXMLData, mutable containers and leaves, released) against
// libplist's (plist_from_xml, plist_free) of the same bytes, side by side in one loop.
void HistoryRead_AgainstLibplist(benchmark::State& state) {
  std::string xml = historyXML();
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml.data()), static_cast<CFIndex>(xml.size()));
  pairtiming::PairTimer timer;
  bool parsed = true;
  for (auto _ : state) {
    timer.run(
        [&] {
          CFPropertyListRef root = CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainersAndLeaves, nullptr);
          parsed = parsed && root;
          benchmark::DoNotOptimize(root);
          if (root) CFRelease(root);
        },
        [&] {
          plist_t root = nullptr;
          plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
          parsed = parsed && root;
          benchmark::DoNotOptimize(root);
          plist_free(root);
        });
    if (!parsed) {
      state.SkipWithError("parse failed");
      break;
    }
  }
  timer.report(state);
  CFRelease(data);
}
BENCHMARK(HistoryRead_AgainstLibplist)->Name("HistoryRead/AgainstLibplist")->Apply(pairtiming::Paired);

void HistoryRead_CopyUserPreferences(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "pde-support-bench").string();
  std::filesystem::create_directories(folder);
  ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  std::ofstream(folder + "/" + kInputHistoryFileName) << historyXML();
  for (auto _ : state) {
    CFMutableDictionaryRef root = CopyUserPreferences(CFSTR(kInputHistoryFileName));
    if (!root || CFDictionaryGetCount(root) != 5) state.SkipWithError("read failed");
    if (root) CFRelease(root);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(HistoryRead_CopyUserPreferences)->Name("HistoryRead/CopyUserPreferences");

void PopupFill_Map60(benchmark::State& state) {
  static std::vector<CFStringRef> keys;
  std::vector<SettingMap> map;
  for (int i = 0; i < 60; ++i) {
    keys.push_back(CFStringCreateWithCString(nullptr, ("Choice" + std::to_string(i)).c_str(), kCFStringEncodingUTF8));
    map.push_back(SettingMap{keys.back(), i + 1, 0, nullptr, false});
  }
  map.push_back(SettingMap{nullptr, 0, 0, nullptr, false});
  Rect bounds{0, 0, 100, 100};
  WindowRef window = nullptr;
  CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window);
  Rect r{10, 10, 30, 90};
  ControlRef popup = nullptr;
  CreatePopupButtonControl(window, &r, nullptr, 1, false, 0, 0, 0, &popup);
  size_t allocations = 0;
  gCountAllocations.store(true, std::memory_order_relaxed);
  for (auto _ : state) {
    size_t before = gAllocations.load(std::memory_order_relaxed);
    if (PopulatePopupButtonFromMap(nullptr, popup, map.data(), kNoJobContext, 0) != 60) state.SkipWithError("fill failed");
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  gCountAllocations.store(false, std::memory_order_relaxed);
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  DisposeWindow(window);
}
BENCHMARK(PopupFill_Map60)->Name("PopupFill/Map60");

}  // namespace
