// Ticket items with client and lock, text buffers and the PPD dictionary.
#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Exercises the ticket as an ordered store of typed items, where an item carries its value, the
// client that wrote it and a lock. Values go in through the typed setters and are read back by
// key, with the client and lock queried separately to show what a write changed or a refusal left
// alone. Text is stored from UTF-8 and converted to the requested encoding when it is copied into
// the caller's buffer. The later tests compare the key order after replacements and removals with
// an expected list, and end with the PPD dictionary that belongs to the ticket.
const CFStringRef kClient = CFSTR("com.pmvendor.printingmanager");
// A second writer, so that a change of an item's client can be seen.
const CFStringRef kOtherClient = CFSTR("com.example.other");

// Supplies an empty ticket to each test; its CFRef releases it when the test ends.
class TicketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()), kPMNoError); }
  CFRef<PMTicketRef> ticket;
};

TEST_F(TicketTest, IntegerItemKeepsValueClientAndLock) {
  const CFStringRef key = CFSTR("com.sarvi.Act.sjtf.On");
  // The smallest 32-bit integer. It is written as a subtraction because 2147483648 does not fit an
  // int and so cannot simply be negated as one.
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, key, -2147483647 - 1, kPMUnlocked), kPMNoError);
  SInt32 value = 0;
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), kPMTopLevel, kPMTopItem, key, &value), kPMNoError);
  EXPECT_EQ(value, -2147483647 - 1);
  // The client string is only borrowed from the ticket, so it is not released here.
  CFStringRef client = nullptr;
  ASSERT_EQ(PMTicketGetClient(ticket.get(), key, &client), kPMNoError);
  EXPECT_TRUE(CFEqual(client, kClient));
  // Starts as true so that the false read below must have come from the call.
  Boolean locked = true;
  EXPECT_EQ(PMTicketGetLockedState(ticket.get(), 0, 0, key, &locked), kPMNoError);
  EXPECT_FALSE(locked);

  // An unlocked item takes a new value and the new client.
  EXPECT_EQ(PMTicketSetSInt32(ticket.get(), kOtherClient, key, 3, kPMUnlocked), kPMNoError);
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, key, &value), kPMNoError);
  EXPECT_EQ(value, 3);
  ASSERT_EQ(PMTicketGetClient(ticket.get(), key, &client), kPMNoError);
  EXPECT_TRUE(CFEqual(client, kOtherClient));
}

TEST_F(TicketTest, LockedItemRefusesWritesAndRemoval) {
  const CFStringRef key = CFSTR("Copies");
  // The lock is set by the same call that creates the item, and it counts from the next write on.
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, key, 2, kPMLocked), kPMNoError);
  // Asking for kPMUnlocked in a write does not open a locked item; the lock is tested before
  // anything is replaced.
  EXPECT_EQ(PMTicketSetSInt32(ticket.get(), kOtherClient, key, 5, kPMUnlocked), kPMItemIsLocked);
  // A value of another kind is no way round the lock either.
  EXPECT_EQ(PMTicketSetCString(ticket.get(), kOtherClient, key, "five", kPMUnlocked), kPMItemIsLocked);
  EXPECT_EQ(PMTicketRemoveItem(ticket.get(), key), kPMItemIsLocked);
  SInt32 value = 0;
  // The refused calls must leave value, client and lock as they were, so all three are read again.
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, key, &value), kPMNoError);
  EXPECT_EQ(value, 2);
  CFStringRef client = nullptr;
  ASSERT_EQ(PMTicketGetClient(ticket.get(), key, &client), kPMNoError);
  EXPECT_TRUE(CFEqual(client, kClient));
  Boolean locked = false;
  EXPECT_EQ(PMTicketGetLockedState(ticket.get(), 0, 0, key, &locked), kPMNoError);
  EXPECT_TRUE(locked);
}

