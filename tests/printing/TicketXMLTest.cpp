// Tickets written as XML property lists and read back; data that is not a ticket is refused.
#include <CoreFoundation/CFRef.h>
#include <Printing/Printing.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace std::string_literals;

namespace {

// Builds property lists in memory or loads them from fixture files, passes them through the ticket
// reader and writer, and checks status codes, values and refusal texts. The string helpers put
// ticket XML together, dataOf turns it into CFData, and readTicket runs the reader and hands back
// status, ticket and reason together. The tests share no state: each makes its own tickets and
// holds them in CFRef. Output pointers are often preset to 0x1, so that a failing call has to
// store null itself to pass.
const CFStringRef kClient = CFSTR("com.pmvendor.printingmanager");

// CFDataCreate copies the bytes, so the text may be a temporary. The length comes from size(),
// which keeps embedded zero bytes, and an empty string gives an empty data object rather than
// null.
CFRef<CFDataRef> dataOf(const std::string& text) {
  return CFRef<CFDataRef>(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
}

std::string plist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">" +
         body + "</plist>\n";
}

// Sets one property of each sort on a ticket, writes it, reads it into a second ticket and
// compares the two. The checks need this order, since the last step changes the PPD dictionary
// that was read back.
TEST(TicketXML, RoundTripKeepsItemsClientsLocksAndPPDDict) {
  CFRef<PMTicketRef> ticket;
  ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()), kPMNoError);
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), kClient, CFSTR("com.sarvi.Act.sjtf.On"), 3, kPMUnlocked), kPMNoError);
  // A second client, a negative number and a lock, so that a reader which lost the sign, the owner
  // or the lock would be noticed below.
  ASSERT_EQ(PMTicketSetSInt32(ticket.get(), CFSTR("other"), CFSTR("Copies"), -7, kPMLocked), kPMNoError);
  // The text mixes a two-byte UTF-8 character with <, & and >, so it survives only if the writer
  // escapes markup and both directions agree on the encoding.
  ASSERT_EQ(PMTicketSetCString(ticket.get(), kClient, CFSTR("com.sarvi.Act.sjtf.UID"), "J\xc3\xb6rg <&>", kPMUnlocked), kPMNoError);
  CFMutableDictionaryRef ppd = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(ticket.get(), 0, 0, &ppd), kPMNoError);
  // The dictionary is edited in place with no call to store it again. The entry still has to reach
  // the XML, so the pointer must be to the ticket's own dictionary.
  CFDictionarySetValue(ppd, CFSTR("PageSize"), CFSTR("A4"));

  CFRef<CFDataRef> xml;
  ASSERT_EQ(PMTicketCreateXMLData(ticket.get(), xml.out()), kPMNoError);
  ASSERT_TRUE(xml);
  CFRef<PMTicketRef> back;
  ASSERT_EQ(PMTicketCreateFromXMLData(kCFAllocatorDefault, xml.get(), back.out()), kPMNoError);
  ASSERT_TRUE(back);

  EXPECT_TRUE(CFEqual(PMTicketGetType(back.get()), kPMPrintSettingsTicketType));
  SInt32 value = 0;
  // Passing 0 as the client still finds the item, here one set by kClient and below one set by
  // "other".
  EXPECT_EQ(PMTicketGetSInt32(back.get(), 0, 0, CFSTR("com.sarvi.Act.sjtf.On"), &value), kPMNoError);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(PMTicketGetSInt32(back.get(), 0, 0, CFSTR("Copies"), &value), kPMNoError);
  EXPECT_EQ(value, -7);
  char text[80];
  EXPECT_EQ(PMTicketGetCString(back.get(), 0, 0, CFSTR("com.sarvi.Act.sjtf.UID"), sizeof text, kCFStringEncodingUTF8, text), kPMNoError);
  EXPECT_STREQ(text, "J\xc3\xb6rg <&>");
  Boolean locked = false;
  EXPECT_EQ(PMTicketGetLockedState(back.get(), 0, 0, CFSTR("Copies"), &locked), kPMNoError);
  EXPECT_TRUE(locked);
  // The lock must be enforced after reading, not just reported: an unlocked write from another
  // client is turned away.
  EXPECT_EQ(PMTicketSetSInt32(back.get(), kClient, CFSTR("Copies"), 1, kPMUnlocked), kPMItemIsLocked);
  CFStringRef client = nullptr;
  ASSERT_EQ(PMTicketGetClient(back.get(), CFSTR("Copies"), &client), kPMNoError);
  EXPECT_TRUE(CFEqual(client, CFSTR("other")));
  CFMutableDictionaryRef backPPD = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(back.get(), 0, 0, &backPPD), kPMNoError);
  // Compares contents, so it has to come before "Duplex" is added to only one of the two
  // dictionaries.
  EXPECT_TRUE(CFEqual(backPPD, ppd));
  // The PPD dictionary read back is as mutable as a new ticket's.
  CFDictionarySetValue(backPPD, CFSTR("Duplex"), CFSTR("None"));
  // "PageSize" from the file plus the "Duplex" just added.
  EXPECT_EQ(CFDictionaryGetCount(backPPD), 2);
}

