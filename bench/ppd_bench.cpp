// PPD open and menu fill, the path a PDE takes when its pane opens: the current printer's PPD
// through the print session (PPDGetCurrent), a menu filled with an option's choices
// (PPDPopulateMenuWithChoices), the handle closed again. The peer is libcups' ppdOpenFile alone
// on the same file. Both run in one loop, each timed around its own calls, so the ratio compares
// like with like.
//
//   PPDOpenFill/Plain        open through the session + fill the PageSize menu, no constraints
//   PPDOpenFill/Constrained  the same with constraints (marks defaults, one check per choice)
//
// Counters: ours_us, peer_us (per iteration) and ratio = ours / peer (target at most 1.2).
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Support/PDEHooks.h>
#include <Support/PPDAccess.h>
#include <Support/PPDTables.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

using Clock = std::chrono::steady_clock;

// A PPD of the maker's style with several thousand lines: every page size of the tables, 80
// further options of 40 choices each, and constraints between some of them.
std::string generatedPPD() {
  std::string s = "*PPD-Adobe: \"4.3\"\n*LanguageEncoding: ISOLatin1\n*ModelName: \"Sarvi KP-900 Bench\"\n"
                  "*NickName: \"Sarvi KP-900 Bench\"\n*OpenGroup: General/General\n"
                  "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n";
  for (const PPDChoiceEntry* e = PageSizeMap; e->choice; ++e)
    s += std::string("*PageSize ") + e->choice + "/" + e->choice + " paper: \"<</PageSize[595 842]>>setpagedevice\"\n";
  s += "*CloseUI: *PageSize\n";
  for (int o = 0; o < 80; ++o) {
    std::string k = "SVBenchOption" + std::to_string(o);
    s += "*OpenUI *" + k + "/Bench option " + std::to_string(o) + ": PickOne\n*Default" + k + ": C0\n";
    for (int c = 0; c < 40; ++c)
      s += "*" + k + " C" + std::to_string(c) + "/Choice " + std::to_string(c) + ": \"%% " + k + " " + std::to_string(c) + "\"\n";
    s += "*CloseUI: *" + k + "\n";
  }
  s += "*CloseGroup: General\n";
  for (int o = 0; o < 80; o += 2)
    s += "*UIConstraints: *SVBenchOption" + std::to_string(o) + " C1 *PageSize A3\n";
  return s;
}

struct Setup {
  std::string path;
  PMPrintSession session = nullptr;
  MenuRef menu = nullptr;
  Setup() {
    path = (std::filesystem::temp_directory_path() / ("pde-ppd-bench-" + std::to_string(getpid()) + ".ppd")).string();
    std::ofstream(path, std::ios::binary) << generatedPPD();
    CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                                static_cast<CFIndex>(path.size()), false));
    CFRef<PMPrinter> printer;
    PMCreateSession(&session);
    PMPrinterCreate(CFSTR("Bench"), nullptr, url.get(), printer.out());
    PMSessionSetCurrentPrinter(session, printer.get());
    SarviPDEInitialize(nullptr, nullptr, 0, nullptr, session);
    CreateNewMenu(1, 0, &menu);
  }
  ~Setup() { std::remove(path.c_str()); }
};

Setup& setup() {
  static Setup s;
  return s;
}

void openAndFill(benchmark::State& state, bool constrain) {
  Setup& s = setup();
  Clock::duration ours{}, peer{};
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    ppd_file_t* file = PPDGetCurrent();
    UInt16 count = PPDPopulateMenuWithChoices(s.menu, file, CFSTR("PageSize"), 0, constrain);
    PPDCloseCurrent();
    Clock::time_point t1 = Clock::now();
    ppd_file_t* alone = ppdOpenFile(s.path.c_str());
    ppdClose(alone);
    Clock::time_point t2 = Clock::now();
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(alone);
    if (count == 0 || !alone) state.SkipWithError("the generated PPD did not fill a menu");
    ours += t1 - t0;
    peer += t2 - t1;
  }
  double n = static_cast<double>(state.iterations());
  double oursUs = std::chrono::duration<double, std::micro>(ours).count() / n;
  double peerUs = std::chrono::duration<double, std::micro>(peer).count() / n;
  state.counters["ours_us"] = oursUs;
  state.counters["peer_us"] = peerUs;
  state.counters["ratio"] = oursUs / peerUs;
}

void PPDOpenFill_Plain(benchmark::State& state) { openAndFill(state, false); }
void PPDOpenFill_Constrained(benchmark::State& state) { openAndFill(state, true); }

}  // namespace

BENCHMARK(PPDOpenFill_Plain)->Name("PPDOpenFill/Plain")->Unit(benchmark::kMicrosecond);
BENCHMARK(PPDOpenFill_Constrained)->Name("PPDOpenFill/Constrained")->Unit(benchmark::kMicrosecond);
