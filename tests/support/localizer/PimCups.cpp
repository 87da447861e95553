// A stand-in for the sibling features PDE's localizing plug-in, for the PPD access tests: it
// rewrites the display texts of a few media choices in place, the way a localizer would, and
// counts its calls so that a test can tell whether and how often it ran.
#include <cups/ppd.h>

#include <cstdio>
#include <cstring>

namespace {

struct Rewrite {
  const char* keyword;
  const char* choice;
  const char* text;
};

constexpr Rewrite kRewrites[] = {
    {"MediaType", "Standard", "Normalpapier"},
    {"MediaType", "Recycled", "Umweltpapier"},
    {"MediaType", "CardStock", "Karton \xc3\xbc" "berstark"},
};

int gCalls = 0;

}  // namespace

extern "C" __attribute__((visibility("default"))) void InvokeLocalizedPPD(ppd_file_t* ppd) {
  ++gCalls;
  if (!ppd) return;
  for (int g = 0; g < ppd->num_groups; ++g) {
    for (int o = 0; o < ppd->groups[g].num_options; ++o) {
      ppd_option_t& option = ppd->groups[g].options[o];
      for (int c = 0; c < option.num_choices; ++c) {
        ppd_choice_t& choice = option.choices[c];
        for (const Rewrite& rewrite : kRewrites) {
          if (std::strcmp(option.keyword, rewrite.keyword) == 0 && std::strcmp(choice.choice, rewrite.choice) == 0)
            std::snprintf(choice.text, sizeof choice.text, "%s", rewrite.text);
        }
      }
    }
  }
}

// How often InvokeLocalizedPPD ran since the plug-in was loaded.
extern "C" __attribute__((visibility("default"))) int PimCupsTestCallCount(void) { return gCalls; }