// The type is the only entry a ticket needs. With "items" absent, the key list is an empty array,
// not null.
TEST(TicketXML, MinimalTicketHasNoItems) {
  CFRef<CFDataRef> data = dataOf(plist("<dict><key>com.apple.ticket.type</key><string>t</string></dict>"));
  CFRef<PMTicketRef> ticket;
  ASSERT_EQ(PMTicketCreateFromXMLData(kCFAllocatorDefault, data.get(), ticket.out()), kPMNoError);
  CFRef<CFArrayRef> keys(PMTicketCopyKeys(ticket.get()));
  ASSERT_TRUE(keys);
  EXPECT_EQ(CFArrayGetCount(keys.get()), 0);
}

TEST(TicketXML, NotATicketIsRefusedWhole) {
  const std::string type = "<key>com.apple.ticket.type</key><string>t</string>";
  // A well-formed item placed beside a bad one: the reader must refuse the whole ticket instead of
  // keeping the part it understood.
  const std::string goodItem = "<key>A</key><dict><key>value</key><integer>1</integer><key>client</key><string>c</string></dict>";
  // Apart from the first three, the cases are well-formed XML with a wrong structure. The
  // truncated one keeps 150 bytes: the two header lines take 142, so the text ends eight
  // characters into the <plist> tag.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"not XML", "hello"},
      {"truncated", plist("<dict>" + type).substr(0, 150)},
      {"array at the top", plist("<array><string>t</string></array>")},
      {"no type", plist("<dict><key>items</key><dict/></dict>")},
      {"type not a string", plist("<dict><key>com.apple.ticket.type</key><integer>1</integer></dict>")},
      {"items not a dictionary", plist("<dict>" + type + "<key>items</key><array/></dict>")},
      {"item not a dictionary", plist("<dict>" + type + "<key>items</key><dict>" + goodItem + "<key>B</key><string>x</string></dict></dict>")},
      {"item without client", plist("<dict>" + type + "<key>items</key><dict><key>A</key><dict><key>value</key><integer>1</integer></dict></dict></dict>")},
      {"item without value", plist("<dict>" + type + "<key>items</key><dict><key>A</key><dict><key>client</key><string>c</string></dict></dict></dict>")},
      {"locked not a boolean", plist("<dict>" + type + "<key>items</key><dict><key>A</key><dict><key>value</key><integer>1</integer><key>client</key><string>c</string><key>locked</key><string>yes</string></dict></dict></dict>")},
      {"PPDDict not a dictionary", plist("<dict>" + type + "<key>PPDDict</key><string>x</string></dict>")},
      {"PPD choice not a string", plist("<dict>" + type + "<key>PPDDict</key><dict><key>Duplex</key><integer>1</integer></dict></dict>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFRef<CFDataRef> data = dataOf(c.text);
    // The empty case must arrive as an empty object. A null one would be answered with
    // kPMInvalidParameter, as checked after the loop.
    ASSERT_TRUE(data);
    PMTicketRef ticket = reinterpret_cast<PMTicketRef>(0x1);
    EXPECT_EQ(PMTicketCreateFromXMLData(kCFAllocatorDefault, data.get(), &ticket), kPMInvalidTicket);
    EXPECT_EQ(ticket, nullptr);
  }
  PMTicketRef ticket = nullptr;
  // Null data is a caller's mistake and has its own status, distinct from data that was read and
  // found not to be a ticket.
  EXPECT_EQ(PMTicketCreateFromXMLData(kCFAllocatorDefault, nullptr, &ticket), kPMInvalidParameter);
}

// Reads a ticket, with the refusal's reason.
OSStatus readTicket(const std::string& bytes, CFRef<PMTicketRef>& ticket, std::string& reason) {
  CFRef<CFStringRef> error;
  PMTicketRef made = reinterpret_cast<PMTicketRef>(0x1);
  // The temporary CFRef from dataOf lives until the end of this statement, so the data stays valid
  // for the whole call.
  OSStatus status = PMTicketCreateFromXMLDataWithError(kCFAllocatorDefault, dataOf(bytes).get(), &made, error.out());
  ticket.reset(made);
  char text[512] = "";
  // Without an error object the buffer stays empty, so a successful read reports the reason "".
  if (error) CFStringGetCString(error.get(), text, sizeof text, kCFStringEncodingUTF8);
  reason = text;
  return status;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which callers have to tell apart from real content.
std::string fixture(const char* name) {
  std::ifstream file(std::string(PRINTING_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A depth of 2 gives <array><array></array></array>.
std::string nestedArrays(int depth) {
  std::string deep;
  for (int i = 0; i < depth; ++i) deep += "<array>";
  for (int i = 0; i < depth; ++i) deep += "</array>";
  return deep;
}

// Key and value go in as raw XML, unescaped, so a caller can pass an element of any type or a
// character reference such as &#xFFFF; as the key. Type and client are valid, which leaves the key
// or the value as the only possible cause of a refusal.
std::string ticketWithItem(const std::string& key, const std::string& value) {
  return plist("<dict><key>com.apple.ticket.type</key><string>t</string><key>items</key><dict><key>" + key +
               "</key><dict><key>value</key>" + value + "<key>client</key><string>c</string></dict></dict></dict>");
}

TEST(TicketXML, RefusalsSayWhatAndWhere) {
  const std::string type = "<key>com.apple.ticket.type</key><string>t</string>";
  // The reason is a fragment to be found in the message, not all of it. Paths run from the
  // top-level key inwards, with array positions counted from 0 in brackets. The binary literals
  // need the s suffix, because without it the string would end at the first zero byte.
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"integer beyond 64 bits", ticketWithItem("Copies", "<integer>18446744073709551615</integer>"), "<integer> on line 3: integer out of range"},
      {"integer with junk", ticketWithItem("Copies", "<integer>5abc</integer>"), "integer with trailing characters"},
      {"not a date", ticketWithItem("When", "<date>yesterday</date>"), "<date> on line 3: not a date"},
      {"control character in a value", fixture("control-in-value.bplist"),
       "cannot be saved as XML: string holds a character XML cannot carry, at \"items\" / \"com.sarvi.Act.sjtf.UID\" / \"value\""},
      {"control character in a key", fixture("control-in-key.bplist"),
       "key holds a character XML cannot carry, at \"items\" / \"Bell\\u0007\""},
      {"deep control character", ticketWithItem("List", "<array><dict><key>a</key><string>&#x1;</string></dict></array>"),
       "at \"items\" / \"List\" / \"value\" / [0] / \"a\""},
      {"U+FFFE in a value", ticketWithItem("Name", "<string>a\xEF\xBF\xBE</string>"),
       "string holds a character XML cannot carry, at \"items\" / \"Name\" / \"value\""},
      {"U+FFFF in a key", ticketWithItem("&#xFFFF;", "<true/>"), "key holds a character XML cannot carry, at \"items\" / \"\\uFFFF\""},
      // { "t": "AB\uD800C" } in binary: the lone surrogate would be dropped unseen.
      {"binary lone surrogate",
       "bplist00\xD1\x01\x02\x51t\x64\0A\0B\xD8\x00\0C"
       "\x00\x08\x00\x0B\x00\x0D"
       "\0\0\0\0\0\0\x02\x01"
       "\0\0\0\0\0\0\0\x03"
       "\0\0\0\0\0\0\0\0"
       "\0\0\0\0\0\0\0\x16"s,
       "string holds a lone surrogate"},
      {"top level not a dictionary", plist("<array><string>t</string></array>"), "the top level is not a dictionary"},
      {"no type", plist("<dict><key>items</key><dict/></dict>"), "\"com.apple.ticket.type\" is missing"},
      {"items not a dictionary", plist("<dict>" + type + "<key>items</key><array/></dict>"), "\"items\" is not a dictionary"},
      {"item without client", plist("<dict>" + type + "<key>items</key><dict><key>A</key><dict><key>value</key><true/></dict></dict></dict>"),
       "item \"A\" has no client"},
      {"PPD choice not a string", plist("<dict>" + type + "<key>PPDDict</key><dict><key>Duplex</key><integer>1</integer></dict></dict>"),
       "PPDDict choice of \"Duplex\""},
      // { 7: true } in binary: [dict {ref 1: ref 2}] [int 7] [true], offset table, trailer.
      {"binary key not a string",
       "bplist00\xD1\x01\x02\x10\x07\x09"
       "\x00\x08\x00\x0B\x00\x0D"
       "\0\0\0\0\0\0\x02\x01"
       "\0\0\0\0\0\0\0\x03"
       "\0\0\0\0\0\0\0\0"
       "\0\0\0\0\0\0\0\x0E"s,
       "dictionary key is not a string"},
      {"nested too deep", ticketWithItem("Deep", nestedArrays(600)), "nested deeper than 512 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Catches a missing fixture here, since empty bytes would also be refused, but for an
    // unrelated reason.
    ASSERT_FALSE(c.bytes.empty());
    CFRef<PMTicketRef> ticket;
    std::string reason;
    EXPECT_EQ(readTicket(c.bytes, ticket, reason), kPMInvalidTicket);
    EXPECT_FALSE(ticket);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
  }
}

TEST(TicketXML, BinaryTicketThatLoadsAlsoSaves) {
  CFRef<PMTicketRef> ticket;
  // Preset so that the check for "" proves the reason was overwritten on success.
  std::string reason = "unset";
  ASSERT_EQ(readTicket(fixture("plain.bplist"), ticket, reason), kPMNoError) << reason;
  EXPECT_EQ(reason, "");
  SInt32 copies = 0;
  EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, CFSTR("Copies"), &copies), kPMNoError);
  EXPECT_EQ(copies, 2);
  CFRef<CFDataRef> xml;
  // A ticket read from the binary form is written as XML, and that XML must load in turn.
  ASSERT_EQ(PMTicketCreateXMLData(ticket.get(), xml.out()), kPMNoError);
  CFRef<PMTicketRef> back;
  EXPECT_EQ(PMTicketCreateFromXMLData(kCFAllocatorDefault, xml.get(), back.out()), kPMNoError);
}

// What loads saves to a file that loads: a ticket whose XML would outgrow a ticket file (16 MiB,
// less 64 KiB for what the panes add) is refused when it is read, and the writer never writes
// more than a ticket file may hold. '>' is one byte as read and four ("&gt;") as written.
TEST(TicketXML, ATicketThatLoadsSavesToAFileThatLoads) {
  // 16 MiB is 16777216 bytes. Less 65536, that leaves the 16711680 named in the refusal.
  constexpr size_t kFileMax = 16u << 20;
  // The two sizes lie on either side of the limit: 4170000 brackets become 16680000 bytes, leaving
  // 31680 for the rest of the XML, while 4180000 become 16720000, already 8320 too many.
  const struct {
    size_t brackets;
    bool loads;
  } cases[] = {{4170000, true}, {4180000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.brackets);
    std::string bytes = ticketWithItem("Name", "<string>" + std::string(c.brackets, '>') + "</string>");
    // Both inputs are far smaller than a ticket file may be, so a refusal can come only from the
    // size the ticket would have when saved.
    ASSERT_LT(bytes.size(), kFileMax);
    CFRef<PMTicketRef> ticket;
    std::string reason;
    if (!c.loads) {
      EXPECT_EQ(readTicket(bytes, ticket, reason), kPMInvalidTicket);
      EXPECT_NE(reason.find("saved as XML it would take more than 16711680 bytes"), std::string::npos) << reason;
      continue;
    }
    ASSERT_EQ(readTicket(bytes, ticket, reason), kPMNoError) << reason;
    CFRef<CFDataRef> xml;
    ASSERT_EQ(PMTicketCreateXMLData(ticket.get(), xml.out()), kPMNoError);
    EXPECT_LE(static_cast<size_t>(CFDataGetLength(xml.get())), kFileMax - (64u << 10));
    CFRef<PMTicketRef> back;
    EXPECT_EQ(PMTicketCreateFromXMLData(kCFAllocatorDefault, xml.get(), back.out()), kPMNoError);
  }

  // Made in memory past the limit: nothing is written.
  CFRef<PMTicketRef> ticket;
  ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()), kPMNoError);
  CFMutableDictionaryRef ppd = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(ticket.get(), 0, 0, &ppd), kPMNoError);
  // A quarter of the file size, 4194304 brackets, escapes to exactly 16777216 bytes, so the
  // surrounding XML takes it past any allowed size.
  std::string brackets(kFileMax / 4, '>');
  CFRef<CFStringRef> choice(CFStringCreateWithCString(nullptr, brackets.c_str(), kCFStringEncodingUTF8));
  CFDictionarySetValue(ppd, CFSTR("Long"), choice.get());
  CFDataRef xml = reinterpret_cast<CFDataRef>(0x1);
  // The oversized string went in through the PPD dictionary without a check, so the writer has to
  // notice it, and it answers with a different status than the reader does.
  EXPECT_EQ(PMTicketCreateXMLData(ticket.get(), &xml), kPMBufferTooSmall);
  EXPECT_EQ(xml, nullptr);
}

