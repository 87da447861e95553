// Sync between the print-settings ticket and the record and pane: the defaults of absent keys,
// where the codes written come from, the 79-byte cut on character boundaries, values no popup
// item carries, the directions that do nothing, and the setting maps.
#include "AccountingTestSupport.h"

#include <Accounting/AccountingMaps.h>
#include <Support/SettingMaps.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

using acctest::PaneFixture;

class SyncTest : public PaneFixture {
 protected:
  // A new, empty print-settings ticket in the session, for a case that locks one of its items
  // (a locked item cannot be removed).
  void freshTicket() {
    ASSERT_EQ(PMTicketCreate(kCFAllocatorDefault, kPMPrintSettingsTicketType, ticket.out()), kPMNoError);
    ASSERT_EQ(PMSessionSetPrintSettingsTicket(session.get(), ticket.get()), kPMNoError);
  }
};

TEST_F(SyncTest, ATicketWithoutKeysGivesTheDefaultsAndReadsNoCodes) {
  start();
  std::strcpy(ctx->defaultUserID, "kept");
  ASSERT_EQ(Sync(ctx, session.get(), kSyncDirectionSetUserSettings), noErr);
  const struct {
    const char* name;
    SInt32 value, expected;
  } fields[] = {{"accountingMode", ctx->accountingMode, 1},   {"promptForEveryJob", ctx->promptForEveryJob, 1},
                {"maskUserID", ctx->maskUserID, 1},           {"maskAccountID", ctx->maskAccountID, 1},
                {"accountType", ctx->accountType, 1},         {"enterAtDevice", ctx->enterAtDevice, 0},
                {"auxiliaryInterface", ctx->auxiliaryInterface, 0}};
  for (const auto& f : fields) EXPECT_EQ(f.value, f.expected) << f.name;
  EXPECT_STREQ(ctx->defaultUserID, "kept") << "prompting is on: the default codes are not read";
}

TEST_F(SyncTest, EveryKeyIsReadIntoTheRecord) {
  setInteger(kAccountingKeyOn, 3);
  setInteger(kAccountingKeyPrm, 0);
  setInteger(kAccountingKeyCU, 0);
  setInteger(kAccountingKeyCA, 1);
  setInteger(kAccountingKeyAT, 3);
  setInteger(kAccountingKeyEAD, 1);
  setInteger(kAccountingKeyFDI, 1);
  setText(kAccountingKeyUID, "u-1");
  setText(kAccountingKeyAID, "a-2");
  start();
  EXPECT_EQ(ctx->accountingMode, 3);
  EXPECT_EQ(ctx->promptForEveryJob, 0);
  EXPECT_EQ(ctx->maskUserID, 0);
  EXPECT_EQ(ctx->maskAccountID, 1);
  EXPECT_EQ(ctx->accountType, 3);
  EXPECT_EQ(ctx->enterAtDevice, 1);
  EXPECT_EQ(ctx->auxiliaryInterface, 1);
  EXPECT_STREQ(ctx->defaultUserID, "u-1");
  EXPECT_STREQ(ctx->defaultAccountID, "a-2");
}

// Which codes direction 0 writes: the job's (prompting, or an auxiliary device without Enter at
// Device) or the defaults.
TEST_F(SyncTest, DirectionZeroTakesTheCodesFromTheJobOrTheDefaults) {
  const struct {
    SInt32 prompt, aux, enterAtDevice;
    bool jobCodes;
  } cases[] = {{1, 0, 0, true}, {1, 1, 1, true}, {0, 1, 0, true}, {0, 1, 1, false}, {0, 0, 0, false}, {0, 0, 1, false}};
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.prompt << c.aux << c.enterAtDevice);
    ctx->promptForEveryJob = c.prompt;
    ctx->auxiliaryInterface = c.aux;
    ctx->enterAtDevice = c.enterAtDevice;
    std::strcpy(ctx->jobUserID, "jobU");
    std::strcpy(ctx->jobAccountID, "jobA");
    std::strcpy(ctx->defaultUserID, "defU");
    std::strcpy(ctx->defaultAccountID, "defA");
    ASSERT_EQ(Sync(ctx, session.get(), kSyncDirectionSetTicket), noErr);
    EXPECT_EQ(text(kAccountingKeyUID), c.jobCodes ? "jobU" : "defU");
    EXPECT_EQ(text(kAccountingKeyAID), c.jobCodes ? "jobA" : "defA");
    EXPECT_EQ(integer(kAccountingKeyPrm), c.prompt);
    EXPECT_EQ(integer(kAccountingKeyFDI), c.aux);
    EXPECT_EQ(integer(kAccountingKeyEAD), c.enterAtDevice);
  }
}

