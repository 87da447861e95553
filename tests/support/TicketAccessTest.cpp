// The session's print-settings ticket, and CFIndex values in dictionaries.
#include <Support/TicketAccess.h>

#include <CoreFoundation/CFRef.h>
#include <gtest/gtest.h>

#include <cstdint>

// Calls the ticket and index accessors on real print sessions and CF dictionaries, checking both
// the answer and what became of the output argument. That argument is loaded with a known value
// first, so a slot left alone can be told from one written to. The tests share no state: each
// makes its own objects and lets CFRef release them.
TEST(TicketAccess, TicketComesBackWholeFromTheSession) {
  PMPrintSession made = nullptr;
  ASSERT_EQ(noErr, PMCreateSession(&made));
  CFRef<PMPrintSession> session(made);
  PMTicketRef madeTicket = nullptr;
  ASSERT_EQ(noErr, PMTicketCreate(nullptr, kPMPrintSettingsTicketType, &madeTicket));
  CFRef<PMTicketRef> ticket(madeTicket);

  // Nothing under the key yet: the print system's status, the slot untouched.
  PMTicketRef out = reinterpret_cast<PMTicketRef>(uintptr_t{0x1234});
  EXPECT_EQ(GetTicketFromSession(session.get(), kPMPrintSettingsTicketKey, &out), kPMKeyNotFound);
  EXPECT_EQ(out, reinterpret_cast<PMTicketRef>(uintptr_t{0x1234}));

  ASSERT_EQ(noErr, PMSessionSetPrintSettingsTicket(session.get(), ticket.get()));
  out = nullptr;
  EXPECT_EQ(GetTicketFromSession(session.get(), kPMPrintSettingsTicketKey, &out), noErr);
  EXPECT_EQ(out, ticket.get());  // all 64 bits of the address

  // Cleared again, or the ticket from the successful read would still be there and hide what the
  // failed one does.
  out = nullptr;
  EXPECT_EQ(GetTicketFromSession(session.get(), CFSTR("NoSuchKey"), &out), kPMKeyNotFound);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GetTicketFromSession(session.get(), kPMPrintSettingsTicketKey, nullptr), paramErr);
  EXPECT_NE(GetTicketFromSession(nullptr, kPMPrintSettingsTicketKey, &out), noErr);
  EXPECT_EQ(out, nullptr);
}

TEST(TicketAccess, IndexValuesWrittenReadBackEqual) {
  CFRef<CFMutableDictionaryRef> d(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  // The negative values and both 32-bit limits show that the sign survives the widening to
  // CFIndex: -1 must not come back as 4294967295.
  for (SInt32 value : {0, 1, -1, INT32_MAX, INT32_MIN}) {
    WriteTicketValue(d.get(), CFSTR("k"), value);
    // 99 is none of the values written, so a read that answers true without storing anything fails
    // the comparison.
    CFIndex out = 99;
    EXPECT_TRUE(GetCFIndexFromCFDictionary(d.get(), CFSTR("k"), &out));
    EXPECT_EQ(out, value);
  }
  EXPECT_EQ(CFDictionaryGetCount(d.get()), 1);  // replaced, not added
}

TEST(TicketAccess, IndexReadsRefuseMissingWrongAndInexactValues) {
  CFRef<CFMutableDictionaryRef> d(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFDictionarySetValue(d.get(), CFSTR("text"), CFSTR("12"));
  // 2^40 is 1099511627776, past 32 bits.
  SInt64 big = SInt64{1} << 40;
  CFRef<CFNumberRef> wide(CFNumberCreate(nullptr, kCFNumberSInt64Type, &big));
  CFDictionarySetValue(d.get(), CFSTR("wide"), wide.get());
  double half = 2.5;
  CFRef<CFNumberRef> fraction(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
  CFDictionarySetValue(d.get(), CFSTR("fraction"), fraction.get());

  CFIndex out = 99;
  EXPECT_FALSE(GetCFIndexFromCFDictionary(d.get(), CFSTR("missing"), &out));
  EXPECT_FALSE(GetCFIndexFromCFDictionary(d.get(), CFSTR("text"), &out));
  EXPECT_FALSE(GetCFIndexFromCFDictionary(nullptr, CFSTR("text"), &out));
  EXPECT_FALSE(GetCFIndexFromCFDictionary(d.get(), nullptr, &out));
  EXPECT_FALSE(GetCFIndexFromCFDictionary(d.get(), CFSTR("wide"), nullptr));
  // Checked before the inexact reads below, since a refused conversion may still store a number,
  // as the fraction does.
  EXPECT_EQ(out, 99);
  EXPECT_FALSE(GetCFIndexFromCFDictionary(d.get(), CFSTR("wide"), &out));
  EXPECT_FALSE(GetCFIndexFromCFDictionary(d.get(), CFSTR("fraction"), &out));
  EXPECT_EQ(out, 2);  // converted, though not exactly

  // Without a dictionary or a key nothing is written, so the count stays at text, wide and
  // fraction.
  WriteTicketValue(nullptr, CFSTR("k"), 1);
  WriteTicketValue(d.get(), nullptr, 1);
  EXPECT_EQ(CFDictionaryGetCount(d.get()), 3);
}
