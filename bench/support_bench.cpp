// The support library's paths that users feel: reading the input-history file and filling a
// popup from a map.
//
//   HistoryRead/AgainstLibplist  500-entry history bytes through CFPropertyListCreateFromXMLData
//                                (mutable containers and leaves, as CopyUserPreferences reads)
//                                against the same bytes through libplist alone, in one loop
//   HistoryRead/CopyUserPreferences  the whole user-file path: folder lookup, file read, parse
//   HistoryRead/Entries/N        the same pair at 100, 1k and 10k entries (per_ns: per entry)
//   DictRead/XML/N, DictRead/Binary/N  a dictionary of N keys, ours against libplist alone
//                                (per_ns, peer_per_ns: per key; one read a repetition)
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

// An input-history file of entries (500 unless asked) under five keys.
std::string historyXML(int entries = 500) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (int k = 0; k < 5; ++k) {
    xml += "\t<key>Field" + std::to_string(k) + "</key>\n\t<array>\n";
    for (int i = 0; i < entries / 5; ++i)
      xml += "\t\t<string>Entry " + std::to_string(k * (entries / 5) + i) + " of the history</string>\n";
    xml += "\t</array>\n";
  }
  return xml + "</dict>\n</plist>\n";
}

// A dictionary of n keys ("key0", "key1", ...) with an integer each, as XML.
std::string dictionaryXML(int64_t n) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (int64_t k = 0; k < n; ++k)
    xml += "\t<key>key" + std::to_string(k) + "</key>\n\t<integer>" + std::to_string(k) + "</integer>\n";
  return xml + "</dict>\n</plist>\n";
}

// The same dictionary as a binary property list: the dictionary, then its n keys (ASCII
// strings) and n values (8-byte integers), references and offsets of 4 bytes.
std::string dictionaryBinary(int64_t n) {
  std::string data = "bplist00";
  std::vector<uint64_t> offsets;
  auto be = [&](uint64_t value, int width) {
    for (int k = width - 1; k >= 0; --k) data.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  offsets.push_back(data.size());
  data.push_back(static_cast<char>(0xDF));
  data.push_back(static_cast<char>(0x12));  // the count, an integer of 4 bytes
  be(static_cast<uint64_t>(n), 4);
  for (int64_t k = 0; k < 2 * n; ++k) be(static_cast<uint64_t>(k + 1), 4);
  for (int64_t k = 0; k < n; ++k) {
    offsets.push_back(data.size());
    std::string key = "key" + std::to_string(k);
    data.push_back(static_cast<char>(0x5F));
    data.push_back(static_cast<char>(0x10));
    data.push_back(static_cast<char>(key.size()));
    data += key;
  }
  for (int64_t k = 0; k < n; ++k) {
    offsets.push_back(data.size());
    data.push_back(static_cast<char>(0x13));
    be(static_cast<uint64_t>(k), 8);
  }
  uint64_t table = data.size();
  for (uint64_t offset : offsets) be(offset, 4);
  data.append(6, '\0');
  data.push_back(4);  // offset size
  data.push_back(4);  // reference size
  be(offsets.size(), 8);
  be(0, 8);  // the top object
  be(table, 8);
  return data;
}

// Our read of bytes (immutable unless asked) against libplist's parse and free of the same
// bytes, side by side in one loop; counters per_ns / peer_per_ns are the time per item.
void readAgainstLibplist(benchmark::State& state, const std::string& bytes, bool binary, double items,
                         CFOptionFlags option = kCFPropertyListImmutable) {
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  pairtiming::PairTimer timer;
  bool parsed = true;
  for (auto _ : state) {
    timer.run(
        [&] {
          CFPropertyListRef root = CFPropertyListCreateFromXMLData(nullptr, data, option, nullptr);
          parsed = parsed && root;
          benchmark::DoNotOptimize(root);
          if (root) CFRelease(root);
        },
        [&] {
          plist_t root = nullptr;
          if (binary)
            plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
          else
            plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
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
  if (state.iterations() > 0) {
    state.counters["per_ns"] = state.counters["side_ns"] / items;
    state.counters["peer_per_ns"] = state.counters["peer_ns"] / items;
  }
  CFRelease(data);
}

// Our read (CFPropertyListCreateFromXMLData, mutable containers and leaves, released) of the
// 500-entry history against libplist's (plist_from_xml, plist_free) of the same bytes.
void HistoryRead_AgainstLibplist(benchmark::State& state) {
  readAgainstLibplist(state, historyXML(), false, 500, kCFPropertyListMutableContainersAndLeaves);
}
BENCHMARK(HistoryRead_AgainstLibplist)->Name("HistoryRead/AgainstLibplist")->Apply(pairtiming::Paired);

// The history read at 100, 1k and 10k entries: the cost per entry.
void HistoryRead_Entries(benchmark::State& state) {
  readAgainstLibplist(state, historyXML(static_cast<int>(state.range(0))), false, static_cast<double>(state.range(0)),
                      kCFPropertyListMutableContainersAndLeaves);
}
BENCHMARK(HistoryRead_Entries)->Name("HistoryRead/Entries")->Arg(100)->Arg(1000)->Arg(10000)->Apply(pairtiming::Paired);

// A dictionary of n keys, XML and binary: the cost per key, ours and libplist's. libplist's
// dictionary insert looks for the key among those before it, so its side grows with n².
void DictRead_XML(benchmark::State& state) {
  readAgainstLibplist(state, dictionaryXML(state.range(0)), false, static_cast<double>(state.range(0)));
}
BENCHMARK(DictRead_XML)->Name("DictRead/XML")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(700000)->Apply(pairtiming::Paired)->Iterations(1);

void DictRead_Binary(benchmark::State& state) {
  readAgainstLibplist(state, dictionaryBinary(state.range(0)), true, static_cast<double>(state.range(0)));
}
BENCHMARK(DictRead_Binary)->Name("DictRead/Binary")->Arg(1000)->Arg(10000)->Arg(100000)->Arg(400000)->Apply(pairtiming::Paired)->Iterations(1);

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
