// What one ticket key and one data browser row cost as their number grows: the counters give
// the time per operation at 1k, 10k and 100k, which stays flat when lookups are by index.
//
//   TicketSet/N            N keys set into a new ticket, one PMTicketSetSInt32 each
//   TicketGet/N            N keys read back from a ticket that holds them, by keys made afresh
//                          (equal text, other objects), as a reader of a saved ticket asks
//   TicketReplace/N        every key of a full ticket set again, in order
//   DataBrowserAddUpdate/N N rows added one call each, then each one updated one call each
//
// items_per_second is operations per second; its inverse is the cost of one operation.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Printing/Printing.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const CFStringRef kClient = CFSTR("com.pmvendor.printingmanager");

std::vector<CFRef<CFStringRef>> makeKeys(int64_t count) {
  std::vector<CFRef<CFStringRef>> keys;
  keys.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    std::string text = "com.example.key." + std::to_string(i);
    keys.emplace_back(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
  }
  return keys;
}

CFRef<PMTicketRef> filledTicket(const std::vector<CFRef<CFStringRef>>& keys) {
  CFRef<PMTicketRef> ticket;
  PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out());
  SInt32 i = 0;
  for (const auto& key : keys) PMTicketSetSInt32(ticket.get(), kClient, key.get(), i++, kPMUnlocked);
  return ticket;
}

void TicketSet(benchmark::State& state) {
  const auto keys = makeKeys(state.range(0));
  for (auto _ : state) {
    CFRef<PMTicketRef> ticket = filledTicket(keys);
    benchmark::DoNotOptimize(ticket.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TicketGet(benchmark::State& state) {
  const auto keys = makeKeys(state.range(0));
  const auto asked = makeKeys(state.range(0));
  CFRef<PMTicketRef> ticket = filledTicket(keys);
  for (auto _ : state) {
    for (const auto& key : asked) {
      SInt32 value = 0;
      if (PMTicketGetSInt32(ticket.get(), 0, 0, key.get(), &value) != kPMNoError) state.SkipWithError("key not found");
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void TicketReplace(benchmark::State& state) {
  const auto keys = makeKeys(state.range(0));
  CFRef<PMTicketRef> ticket = filledTicket(keys);
  SInt32 round = 0;
  for (auto _ : state) {
    ++round;
    for (const auto& key : keys) PMTicketSetSInt32(ticket.get(), kClient, key.get(), round, kPMUnlocked);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

OSStatus rowText(ControlRef, DataBrowserItemID, DataBrowserPropertyID property, DataBrowserItemDataRef data, Boolean setValue) {
  if (setValue || property != kDataBrowserListViewTextProperty) return errDataBrowserPropertyNotSupported;
  static const CFStringRef kText = CFSTR("Watermark");
  return SetDataBrowserItemDataText(data, kText);
}

void DataBrowserAddUpdate(benchmark::State& state) {
  Rect content{50, 50, 350, 450};
  WindowRef window = nullptr;
  CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &content, &window);
  Rect bounds{10, 10, 110, 210};
  ControlRef browser = nullptr;
  if (!window || CreateDataBrowserControl(window, &bounds, kDataBrowserListView, &browser) != noErr) {
    state.SkipWithError("no browser");
    return;
  }
  DataBrowserCallbacks callbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.u.v1.itemDataCallback = rowText;
  SetDataBrowserCallbacks(browser, &callbacks);
  const auto count = static_cast<DataBrowserItemID>(state.range(0));
  for (auto _ : state) {
    for (DataBrowserItemID id = 1; id <= count; ++id) AddDataBrowserItems(browser, kDataBrowserNoItem, 1, &id, 0);
    for (DataBrowserItemID id = 1; id <= count; ++id)
      UpdateDataBrowserItems(browser, kDataBrowserNoItem, 1, &id, 0, kDataBrowserItemNoProperty);
    state.PauseTiming();
    RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
  DisposeWindow(window);
}

}  // namespace

BENCHMARK(TicketSet)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TicketGet)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TicketReplace)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(DataBrowserAddUpdate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