TEST_F(TicketTest, MissingKeysWrongKindsAndBadArguments) {
  ASSERT_EQ(PMTicketSetCString(ticket.get(), kClient, CFSTR("Text"), "abc", kPMUnlocked), kPMNoError);
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, CFSTR("Number"), 7, kPMUnlocked), kPMNoError);
  // Neither failed read below may touch the caller's integer, so 42 has to survive both.
  SInt32 value = 42;
  char buffer[8] = "x";
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, CFSTR("Absent"), &value), kPMKeyNotFound);
  // An item of another kind is reported like a missing one; a caller cannot tell the two apart by
  // the status.
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, CFSTR("Text"), &value), kPMKeyNotFound);
  EXPECT_EQ(value, 42);
  EXPECT_EQ(PMTicketGetCString(ticket.get(), 0, 0, CFSTR("Absent"), sizeof buffer, kCFStringEncodingUTF8, buffer), kPMKeyNotFound);
  // Text reads differ from integer reads on failure: the buffer is emptied, so the old "x" is
  // gone.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(PMTicketGetCString(ticket.get(), 0, 0, CFSTR("Number"), sizeof buffer, kCFStringEncodingUTF8, buffer), kPMKeyNotFound);

  // Only the top level exists; null pieces are refused rather than followed.
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 1, 0, CFSTR("Number"), &value), kPMInvalidParameter);
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, nullptr, &value), kPMInvalidKey);
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, CFSTR("Number"), nullptr), kPMInvalidParameter);
  EXPECT_EQ(PMTicketGetSInt32(nullptr, 0, 0, CFSTR("Number"), &value), kPMInvalidTicket);
  EXPECT_EQ(PMTicketSetSInt32(ticket.get(), nullptr, CFSTR("Number"), 1, kPMUnlocked), kPMInvalidParameter);
  EXPECT_EQ(PMTicketSetCString(ticket.get(), kClient, CFSTR("Text"), nullptr, kPMUnlocked), kPMInvalidParameter);
  // The bytes FF and FE cannot occur in UTF-8, so the text is refused when it is set and not when
  // it is read.
  EXPECT_EQ(PMTicketSetCString(ticket.get(), kClient, CFSTR("Text"), "\xff\xfe", kPMUnlocked), kPMInvalidValue);
  EXPECT_EQ(PMTicketRemoveItem(ticket.get(), CFSTR("Absent")), kPMKeyNotFound);
  // A session is not a ticket.
  CFRef<PMPrintSession> session;
  ASSERT_EQ(PMCreateSession(session.out()), kPMNoError);
  // The object's type is checked, not just whether the pointer is null.
  EXPECT_EQ(PMTicketGetSInt32(reinterpret_cast<PMTicketRef>(session.get()), 0, 0, CFSTR("Number"), &value), kPMInvalidTicket);
}

// One read of a stored text. The size is what the call is told, not the real buffer's 16 bytes,
// and must stay below 16 because the test looks at the byte just behind it.
struct CStringCase {
  const char* stored;
  UInt32 bufferSize;
  CFStringEncoding encoding;
  OSStatus status;
  const char* read;
};

TEST_F(TicketTest, CStringIntoBuffers) {
  // Sizes count the closing NUL. The accented word takes 5 bytes in UTF-8 and needs 6, so 5 is too
  // small; in Latin 1 it takes 4 and fits exactly.
  const CStringCase cases[] = {
      {"ABCDEFG", 8, kCFStringEncodingUTF8, kPMNoError, "ABCDEFG"},      // exactly fits with its NUL
      {"ABCDEFGH", 8, kCFStringEncodingUTF8, kPMBufferTooSmall, ""},    // one byte short
      {"", 1, kCFStringEncodingUTF8, kPMNoError, ""},
      {"caf\xc3\xa9", 5, kCFStringEncodingUTF8, kPMBufferTooSmall, ""},  // five UTF-8 bytes
      {"caf\xc3\xa9", 5, kCFStringEncodingISOLatin1, kPMNoError, "caf\xe9"},
      {"\xe6\x97\xa5", 8, kCFStringEncodingISOLatin1, kPMInvalidValue, ""},  // no Latin 1 form
  };
  for (const CStringCase& c : cases) {
    SCOPED_TRACE(c.stored);
    // The same key is written again in each pass, which works because the item is left unlocked.
    ASSERT_EQ(PMTicketSetCString(ticket.get(), kClient, CFSTR("UID"), c.stored, kPMUnlocked), kPMNoError);
    char buffer[16];
    // The filler makes two things visible: a missing NUL and a write beyond the stated size.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(PMTicketGetCString(ticket.get(), 0, 0, CFSTR("UID"), c.bufferSize, c.encoding, buffer), c.status);
    EXPECT_STREQ(buffer, c.read);
    // For a size of 8 this looks at index 8, the first byte the call had no right to change.
    EXPECT_EQ(buffer[c.bufferSize], 'x') << "wrote past the buffer";
  }
  char none[1];
  // A size of 0 has no room even for the NUL, so it is a wrong argument and not a buffer that is
  // too small.
  EXPECT_EQ(PMTicketGetCString(ticket.get(), 0, 0, CFSTR("UID"), 0, kCFStringEncodingUTF8, none), kPMInvalidParameter);
}

