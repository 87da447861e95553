#include "StatusText.h"

#include <Printing/Printing.h>
#include <Toolbox/Toolbox.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatusText, KnownStatusesSayWhatWentWrong) {
  struct Case {
    OSStatus status;
    std::string text;
  };
  const Case cases[] = {
      {paramErr, "-50: a required argument is missing or wrong"},
      {kPMItemIsLocked, "-9588: a ticket setting is locked"},
      {kPMInvalidPrintSession, "-30879: no print session"},
      {-12345678, "-12345678: the accounting prompt was cancelled"},
      // The toolbox's input statuses keep the toolbox's own words.
      {kTBControlNotEnabledErr, std::string("-30702: ") + TBStatusDescription(kTBControlNotEnabledErr)},
      // A status nobody knows is its number alone.
      {-31999, "-31999"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, host::StatusText(c.status)) << c.status;
  EXPECT_EQ(nullptr, host::StatusWords(-31999));
}

}  // namespace
