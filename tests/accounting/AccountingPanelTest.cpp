// The pane built by Open: its centring, what the first and later Opens do, the default codes in
// the fields, the help bundle from the Print button, and the images' draw handler.
#include "AccountingTestSupport.h"

#include <Support/SettingMaps.h>

#include "testsupport/TempFolder.h"

#include <fstream>
#include <iterator>

namespace {

using acctest::PaneFixture;

// Each origin is the embedder's origin plus half its size less half the pane's. Rect lists top,
// left, bottom, right, so the first case is 600 wide and 400 high with a pane of 300 by 200: left
// is 20 + 300 - 150 = 170 and top is 10 + 200 - 100 = 110. The pane's own origin plays no part, as
// the third case shows with its pane starting at 5, 5.
TEST(PaneCentring, MovesThePaneToTheEmbeddersMiddle) {
  const struct {
    Rect embedder, pane;
    SInt16 left, top;
  } cases[] = {
      {{10, 20, 410, 620}, {0, 0, 200, 300}, 170, 110},
      {{0, 0, 363, 420}, {0, 0, 363, 420}, 0, 0},
      {{0, 0, 101, 101}, {5, 5, 10, 10}, 48, 48},      // odd sizes: each half truncates
      {{0, 0, 100, 100}, {0, 0, 300, 200}, -50, -100},  // a pane larger than its embedder
  };
  for (const auto& c : cases) {
    Rect r = CenteredPaneBounds(c.embedder, c.pane);
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.right - r.left, c.pane.right - c.pane.left) << "the size is kept";
    EXPECT_EQ(r.bottom - r.top, c.pane.bottom - c.pane.top);
  }
}

class PanelTest : public PaneFixture {};

TEST_F(PanelTest, FirstOpenBuildsThePaneCentredInTheParent) {
  open();
  ASSERT_NE(ctx->panelControl, nullptr);
  ControlRef parent = nullptr;
  ASSERT_EQ(GetSuperControl(ctx->panelControl, &parent), noErr);
  EXPECT_EQ(parent, pane);
  Rect e = boundsOf(pane);
  Rect p = boundsOf(ctx->panelControl);
  // The two halves are truncated separately, as in CenteredPaneBounds. Halving the difference
  // instead could be one off: for widths 100 and 5 this gives 50 - 2 = 48, the other way 95 / 2 =
  // 47.
  EXPECT_EQ(p.left, e.left + ((e.right - e.left) / 2 - (p.right - p.left) / 2));
  EXPECT_EQ(p.top, e.top + ((e.bottom - e.top) / 2 - (p.bottom - p.top) / 2));
  EXPECT_TRUE(IsControlVisible(ctx->panelControl));
  // Every control the record keeps was found.
  for (ControlRef c : {ctx->accountingPopup, ctx->accountingIcon, ctx->noAccountingMessage, ctx->promptEveryJobButton,
                       ctx->maskUserIDCheckBox, ctx->maskAccountIDCheckBox, ctx->useDefaultCodesButton,
                       ctx->defaultUserIDLabel, ctx->defaultUserIDField, ctx->defaultAccountIDLabel,
                       ctx->defaultAccountIDField, ctx->accountTypeLabel, ctx->accountTypePopup,
                       ctx->auxiliaryInterfaceCheckBox})
    EXPECT_NE(c, nullptr);
  EXPECT_NE(ctx->imageManager, nullptr);
  // The popups carry the maps' values.
  EXPECT_TRUE(SetPopupButtonToTicketValue(ctx->accountingPopup, 3));
  EXPECT_TRUE(SetPopupButtonToTicketValue(ctx->accountTypePopup, 2));
  CFStringRef title = nullptr;
  CopyControlTitleAsCFString(ctx->promptEveryJobButton, &title);
  ASSERT_NE(title, nullptr);
  EXPECT_FALSE(CFEqual(title, CFSTR("STRING NOT FOUND")));
  // The title is a copy that the caller owns.
  CFRelease(title);
}

TEST_F(PanelTest, ALaterOpenRearmsTheCommandHandlerAndKeepsThePane) {
  open();
  ControlRef built = ctx->panelControl;
  Rect before = boundsOf(built);
  CFBundleRef helpBundle = bundle.get();
  // The property is set only after the first Open, so the helpBundle seen below can only come from
  // the second one. It holds the bare pointer; the fixture's bundle keeps the object alive.
  ASSERT_EQ(SetControlProperty(printButton, PDE_FOUR_CHAR('S', 'P', 'D', 'E'), PDE_FOUR_CHAR('M', 'B', 'N', 'D'),
                               sizeof helpBundle, &helpBundle),
            noErr);
  // Close takes away the command handler but leaves the pane embedded, which is why the next Open
  // must not build another.
  EXPECT_EQ(Close(ctx), noErr);
  EXPECT_EQ(ctx->commandHandlerRef, nullptr);
  EXPECT_EQ(Open(ctx), noErr);
  EXPECT_NE(ctx->commandHandlerRef, nullptr);
  EXPECT_EQ(ctx->helpBundle, bundle.get()) << "the help bundle is read again at every Open";
  EXPECT_EQ(ctx->panelControl, built);
  Rect after = boundsOf(built);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  // A second pane from the same nib would carry the same ID, so the lookup and the child count
  // together show that the first pane is still the only one.
  ControlID id = acctest::PaneID(50);
  ControlRef first = nullptr;
  GetControlByID(window, &id, &first);
  EXPECT_EQ(first, built);
  UInt16 children = 0;
  CountSubControls(pane, &children);
  EXPECT_EQ(children, 1) << "a second pane was embedded";
}