TEST_F(SyncTest, WritesUnderTheClientUnlocked) {
  start();
  ASSERT_EQ(Sync(ctx, session.get(), kSyncDirectionSetTicket), noErr);
  for (const char* key : {kAccountingKeyOn, kAccountingKeyPrm, kAccountingKeyCU, kAccountingKeyCA, kAccountingKeyAT,
                          kAccountingKeyUID, kAccountingKeyAID, kAccountingKeyEAD, kAccountingKeyFDI}) {
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    CFStringRef client = nullptr;
    ASSERT_EQ(PMTicketGetClient(ticket.get(), k.get(), &client), noErr) << key;
    EXPECT_TRUE(CFEqual(client, CFSTR("com.pmvendor.printingmanager"))) << key;
    Boolean locked = true;
    ASSERT_EQ(PMTicketGetLockedState(ticket.get(), kPMTopLevel, kPMTopLevel, k.get(), &locked), noErr);
    EXPECT_FALSE(locked) << key;
  }
}

// Text typed into the pane's fields is written even before anything copied it into the record,
// cut to 79 bytes, never inside a character.
TEST_F(SyncTest, TypedDefaultCodesAreWrittenCutOnACharacterBoundary) {
  open();
  ctx->promptForEveryJob = 0;
  const std::string ascii(100, 'x');
  std::string accented;  // 2-byte characters: 79 bytes would end inside the 40th
  for (int i = 0; i < 50; ++i) accented += "\xC3\xA9";
  std::string mixed = "a";  // then 3-byte characters: the cut falls one byte into a character
  for (int i = 0; i < 30; ++i) mixed += "\xE2\x82\xAC";
  const struct {
    std::string typed;
    size_t expectedBytes;
  } cases[] = {{ascii, 79}, {accented, 78}, {mixed, 79}, {"short", 5}};
  for (const auto& c : cases) {
    setFieldText(control(122), c.typed);
    setFieldText(control(126), c.typed);
    ASSERT_EQ(Sync(ctx, session.get(), kSyncDirectionSetTicket), noErr);
    const std::string written = text(kAccountingKeyUID);
    EXPECT_EQ(written.size(), c.expectedBytes);
    EXPECT_EQ(written, c.typed.substr(0, c.expectedBytes));
    EXPECT_EQ(text(kAccountingKeyAID), written);
    EXPECT_EQ(std::string(ctx->defaultUserID), written) << "the record takes the typed text too";
  }
}

TEST_F(SyncTest, ALongCodeInTheTicketIsCutNotLost) {
  std::string accented;
  for (int i = 0; i < 45; ++i) accented += "\xC3\xA9";
  setInteger(kAccountingKeyPrm, 0);
  setText(kAccountingKeyUID, accented.c_str());
  start();
  EXPECT_EQ(std::string(ctx->defaultUserID), accented.substr(0, 78));
}

TEST_F(SyncTest, AModeNoItemCarriesKeepsThePopupsItem) {
  open();
  ControlRef popup = control(101);
  ASSERT_NE(popup, nullptr);
  const SInt32 itemBefore = GetControl32BitValue(popup);
  setInteger(kAccountingKeyOn, 2);
  ASSERT_EQ(Sync(ctx, session.get(), kSyncDirectionSetUserSettings), noErr);
  EXPECT_EQ(ctx->accountingMode, 2);
  EXPECT_EQ(GetControl32BitValue(popup), itemBefore);
  // The Tallimar pane shows the account type row.
  EXPECT_TRUE(IsControlVisible(control(124)));
}

