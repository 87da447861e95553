// PPD open and menu fill, the path a PDE takes when its pane opens: the current printer's PPD
// through the print session (PPDGetCurrent), a menu filled with an option's choices
// (PPDPopulateMenuWithChoices), the handle closed again. The peer is libcups' ppdOpenFile alone
// on the same file. Both run in one loop, each timed around its own calls, so the ratio compares
// like with like.
//
//   PPDOpenFill/Plain        open through the session + fill the PageSize menu, no constraints
//   PPDOpenFill/Constrained  the same with constraints (marks defaults, one check per choice)
//   PPDOpen/KeptAgainstFreshFile  libcups parsing the content given by the kept file in memory
//                            (PlatformBase::KeptContentFile, what OpenPPDFile uses) against the
//                            same through a new file in memory per opening (OpenUnpackedFile)
//
// Counters: side_ns, peer_ns (per iteration) and ratio = side / peer (target at most 1.1), over
// ten repetitions with median, minimum and maximum.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Support/PDEHooks.h>
#include <Support/PPDAccess.h>
#include <Support/PPDTables.h>
#include <PlatformBase/FileRead.h>
#include <PlatformBase/KeptContentFile.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>

#include "PairTiming.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// A PPD of the maker's style with several thousand lines: every page size of the tables (with custom
// sizes, so that libcups adds its own Custom choice and renames the file's to _Custom), 80
// further options of 40 choices each, and constraints between some of them.
std::string generatedPPD() {
  std::string s = "*PPD-Adobe: \"4.3\"\n*LanguageEncoding: ISOLatin1\n*ModelName: \"Sarvi KP-900 Bench\"\n"
                  "*NickName: \"Sarvi KP-900 Bench\"\n*OpenGroup: General/General\n"
                  "*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n";
  for (const PPDChoiceEntry* e = PageSizeMap; e->choice; ++e)
    s += std::string("*PageSize ") + e->choice + "/" + e->choice + " paper: \"<</PageSize[595 842]>>setpagedevice\"\n";
  s += "*CloseUI: *PageSize\n*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]>>setpagedevice\"\n"
       "*ParamCustomPageSize Width: 1 points 216 864\n*ParamCustomPageSize Height: 2 points 360 1296\n"
       "*ParamCustomPageSize WidthOffset: 3 points 0 0\n*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
       "*ParamCustomPageSize Orientation: 5 int 0 0\n";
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

// Our side: open through the session, fill the PageSize menu, close. The peer: the same file
// through libcups alone; with constraints, libcups does the same constraint work our fill does
// (defaults marked, each PageSize choice marked and its conflict read, defaults marked again).
void openAndFill(benchmark::State& state, bool constrain) {
  Setup& s = setup();
  pairtiming::PairTimer timer;
  UInt16 count = 0;
  int peerChoices = 0;
  for (auto _ : state) {
    timer.run(
        [&] {
          ppd_file_t* file = PPDGetCurrent();
          count = PPDPopulateMenuWithChoices(s.menu, file, CFSTR("PageSize"), 0, constrain);
          PPDCloseCurrent();
        },
        [&] {
          ppd_file_t* alone = ppdOpenFile(s.path.c_str());
          peerChoices = 0;
          if (alone && constrain) {
            ppdMarkDefaults(alone);
            ppd_option_t* option = ppdFindOption(alone, "PageSize");
            for (int i = 0; option && i < option->num_choices; ++i) {
              ppdMarkOption(alone, "PageSize", option->choices[i].choice);
              if (!option->conflicted) ++peerChoices;
            }
            ppdMarkDefaults(alone);
          } else if (alone) {
            peerChoices = 1;
          }
          if (alone) ppdClose(alone);
        });
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(peerChoices);
    if (count == 0 || peerChoices == 0) {
      state.SkipWithError("the generated PPD did not fill a menu");
      break;
    }
  }
  timer.report(state);
  state.counters["items"] = count;
}

// libcups' parse of the content behind a descriptor, the handle closed again; false when none.
bool parsed(PlatformBase::FileDescriptor plain) {
  cups_file_t* file = cupsFileOpenFd(plain.get(), "r");
  if (!file) return false;
  plain.release();
  ppd_file_t* opened = ppdOpen2(file);
  cupsFileClose(file);
  if (opened) ppdClose(opened);
  return opened != nullptr;
}

// The two ways of holding libcups to the size limit, side by side: one kept file in memory
// written over at each opening, and a new one per opening.
void PPDOpen_KeptAgainstFreshFile(benchmark::State& state) {
  Setup& s = setup();
  PlatformBase::KeptContentFile kept;
  pairtiming::PairTimer timer;
  bool keptOpened = false, freshOpened = false;
  for (auto _ : state) {
    timer.run(
        [&] {
          PlatformBase::FileDescriptor plain;
          keptOpened = kept.Open(s.path, PlatformBase::kPPDMaxBytes, plain) == 0 && parsed(std::move(plain));
        },
        [&] {
          PlatformBase::FileDescriptor plain;
          freshOpened = PlatformBase::OpenUnpackedFile(s.path, PlatformBase::kPPDMaxBytes, plain) == 0 && parsed(std::move(plain));
        });
    if (!keptOpened || !freshOpened) {
      state.SkipWithError("the generated PPD did not open");
      break;
    }
  }
  timer.report(state);
}

void PPDOpenFill_Plain(benchmark::State& state) { openAndFill(state, false); }
void PPDOpenFill_Constrained(benchmark::State& state) { openAndFill(state, true); }

}  // namespace

BENCHMARK(PPDOpenFill_Plain)->Name("PPDOpenFill/Plain")->Unit(benchmark::kMicrosecond)->Apply(pairtiming::Paired);
BENCHMARK(PPDOpenFill_Constrained)->Name("PPDOpenFill/Constrained")->Unit(benchmark::kMicrosecond)->Apply(pairtiming::Paired);
BENCHMARK(PPDOpen_KeptAgainstFreshFile)->Name("PPDOpen/KeptAgainstFreshFile")->Unit(benchmark::kMicrosecond)->Apply(pairtiming::Paired);
