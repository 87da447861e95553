// What one watermark store operation and one script line cost as the store and the script grow.
//
// The watermark store is one file, read and replaced whole by every change (Support/
// WatermarkStore.h), so one operation on a store of N watermarks costs N entries' worth of
// reading, parsing and writing by design; the figure to watch is the cost per operation divided
// by N (entry_ns), which stays flat when nothing inside one operation is worse than linear.
//
//   WatermarkAdd/N     a new watermark saved and its name appended to the list (two changes)
//   WatermarkFind/N    one watermark read back by name
//   WatermarkRename/N  a watermark read, saved under a new name, the old entry removed, the list
//                      saved with the new name in its place
//   WatermarkDelete/N  one watermark removed (entry and list)
//   WatermarkSaveList/N  the list of N names saved
//   WatermarkLoadList/N  the list read into a data browser of N rows
//
// Each of these times only the operation (manual time); putting the store back as it was is
// left out. The store lives in a temporary folder under PDE_LOCAL_SUPPORT_DIR.
//
//   ScriptParse/N      a script of N cheap lines (type, key, click, focus) read through the
//                      host's line reader and parsed, as pde-host --script does before each
//                      action; items_per_second is lines per second.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Support/Preferences.h>
#include <Support/WatermarkStore.h>
#include <Toolbox/Toolbox.h>

#include "Script.h"
#include "ScriptInput.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const CFStringRef kFile = CFSTR("watermarks-bench.plist");

// A temporary machine-wide support folder for the store, made once for the whole run and
// removed with everything in it when the run ends.
class StoreFolder {
 public:
  StoreFolder() {
    char pattern[] = "/tmp/scaling-bench-XXXXXX";
    if (const char* made = ::mkdtemp(pattern)) {
      folder_ = made;
      ::setenv("PDE_LOCAL_SUPPORT_DIR", made, 1);
    }
  }
  ~StoreFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;
  // The store file's path, "" when no folder could be made.
  std::string storePath() const { return folder_.empty() ? std::string() : folder_ + "/Sarvi/watermarks-bench.plist"; }

 private:
  std::string folder_;
};

std::string storePath() {
  static StoreFolder folder;
  return folder.storePath();
}

struct RecordDeleter {
  void operator()(WatermarkRecord* r) const {
    std::free(r->glyphs);
    std::free(r);
  }
};
using Record = std::unique_ptr<WatermarkRecord, RecordDeleter>;

// A text watermark with the fields a pane fills in.
Record textRecord(const std::string& name) {
  Record r(static_cast<WatermarkRecord*>(std::calloc(1, sizeof(WatermarkRecord))));
  std::snprintf(r->textString, sizeof r->textString, "%s", name.c_str());
  std::snprintf(r->fontName, sizeof r->fontName, "Helvetica-Bold");
  r->isText = 1;
  r->angle = 45;
  r->density = 30;
  r->scale = 100;
  r->fontSize = 48;
  r->fontColorAlpha = 1.0f;
  r->wellColorAlpha = 1.0f;
  return r;
}

std::string nameAt(int64_t i) { return "Watermark " + std::to_string(i); }