TEST(TicketXML, IntegerBeyond32BitsIsNotCut) {
  // The first two rows are the ends of the 32-bit range, and the next two lie one step beyond
  // them.
  const struct {
    const char* text;
    OSStatus status;
    SInt32 value;
  } cases[] = {
      {"2147483647", kPMNoError, INT32_MAX},
      {"-2147483648", kPMNoError, INT32_MIN},
      {"2147483648", kPMInvalidValue, 5},
      {"-2147483649", kPMInvalidValue, 5},
      {"4294967297", kPMInvalidValue, 5},  // would read as 1 if cut to 32 bits
      {"-9223372036854775808", kPMInvalidValue, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CFRef<PMTicketRef> ticket;
    std::string reason;
    // Each number fits in 64 bits, so the ticket itself loads. Only asking for the item as an
    // SInt32 can fail.
    ASSERT_EQ(readTicket(ticketWithItem("Big", "<integer>"s + c.text + "</integer>"), ticket, reason), kPMNoError) << reason;
    // A failed call must leave the output alone. 5 is not what any of the refused numbers would
    // give if cut to 32 bits, so a cut value would show.
    SInt32 value = 5;
    EXPECT_EQ(PMTicketGetSInt32(ticket.get(), 0, 0, CFSTR("Big"), &value), c.status);
    EXPECT_EQ(value, c.value);
  }
}

TEST(TicketXML, ValueThatNoPropertyListHoldsFailsToWrite) {
  CFRef<PMTicketRef> ticket;
  ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()), kPMNoError);
  CFRef<PMPrintSession> session;
  ASSERT_EQ(PMCreateSession(session.out()), kPMNoError);
  CFMutableDictionaryRef ppd = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(ticket.get(), 0, 0, &ppd), kPMNoError);
  // A print session is a CF object but not a property list type. The dictionary takes it, and the
  // failure comes only when the ticket is written.
  CFDictionarySetValue(ppd, CFSTR("Odd"), session.get());
  CFDataRef xml = reinterpret_cast<CFDataRef>(0x1);
  EXPECT_EQ(PMTicketCreateXMLData(ticket.get(), &xml), kPMInvalidValue);
  EXPECT_EQ(xml, nullptr);
}

}  // namespace