// The accounting systems the pane knows keep their value; any other reads as no accounting, so
// the pane shows only the no-accounting text and Print goes on, as for a mistyped value.
TEST_F(SyncTest, AnUnknownAccountingSystemReadsAsNone) {
  open();
  const struct {
    SInt32 stored;
    SInt32 expected;
  } cases[] = {{3, 3}, {5, 1}, {2, 2}, {0, 1}, {9, 9}, {-1, 1}, {4, 1}, {10, 1}, {1, 1}, {INT32_MIN, 1}, {INT32_MAX, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    setInteger(kAccountingKeyOn, c.stored);
    ASSERT_EQ(Sync(ctx, session.get(), kSyncDirectionSetUserSettings), noErr);
    EXPECT_EQ(ctx->accountingMode, c.expected);
    const bool on = c.expected != 1;
    EXPECT_EQ(IsControlVisible(ctx->noAccountingMessage), !on);
    for (ControlRef k : {ctx->promptEveryJobButton, ctx->useDefaultCodesButton, ctx->maskUserIDCheckBox,
                         ctx->maskAccountIDCheckBox, ctx->defaultUserIDField, ctx->auxiliaryInterfaceCheckBox})
      EXPECT_EQ(IsControlVisible(k), on && (c.expected == 2 || k != ctx->auxiliaryInterfaceCheckBox));
  }
}

TEST_F(SyncTest, DirectionOneUpdatesThePaneOnceItExists) {
  open();
  setInteger(kAccountingKeyOn, 3);
  setInteger(kAccountingKeyPrm, 0);
  setInteger(kAccountingKeyCU, 0);
  setInteger(kAccountingKeyFDI, 1);
  setText(kAccountingKeyUID, "from-ticket");
  ASSERT_EQ(Sync(ctx, session.get(), kSyncDirectionSetUserSettings), noErr);
  EXPECT_EQ(GetPopupButtonTicketValue(control(101)), 3);
  EXPECT_EQ(GetControl32BitValue(control(111)), 0);
  EXPECT_EQ(GetControl32BitValue(control(127)), 1);
  EXPECT_EQ(GetControl32BitValue(control(120)), 1);
  EXPECT_EQ(fieldText(control(122)), "from-ticket");
}

TEST_F(SyncTest, DirectionOneBeforeThePaneExistsChangesOnlyTheRecord) {
  setInteger(kAccountingKeyOn, 3);
  start();
  EXPECT_EQ(ctx->accountingMode, 3);
  EXPECT_EQ(ctx->accountingPopup, nullptr);
  EXPECT_EQ(ctx->panelBuilt, false);
  EXPECT_EQ(control(101), nullptr) << "no pane was built by a Sync";
}

TEST_F(SyncTest, OtherDirectionsChangeNothing) {
  start();
  setInteger(kAccountingKeyOn, 3);
  ctx->accountingMode = 9;
  for (PMPDESyncDirection direction : {2u, 7u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Sync(ctx, session.get(), direction), noErr);
    EXPECT_EQ(ctx->accountingMode, 9);
    EXPECT_EQ(integer(kAccountingKeyOn), 3);
  }
}

TEST_F(SyncTest, NullArgumentsAndAMissingTicket) {
  start();
  EXPECT_EQ(Sync(nullptr, session.get(), kSyncDirectionSetTicket), kPMInvalidPrintSession);
  EXPECT_EQ(Sync(ctx, nullptr, kSyncDirectionSetTicket), kPMInvalidPrintSession);
  CFRef<PMPrintSession> bare;
  ASSERT_EQ(PMCreateSession(bare.out()), kPMNoError);
  EXPECT_NE(Sync(ctx, bare.get(), kSyncDirectionSetTicket), noErr);
}

// A locked key refuses its write: the other keys are still written and the failure is reported.
TEST_F(SyncTest, EveryWriteIsAttemptedAndTheFirstFailureReported) {
  start();
  CFRef<CFStringRef> uid(CFStringCreateWithCString(nullptr, kAccountingKeyUID, kCFStringEncodingUTF8));
  ASSERT_EQ(PMTicketSetCString(ticket.get(), CFSTR("admin"), uid.get(), "locked", true), noErr);
  ctx->maskAccountID = 1;
  ctx->accountType = 2;
  EXPECT_EQ(Sync(ctx, session.get(), kSyncDirectionSetTicket), kPMItemIsLocked);
  EXPECT_EQ(integer(kAccountingKeyOn), 1);
  EXPECT_EQ(integer(kAccountingKeyCA), 1);
  EXPECT_EQ(integer(kAccountingKeyAT), 2);
  EXPECT_EQ(text(kAccountingKeyUID), "locked");
}

// When two counted writes fail, the caller hears of the first, whichever kinds of failure they
// are: a key another client locked (kPMItemIsLocked) and a code that is no valid UTF-8
// (kPMInvalidValue), in both orders.
TEST_F(SyncTest, OfTwoFailedWritesTheFirstIsReported) {
  const struct {
    const char* locked;     // the key another client locked
    const char* userID;     // the job's User ID as written
    OSStatus expected;
  } cases[] = {{kAccountingKeyOn, "\xFF", kPMItemIsLocked},
               {kAccountingKeyAID, "\xFF", kPMInvalidValue}};
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locked);
    freshTicket();
    CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, c.locked, kCFStringEncodingUTF8));
    ASSERT_EQ(PMTicketSetSInt32(ticket.get(), CFSTR("admin"), name.get(), 7, true), noErr);
    ctx->promptForEveryJob = 1;
    std::strcpy(ctx->jobUserID, c.userID);
    std::strcpy(ctx->jobAccountID, "a");
    EXPECT_EQ(Sync(ctx, session.get(), kSyncDirectionSetTicket), c.expected);
  }
}