CFRef<CFStringRef> cf(const std::string& text) {
  return CFRef<CFStringRef>(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
}

CFRef<CFArrayRef> listOf(const std::vector<CFRef<CFStringRef>>& names) {
  std::vector<const void*> values;
  for (const auto& n : names) values.push_back(n.get());
  return CFRef<CFArrayRef>(CFArrayCreate(kCFAllocatorDefault, values.data(), static_cast<CFIndex>(values.size()), &kCFTypeArrayCallBacks));
}

// A fresh store of count watermarks and its list; the names, in list order. One entry is saved
// through the store and its dictionary copied under every other name, written once: filling a
// store one change at a time would cost count^2 entries' worth.
std::vector<CFRef<CFStringRef>> makeStore(int64_t count) {
  const std::string path = storePath();
  if (path.empty() || count < 1) return {};
  std::remove(path.c_str());
  std::vector<CFRef<CFStringRef>> names;
  for (int64_t i = 0; i < count; ++i) names.push_back(cf(nameAt(i)));
  Record first = textRecord(nameAt(0));
  if (!saveWatermarkList(kFile, listOf(names).get()) || !saveWatermarkData(kFile, first.get())) return {};
  CFRef<CFMutableDictionaryRef> root(CopyXMLData(kFile));
  auto entry = root ? static_cast<CFDictionaryRef>(CFDictionaryGetValue(root.get(), names[0].get())) : nullptr;
  if (!entry) return {};
  for (size_t i = 1; i < names.size(); ++i) {
    CFRef<CFMutableDictionaryRef> copy(CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, entry));
    CFRef<CFStringRef> text = cf(nameAt(static_cast<int64_t>(i)));
    CFDictionarySetValue(copy.get(), CFSTR("textString"), text.get());
    CFDictionarySetValue(root.get(), names[i].get(), copy.get());
  }
  CFRef<CFURLRef> url(CopyPreferenceFileURL(kFile));
  CFRef<CFDataRef> data(CFPropertyListCreateXMLData(kCFAllocatorDefault, root.get()));
  SInt32 error = 0;
  if (!data || !CFURLWriteDataAndPropertiesToResource(url.get(), data.get(), nullptr, &error) || error != 0) return {};
  return names;
}

using Clock = std::chrono::steady_clock;

// Times one operation as the iteration's time and adds it to *total (seconds).
template <typename Op>
void timeOnce(benchmark::State& state, double* total, Op op) {
  auto start = Clock::now();
  op();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  state.SetIterationTime(seconds);
  *total += seconds;
}

// entry_ns: the time of one operation divided by the number of watermarks in the store.
void perEntry(benchmark::State& state, double total) {
  if (state.iterations() == 0) return;
  state.counters["entry_ns"] = total * 1e9 / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
}

void WatermarkAdd(benchmark::State& state) {
  auto names = makeStore(state.range(0));
  if (names.empty()) return state.SkipWithError("no store");
  CFRef<CFStringRef> extra = cf("Watermark extra");
  Record r = textRecord("Watermark extra");
  std::vector<CFRef<CFStringRef>> longer = names;
  longer.push_back(extra);
  CFRef<CFArrayRef> list = listOf(longer);
  double total = 0;
  for (auto _ : state) {
    timeOnce(state, &total, [&] {
      if (!saveWatermarkData(kFile, r.get()) || !saveWatermarkList(kFile, list.get())) state.SkipWithError("not saved");
    });
    removeWatermarkData(kFile, extra.get());
  }
  perEntry(state, total);
}

void WatermarkFind(benchmark::State& state) {
  auto names = makeStore(state.range(0));
  if (names.empty()) return state.SkipWithError("no store");
  CFStringRef middle = names[names.size() / 2].get();
  Record r = textRecord("");
  double total = 0;
  for (auto _ : state) {
    timeOnce(state, &total, [&] {
      if (!loadWatermarkData(kFile, middle, r.get())) state.SkipWithError("not found");
    });
  }
  perEntry(state, total);
}

void WatermarkRename(benchmark::State& state) {
  auto names = makeStore(state.range(0));
  if (names.empty()) return state.SkipWithError("no store");
  const size_t at = names.size() / 2;
  CFRef<CFStringRef> oldName = names[at];
  CFRef<CFStringRef> newName = cf("Renamed watermark");
  std::vector<CFRef<CFStringRef>> renamed = names;
  renamed[at] = newName;
  CFRef<CFArrayRef> oldList = listOf(names);
  CFRef<CFArrayRef> newList = listOf(renamed);
  Record r = textRecord("");
  // One rename, from one name and list to the other.
  auto rename = [&](CFStringRef from, const char* to, CFArrayRef list) {
    bool ok = loadWatermarkData(kFile, from, r.get());
    std::snprintf(r->textString, sizeof r->textString, "%s", to);
    r->isText = 1;
    return ok && saveWatermarkData(kFile, r.get()) && removeWatermarkData(kFile, from) && saveWatermarkList(kFile, list);
  };
  const std::string oldText = nameAt(static_cast<int64_t>(at));
  double total = 0;
  for (auto _ : state) {
    timeOnce(state, &total, [&] {
      if (!rename(oldName.get(), "Renamed watermark", newList.get())) state.SkipWithError("not renamed");
    });
    rename(newName.get(), oldText.c_str(), oldList.get());
  }
  perEntry(state, total);
}