TEST_F(TicketTest, KeysInOrderAndRemoval) {
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, CFSTR("B"), 1, kPMUnlocked), kPMNoError);
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, CFSTR("A"), 2, kPMUnlocked), kPMNoError);
  // Setting B again replaces its value and adds no second entry, so the count below is 2 and B
  // stays ahead of A.
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, CFSTR("B"), 3, kPMUnlocked), kPMNoError);
  CFRef<CFArrayRef> keys(PMTicketCopyKeys(ticket.get()));
  ASSERT_TRUE(keys);
  ASSERT_EQ(CFArrayGetCount(keys.get()), 2);
  EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(keys.get(), 0), CFSTR("B")));
  EXPECT_TRUE(CFEqual(CFArrayGetValueAtIndex(keys.get(), 1), CFSTR("A")));
  EXPECT_EQ(PMTicketRemoveItem(ticket.get(), CFSTR("B")), kPMNoError);
  CFTypeRef item = nullptr;
  EXPECT_EQ(PMTicketGetItem(ticket.get(), 0, 0, CFSTR("B"), &item), kPMKeyNotFound);
  EXPECT_EQ(PMTicketGetItem(ticket.get(), 0, 0, CFSTR("A"), &item), kPMNoError);
  ASSERT_NE(item, nullptr);
  // Integers are kept as CFNumber objects, which is what the untyped getter returns.
  EXPECT_EQ(CFGetTypeID(item), CFNumberGetTypeID());
}

// The ticket's keys as UTF-8, in its order.
std::vector<std::string> KeysOf(PMTicketRef ticket) {
  std::vector<std::string> out;
  CFRef<CFArrayRef> keys(PMTicketCopyKeys(ticket));
  // A missing array gives an empty list, the same as a ticket without keys.
  if (!keys) return out;
  for (CFIndex i = 0; i < CFArrayGetCount(keys.get()); ++i) {
    // Ample for these tests, whose longest key here is "k1999" with 5 bytes and a NUL.
    char text[64] = "";
    CFStringGetCString(static_cast<CFStringRef>(CFArrayGetValueAtIndex(keys.get(), i)), text, sizeof text, kCFStringEncodingUTF8);
    out.push_back(text);
  }
  return out;
}

// Makes a new string object on each call, so a lookup succeeds only by comparing text. As a
// temporary the result lives to the end of the full expression, long enough for the call it is
// passed to.
CFRef<CFStringRef> Key(const std::string& text) {
  return CFRef<CFStringRef>(CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingUTF8));
}