TEST_F(PanelTest, OpenWithoutTheBundlesNibFailsAndTriesAgain) {
  start();
  CFBundleRef own = ctx->pluginBundle;
  // Without a bundle the pane cannot be built. The handler is nevertheless installed by then, so a
  // failed Open still needs its Close, and a further Open without one in between must work.
  ctx->pluginBundle = nullptr;
  EXPECT_NE(Open(ctx), noErr);
  EXPECT_FALSE(ctx->panelBuilt);
  EXPECT_NE(ctx->commandHandlerRef, nullptr) << "the command handler stays until Close";
  ctx->pluginBundle = own;
  EXPECT_EQ(Open(ctx), noErr);
  EXPECT_TRUE(ctx->panelBuilt);
}

// The code fields show the default codes from the ticket only when default codes are in use.
TEST_F(PanelTest, TheFieldsShowTheDefaultCodesOnlyWithoutPrompting) {
  // The codes are put into the fields when the pane is built, so each value needs a fresh ticket,
  // record and window; the fixture is therefore taken down and set up again inside the loop.
  for (SInt32 prompt : {0, 1}) {
    SCOPED_TRACE(prompt);
    setInteger(kAccountingKeyOn, 3);
    setInteger(kAccountingKeyPrm, prompt);
    setText(kAccountingKeyUID, "U-7");
    setText(kAccountingKeyAID, "A-8");
    open();
    EXPECT_EQ(fieldText(control(122)), prompt ? "" : "U-7");
    EXPECT_EQ(fieldText(control(126)), prompt ? "" : "A-8");
    // The two code fields carry the key filter.
    ControlKeyFilterUPP filter = nullptr;
    Size got = 0;
    GetControlData(control(122), kControlEntireControl, kControlEditTextKeyFilterTag, sizeof filter, &filter, &got);
    EXPECT_NE(filter, nullptr);
    // Terminate comes before the window goes, while the controls its handlers sit on still exist.
    // Both pointers are then cleared so that TearDown finds nothing already freed. The last SetUp
    // leaves a fresh fixture for the framework's own TearDown.
    Terminate(ctx, noErr);
    ctx = nullptr;
    DisposeWindow(window);
    window = nullptr;
    TearDown();
    SetUp();
  }
}

// A file that cannot be opened gives an empty string, not an error, so a caller has to rule out
// empty results before comparing two of them.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The window drawn with only the record's mode changed: the state image is all that can differ.
TEST_F(PanelTest, TheStateImageIsOffOnlyForModeOne) {
  open();
  testsupport::TempFolder folder;
  auto render = [&](SInt32 mode) {
    // setControls is not called, so no control is shown, hidden or moved between two pictures.
    ctx->accountingMode = mode;
    std::string path = folder.file("mode" + std::to_string(mode) + ".png");
    EXPECT_EQ(TBWriteWindowPNG(window, path.c_str()), noErr);
    return fileBytes(path);
  };
  const std::string off = render(1);
  const std::string on = render(3);
  // Two empty results would compare equal and prove nothing.
  ASSERT_FALSE(off.empty());
  EXPECT_NE(off, on);
  EXPECT_EQ(render(2), on);
  EXPECT_EQ(render(9), on);
  // Going back to mode 1 must give the same bytes again, which shows that the earlier difference
  // came from the mode and not from the order of drawing.
  EXPECT_EQ(render(1), off);
}

// The draw handler: the "off" picture only for mode 1; other controls are not its business.
TEST_F(PanelTest, DrawHandlerDrawsTheStateImageAndTheErrorIcon) {
  open();
  // Calls the handler directly instead of sending the event, so the status is the handler's own
  // answer and no other handler can change it.
  auto draw = [&](ControlRef c) {
    EventRef event = nullptr;
    CreateEvent(nullptr, kEventClassControl, kEventControlDraw, 0, kEventAttributeNone, &event);
    SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof c, &c);
    OSStatus status = AccountingDrawEventHandler(nullptr, event, ctx);
    ReleaseEvent(event);
    return status;
  };
  // The comma operator sets the mode before draw runs within the same expression.
  for (SInt32 mode : {1, 2, 3, 9}) EXPECT_EQ((ctx->accountingMode = mode, draw(ctx->accountingIcon)), noErr) << mode;
  EXPECT_EQ(draw(ctx->accountingPopup), eventNotHandledErr);
  EXPECT_EQ(draw(nullptr), eventNotHandledErr);
  // The popup was turned down just above, so noErr for it now can only come from its match with
  // errorIcon.
  ctx->errorIcon = ctx->accountingPopup;  // the prompt's Alert window sets this
  EXPECT_EQ(draw(ctx->errorIcon), noErr);
  // Cleared so that the popup is not taken for the error icon in any later draw.
  ctx->errorIcon = nullptr;
  // The icon is a control the handler does draw, so only the event's kind can make it decline this
  // hit.
  EventRef hit = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, kEventAttributeNone, &hit);
  ControlRef icon = ctx->accountingIcon;
  SetEventParameter(hit, kEventParamDirectObject, typeControlRef, sizeof icon, &icon);
  EXPECT_EQ(AccountingDrawEventHandler(nullptr, hit, ctx), eventNotHandledErr);
  ReleaseEvent(hit);
}

}  // namespace