void WatermarkDelete(benchmark::State& state) {
  auto names = makeStore(state.range(0));
  if (names.empty()) return state.SkipWithError("no store");
  const size_t at = names.size() / 2;
  CFRef<CFArrayRef> list = listOf(names);
  Record r = textRecord(nameAt(static_cast<int64_t>(at)));
  double total = 0;
  for (auto _ : state) {
    timeOnce(state, &total, [&] {
      if (!removeWatermarkData(kFile, names[at].get())) state.SkipWithError("not removed");
    });
    saveWatermarkData(kFile, r.get());
    saveWatermarkList(kFile, list.get());
  }
  perEntry(state, total);
}

void WatermarkSaveList(benchmark::State& state) {
  auto names = makeStore(state.range(0));
  if (names.empty()) return state.SkipWithError("no store");
  CFRef<CFArrayRef> list = listOf(names);
  double total = 0;
  for (auto _ : state) {
    timeOnce(state, &total, [&] {
      if (!saveWatermarkList(kFile, list.get())) state.SkipWithError("not saved");
    });
  }
  perEntry(state, total);
}

// The list read into the rows of a list-view data browser in a window of its own, as the
// watermark pane shows it (rows without a data callback: the browser only keeps them).
void WatermarkLoadList(benchmark::State& state) {
  if (makeStore(state.range(0)).empty()) return state.SkipWithError("no store");
  Rect windowBounds{40, 40, 400, 500};
  WindowRef window = nullptr;
  Rect listBounds{8, 8, 200, 300};
  ControlRef browser = nullptr;
  if (CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &windowBounds, &window) != noErr ||
      CreateDataBrowserControl(window, &listBounds, kDataBrowserListView, &browser) != noErr) {
    state.SkipWithError("no data browser");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    CFArrayRef list = nullptr;
    timeOnce(state, &total, [&] {
      if (!loadWatermarkList(kFile, browser, &list)) state.SkipWithError("no list");
    });
    RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0);
    if (list) CFRelease(list);
  }
  perEntry(state, total);
  DisposeWindow(window);
}

// N lines of cheap actions, the cycle bench/script_scaling.py runs: characters typed into the
// focused field and taken out again, and a click on a radio button, ten bytes a line so that
// 100k lines stay inside the script's 1 MiB.
std::string scriptOf(int64_t lines) {
  static const char* const kLines[] = {"type 1", "key left",  "key delete", "type 2",         "key backspace",
                                       "type 3", "key left", "key delete", "click SRVa:120"};
  constexpr int64_t kCycle = sizeof kLines / sizeof kLines[0];
  std::string text;
  for (int64_t i = 0; i < lines; ++i) {
    text += kLines[i % kCycle];
    text += '\n';
  }
  return text;
}

void ScriptParse(benchmark::State& state) {
  const std::string text = scriptOf(state.range(0));
  for (auto _ : state) {
    std::istringstream in(text);
    host::LineReader reader(in);
    std::string line, error;
    host::ScriptAction action;
    int64_t actions = 0;
    while (reader.next(line, error) == host::ReadResult::Line)
      if (host::ParseScriptLine(line, action, error) == host::LineResult::Action) ++actions;
    if (actions != state.range(0)) state.SkipWithError(error.c_str());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The spread over the repetitions, beside the median, mean and deviation.
double fewest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double most(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

// Stores of 10 to 1000 watermarks are what a machine may really hold; 10000 is past that, to
// show the trend.
#define SPREAD ->ComputeStatistics("min", fewest)->ComputeStatistics("max", most)
#define STORE_SIZES ->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond) SPREAD
BENCHMARK(WatermarkAdd) STORE_SIZES;
BENCHMARK(WatermarkFind) STORE_SIZES;
BENCHMARK(WatermarkRename) STORE_SIZES;
BENCHMARK(WatermarkDelete) STORE_SIZES;
BENCHMARK(WatermarkSaveList) STORE_SIZES;
BENCHMARK(WatermarkLoadList) STORE_SIZES;
BENCHMARK(ScriptParse)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond) SPREAD;