TEST_F(TicketTest, RemovalAndReplaceKeepTheOrderOfTheRest) {
  // Each step is a set ("+K" with value V) or a removal ("-K"); keys are made afresh each time,
  // so they are found by their text, not by the object.
  struct Step {
    // The first character is the operation and the rest is the key.
    std::string op;
    // Has no meaning for a removal, where the table puts 0.
    SInt32 value;
    // The status expected of this step; 0 in the table stands for success.
    OSStatus status;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // The keys that must remain after the last step, in the ticket's order.
    std::vector<std::string> keys;
  };
  // In the third case A, B, C loses A and gets it back with value 4, giving B, C, A: a removed key
  // keeps no claim on its old place. A replaced key, as in the first case, does keep it.
  const Case cases[] = {
      {"replace keeps the first place", {{"+A", 1, 0}, {"+B", 2, 0}, {"+A", 3, 0}}, {"A", "B"}},
      {"remove the middle", {{"+A", 1, 0}, {"+B", 2, 0}, {"+C", 3, 0}, {"-B", 0, 0}}, {"A", "C"}},
      {"remove the first, then set it again: it goes last",
       {{"+A", 1, 0}, {"+B", 2, 0}, {"+C", 3, 0}, {"-A", 0, 0}, {"+A", 4, 0}}, {"B", "C", "A"}},
      {"remove twice", {{"+A", 1, 0}, {"-A", 0, 0}, {"-A", 0, kPMKeyNotFound}}, {}},
      {"remove every key", {{"+A", 1, 0}, {"+B", 2, 0}, {"-B", 0, 0}, {"-A", 0, 0}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A ticket of its own for each case, so no keys carry over from the one before.
    CFRef<PMTicketRef> t;
    ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, t.out()), kPMNoError);
    // Holds the last value set for each surviving key. A map sorts by name, so the order is
    // checked separately through KeysOf.
    std::map<std::string, SInt32> expected;
    for (const Step& step : c.steps) {
      std::string name = step.op.substr(1);
      CFRef<CFStringRef> key = Key(name);
      if (step.op[0] == '+') {
        EXPECT_EQ(PMTicketSetSInt32(t.get(), kClient, key.get(), step.value, kPMUnlocked), step.status);
        expected[name] = step.value;
      } else {
        EXPECT_EQ(PMTicketRemoveItem(t.get(), key.get()), step.status);
        // Erasing a name that is absent does nothing, which the case that removes A twice relies
        // on.
        expected.erase(name);
      }
    }
    EXPECT_EQ(KeysOf(t.get()), c.keys);
    for (const auto& [name, value] : expected) {
      // No step stores -1, so a read that leaves the variable unwritten shows up.
      SInt32 read = -1;
      EXPECT_EQ(PMTicketGetSInt32(t.get(), 0, 0, Key(name).get(), &read), kPMNoError) << name;
      EXPECT_EQ(read, value) << name;
    }
  }
}

TEST_F(TicketTest, ManyKeysEachFoundAndRemovedByText) {
  // Large enough that removals happen across a long list; an index kept beside the order would
  // have to stay right through 1000 of them.
  constexpr int kKeys = 2000;
  for (int i = 0; i < kKeys; ++i)
    ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, Key("k" + std::to_string(i)).get(), i, kPMUnlocked), kPMNoError);
  // Every other key goes; the rest keep their values and order.
  for (int i = 0; i < kKeys; i += 2) ASSERT_EQ(PMTicketRemoveItem(ticket.get(), Key("k" + std::to_string(i)).get()), kPMNoError);
  std::vector<std::string> keys = KeysOf(ticket.get());
  // Must stop the test on a mismatch, since the loop below indexes the list without checking its
  // length.
  ASSERT_EQ(keys.size(), static_cast<size_t>(kKeys / 2));
  for (int i = 1; i < kKeys; i += 2) {
    // Integer division maps the odd survivors to their places: 1 to 0, 3 to 1, and 1999 to 999.
    EXPECT_EQ(keys[static_cast<size_t>(i / 2)], "k" + std::to_string(i));
    SInt32 read = -1;
    EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, Key("k" + std::to_string(i)).get(), &read), kPMNoError);
    EXPECT_EQ(read, i);
    CFTypeRef item = nullptr;
    // The even neighbour was removed and must not be found, even though keys on both sides of it
    // may remain.
    EXPECT_EQ(PMTicketGetItem(ticket.get(), 0, 0, Key("k" + std::to_string(i - 1)).get(), &item), kPMKeyNotFound);
  }
}

TEST_F(TicketTest, PPDDictIsTheTicketsOwn) {
  CFMutableDictionaryRef ppd = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(ticket.get(), 0, 0, &ppd), kPMNoError);
  ASSERT_NE(ppd, nullptr);
  EXPECT_EQ(CFDictionaryGetCount(ppd), 0);
  // Written straight into the dictionary with no call to store it back, so the second fetch shows
  // whether the ticket handed out its own object or a copy.
  CFDictionarySetValue(ppd, CFSTR("Duplex"), CFSTR("DuplexNoTumble"));
  CFMutableDictionaryRef again = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(ticket.get(), 0, 0, &again), kPMNoError);
  EXPECT_EQ(again, ppd);
  EXPECT_TRUE(CFEqual(CFDictionaryGetValue(again, CFSTR("Duplex")), CFSTR("DuplexNoTumble")));
  // Item 1 is not the top item, so the call is refused and the pointer from the earlier fetch is
  // cleared.
  EXPECT_EQ(PMTicketGetPPDDict(ticket.get(), 0, 1, &again), kPMInvalidParameter);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(PMTicketGetPPDDict(nullptr, 0, 0, &again), kPMInvalidTicket);
}

}  // namespace