// Which failed writes stop the Print: the accounting choice and the codes, whose old values
// would otherwise go out with the job. A flag another client locked keeps its value and the
// Print goes on; every other key is still written.
TEST_F(SyncTest, OnlyTheChoiceAndTheCodesFailTheWrite) {
  // Each key with what the record below writes into it, and whether a failed write of it stops
  // the Print.
  const struct {
    const char* key;
    SInt32 number;       // for an integer key
    const char* text;    // for a code: null for an integer key
    bool stops;
  } keys[] = {{kAccountingKeyOn, 3, nullptr, true},      {kAccountingKeyPrm, 1, nullptr, false},
              {kAccountingKeyCU, 0, nullptr, false},     {kAccountingKeyCA, 0, nullptr, false},
              {kAccountingKeyAT, 1, nullptr, false},     {kAccountingKeyUID, 0, "new-u", true},
              {kAccountingKeyAID, 0, "new-a", true},     {kAccountingKeyEAD, 0, nullptr, false},
              {kAccountingKeyFDI, 0, nullptr, false}};
  start();
  for (const auto& locked : keys) {
    SCOPED_TRACE(locked.key);
    freshTicket();
    CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, locked.key, kCFStringEncodingUTF8));
    if (locked.text)
      ASSERT_EQ(PMTicketSetCString(ticket.get(), CFSTR("admin"), name.get(), "old", true), noErr);
    else
      ASSERT_EQ(PMTicketSetSInt32(ticket.get(), CFSTR("admin"), name.get(), 7, true), noErr);
    ctx->accountingMode = 3;
    ctx->promptForEveryJob = 1;
    ctx->maskUserID = 0;
    ctx->maskAccountID = 0;
    ctx->accountType = 1;
    ctx->enterAtDevice = 0;
    ctx->auxiliaryInterface = 0;
    std::strcpy(ctx->jobUserID, "new-u");
    std::strcpy(ctx->jobAccountID, "new-a");
    EXPECT_EQ(Sync(ctx, session.get(), kSyncDirectionSetTicket), locked.stops ? static_cast<OSStatus>(kPMItemIsLocked) : static_cast<OSStatus>(noErr));
    for (const auto& k : keys) {
      SCOPED_TRACE(k.key);
      const bool isLocked = &k == &locked;
      if (k.text)
        EXPECT_EQ(text(k.key), isLocked ? "old" : k.text);
      else
        EXPECT_EQ(integer(k.key), isLocked ? 7 : k.number);
    }
  }
}

TEST(AccountingMaps, TablesGiveTheirKeysAndValues) {
  const struct {
    const SettingMap* map;
    std::vector<std::pair<const char*, SInt32>> entries;
  } maps[] = {
      {AccountingMap, {{"None", 1}, {"Accounting Enabled", 3}}},
      {AccountingTypeMap, {{"Default Group Account", 1}, {"General Account", 2}, {"Group Account", 3}}},
      {AccountingPromptMap,
       {{"Do Not Prompt", 1}, {"Always Prompt", 2}, {"Only Prompt For Color", 3}, {"Only Prompt For Fax", 4},
        {"Only Prompt For Color and Fax", 5}}},
      {AccountingNetworkPromptMap, {{"Do Not Prompt", 1}, {"Always Prompt", 2}}},
  };
  for (const auto& m : maps) {
    ASSERT_EQ(CountMaps(m.map), static_cast<SInt32>(m.entries.size()));
    for (size_t i = 0; i < m.entries.size(); ++i) {
      const SettingMap& e = m.map[i];
      CFRef<CFStringRef> key(CFStringCreateWithCString(nullptr, m.entries[i].first, kCFStringEncodingUTF8));
      EXPECT_TRUE(CFEqual(e.localizedKey, key.get())) << m.entries[i].first;
      EXPECT_EQ(e.ticketValue, m.entries[i].second);
      EXPECT_EQ(e.commandID, 0u);
      EXPECT_EQ(e.featureName, nullptr);
    }
    EXPECT_EQ(m.map[m.entries.size()].ticketValue, 0) << "the map ends with an all-zero entry";
  }
}

}  // namespace
