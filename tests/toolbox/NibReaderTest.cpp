// The nib reader: windows and controls as the file describes them, missing files and windows,
// and malformed files that must give a status, never a crash or a half-built window.
#include "ToolboxTestSupport.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace {

// Returns by value, so the pointer from c_str() lasts only to the end of the statement that calls
// this; the calls below use it within that statement.
std::string DataPath(const char* name) { return std::string(TOOLBOX_TEST_DATA) + "/" + name; }

// Gives each test a fresh reference to dialogs.nib and a window slot for the test to fill. The
// members are protected because TEST_F derives a class from this one for each test.
class NibTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs, with window still null.
  void SetUp() override { ASSERT_EQ(noErr, TBCreateNibReferenceFromFile(DataPath("dialogs.nib").c_str(), &nib)); }
  void TearDown() override {
    // The window goes before the nib it was made from. The pointer is null when the test created
    // no window, as in the missing window test.
    DisposeWindow(window);
    DisposeNibReference(nib);
  }
  // Looks a control up in the fixture's window by its four-character signature and number. The
  // signature must have at least four characters, because indexes 0 to 3 are read unchecked. A
  // failed lookup is reported but does not stop the test, so the result can be null.
  ControlRef Find(const char* signature, SInt32 number) {
    ControlID id{PDE_FOUR_CHAR(signature[0], signature[1], signature[2], signature[3]), number};
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, GetControlByID(window, &id, &c)) << signature << ":" << number;
    return c;
  }

  IBNibRef nib = nullptr;
  WindowRef window = nullptr;
};

TEST_F(NibTest, WindowHoldsTheControlsItDescribes) {
  // The object S returns lives until the end of the statement, which keeps the string it holds
  // valid for the call. The assertion is fatal because everything after it needs the window.
  ASSERT_EQ(noErr, CreateWindowFromNib(nib, S("Prompt").get(), &window));
  EXPECT_FALSE(IsWindowVisible(window));
  CFStringRef title = nullptr;
  CopyWindowTitleAsCFString(window, &title);
  EXPECT_EQ("Codes für den Auftrag", Str(title));
  // A Copy function hands its caller a reference, so the test has to release the title; the popup
  // item's text below follows the same rule.
  CFRelease(title);
  Rect bounds;
  GetWindowBounds(window, kWindowContentRgn, &bounds);
  EXPECT_EQ(100, bounds.top);
  EXPECT_EQ(560, bounds.right);
  WindowClass cls = 0;
  GetWindowClass(window, &cls);
  // The cast gives both sides the same type, so the comparison does not mix a plain enumerator
  // with WindowClass.
  EXPECT_EQ(static_cast<WindowClass>(kMovableModalWindowClass), cls);

  ControlRef label = Find("SRVa", 500);
  EXPECT_STREQ("statictext", TBControlKindName(label));
  EXPECT_EQ("User ID", FieldText(label));
  ControlFontStyleRec font{};
  // The last argument would receive the actual size of the data; null is passed because only the
  // record's contents are checked.
  GetControlData(label, 0, kControlFontStyleTag, sizeof font, &font, nullptr);
  EXPECT_EQ(11, font.size);
  EXPECT_EQ(1, font.style);
  EXPECT_EQ(teFlushRight, font.just);

  ControlRef field = Find("SRVa", 501);
  EXPECT_STREQ("edittext", TBControlKindName(field));
  EXPECT_EQ("abc", FieldText(field));
  Rect r;
  GetControlBounds(field, &r);
  // The order is top, left, bottom, right, so the field is 22 high (40 - 18) and 210 wide (340 -
  // 130). Comparing vectors makes a failure print all four numbers at once.
  EXPECT_EQ((std::vector<int>{18, 130, 40, 340}), (std::vector<int>{r.top, r.left, r.bottom, r.right}));

  ControlRef popup = Find("SRVa", 505);
  // Popup values and menu items count from 1: the value 2 is the second of three items, and item
  // 3, read below, is the last one.
  EXPECT_EQ(2, GetControl32BitValue(popup));
  EXPECT_EQ(3, GetControl32BitMaximum(popup));
  CFStringRef item = nullptr;
  CopyMenuItemTextAsCFString(GetControlPopupMenuHandle(popup), 3, &item);
  EXPECT_EQ("Project", Str(item));
  CFRelease(item);

  ControlRef box = Find("SRVa", 111);
  EXPECT_FALSE(IsControlEnabled(box));
  SInt32 slen = 0;
  ByteCount size = 0;
  // The property is asked for by creator and tag. The size passed in is the room in the buffer,
  // and size receives the number of bytes the property has.
  EXPECT_EQ(noErr, GetControlProperty(box, FourCC("SPDE"), FourCC("Slen"), sizeof slen, &size, &slen));
  EXPECT_EQ(32, slen);
  char note[8] = {};
  EXPECT_EQ(noErr, GetControlProperty(box, FourCC("SPDE"), FourCC("Note"), sizeof note, &size, note));
  // The string is built from the reported size and not up to the first NUL, so a property stored
  // with a trailing NUL, three bytes long, would fail here.
  EXPECT_EQ("hi", std::string(note, size));

  ControlRef ok = nullptr, cancel = nullptr;
  GetWindowDefaultButton(window, &ok);
  GetWindowCancelButton(window, &cancel);
  // Compares pointers: the window must name the very controls that a lookup by ID finds, not
  // others with equal contents.
  EXPECT_EQ(Find("SRVa", 1), ok);
  EXPECT_EQ(Find("SRVa", 2), cancel);
  UInt32 command = 0;
  GetControlCommandID(ok, &command);
  EXPECT_EQ(static_cast<UInt32>(kHICommandOK), command);
}

TEST_F(NibTest, SubviewsNestAndKeepWindowBounds) {
  // The nesting expected here is the pane 50 holding a group box, with the password field 122
  // inside the box and the radio button 110 beside it.
  ASSERT_EQ(noErr, CreateWindowFromNib(nib, S("Pane").get(), &window));
  ControlRef pane = Find("SRVa", 50);
  ControlRef field = Find("SRVa", 122);
  ControlRef radio = Find("SRVa", 110);
  EXPECT_STREQ("password", TBControlKindName(field));
  // The group box is reached through its child's superview rather than looked up by ID.
  ControlRef group = HIViewGetSuperview(field);
  EXPECT_STREQ("groupbox", TBControlKindName(group));
  EXPECT_EQ(pane, HIViewGetSuperview(group));
  Rect r;
  GetControlBounds(field, &r);
  // GetControlBounds answers in window coordinates even for a nested control. The field is at 40,
  // 30 in the window and the box at 20, 20, so the frame checked below starts at 40 - 20 = 20 down
  // and 30 - 20 = 10 across.
  EXPECT_EQ(40, r.top);
  EXPECT_EQ(30, r.left);
  HIRect frame;
  HIViewGetFrame(field, &frame);  // relative to the group box at 20, 20
  EXPECT_EQ(20, frame.origin.y);
  EXPECT_EQ(10, frame.origin.x);
  // Being hidden does not take a control out of the window: the radio button was found by its ID
  // and still has its place after the group box in the order of views.
  EXPECT_FALSE(IsControlVisible(radio));
  EXPECT_EQ(radio, HIViewGetNextView(group));
}

TEST_F(NibTest, MissingWindowAndMissingFileGiveTheirStatuses) {
  EXPECT_EQ(kIBCarbonRuntimeCantFindObject, CreateWindowFromNib(nib, S("Tallimar").get(), &window));
  // A failed call must leave the pointer null, since TearDown passes it to DisposeWindow.
  EXPECT_EQ(nullptr, window);
  IBNibRef other = nullptr;
  EXPECT_EQ(kIBCarbonRuntimeCantFindNibFile, TBCreateNibReferenceFromFile(DataPath("missing.nib").c_str(), &other));
  EXPECT_EQ(nullptr, other);
}

// Builds a small bundle on disk and opens the nib through it by name. It does not use the fixture,
// so it disposes of its own window and nib.
TEST(NibBundle, NibIsFoundInTheBundlesResources) {
  namespace fs = std::filesystem;
  // The process ID in the name keeps test processes that run at the same time out of each other's
  // directory.
  fs::path root = fs::temp_directory_path() / ("toolbox_nib_bundle_" + std::to_string(::getpid()));
  fs::create_directories(root / "Test.bundle/Contents/Resources");
  {
    // The stream has a scope of its own so that it is flushed and closed before the bundle is
    // opened and its Info.plist read.
    std::ofstream info(root / "Test.bundle/Contents/Info.plist");
    info << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
            "<key>CFBundleIdentifier</key><string>com.example.toolbox.nibtest</string></dict></plist>";
  }
  // The nib is copied under another name, so finding it shows that the name asked for picks the
  // file. By default copy_file throws if the target exists, so the directory must not already hold
  // one.
  fs::copy_file(DataPath("dialogs.nib"), root / "Test.bundle/Contents/Resources/Accounting.nib");
  std::string path = (root / "Test.bundle").string();
  // The length is in bytes, and the final true says that the path is a directory, as a bundle is.
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                              static_cast<CFIndex>(path.size()), true));
  CFRef<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  ASSERT_TRUE(bundle);
  IBNibRef nib = nullptr;
  // The name is given without the .nib extension.
  EXPECT_EQ(noErr, CreateNibReferenceWithCFBundle(bundle.get(), S("Accounting").get(), &nib));
  WindowRef window = nullptr;
  EXPECT_EQ(noErr, CreateWindowFromNib(nib, S("Pane").get(), &window));
  DisposeWindow(window);
  DisposeNibReference(nib);
  IBNibRef missing = nullptr;
  EXPECT_EQ(kIBCarbonRuntimeCantFindNibFile, CreateNibReferenceWithCFBundle(bundle.get(), S("Utilities").get(), &missing));
  // A null bundle is a bad parameter, reported apart from a nib that the bundle does not hold.
  EXPECT_EQ(paramErr, CreateNibReferenceWithCFBundle(nullptr, S("Accounting").get(), &missing));
  fs::remove_all(root);
}

// A window "W" around the given controls array.
std::string Wrap(const std::string& controls, const std::string& windowExtra = "") {
  // Both arguments are pasted in as raw XML, unescaped, so a caller can insert a flaw as it
  // stands. windowExtra must be whole key and value pairs, because it lands between two entries of
  // the window's dictionary.
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>windows</key><dict><key>W</key><dict>"
         "<key>bounds</key><array><integer>0</integer><integer>0</integer><integer>100</integer><integer>100</integer></array>" +
         windowExtra + "<key>controls</key><array>" + controls + "</array></dict></dict></dict></plist>";
}

// Makes one control with bounds 0, 0, 10, 10. The extra text goes in as raw key and value pairs
// after the bounds; with none, the control has no ID.
std::string Control(const std::string& kind, const std::string& extra = "") {
  return "<dict><key>kind</key><string>" + kind +
         "</string><key>bounds</key><array><integer>0</integer><integer>0</integer><integer>10</integer><integer>10</integer></array>" +
         extra + "</dict>";
}

TEST(NibMalformed, EveryFlawGivesAStatusAndNoReference) {
  std::string deep = Control("statictext");
  // Each turn wraps the text so far in one more pane, which leaves the static text 40 panes down.
  // Kind and bounds are right at each level, so the depth is the only flaw.
  for (int i = 0; i < 40; ++i) deep = Control("userpane", "<key>subviews</key><array>" + deep + "</array>");
  std::string deepPlist = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
  // The tags balance, so this is well-formed XML. A reader that recursed once per element without
  // a limit would go 5000 calls deep on it.
  for (int i = 0; i < 5000; ++i) deepPlist += "<array>";
  for (int i = 0; i < 5000; ++i) deepPlist += "</array>";
  deepPlist += "</plist>";
  struct Case {
    const char* what;
    // A std::string carries its own length, so the cases with NUL bytes built into them reach the
    // reader whole.
    std::string text;
  };
  // Most cases start from the builders' valid text and spoil one thing. The cut at 120 characters
  // falls inside the first <integer> tag of the window's bounds. The byte C3 begins a two-byte
  // UTF-8 character, which the parenthesis after it cannot complete. The UTF-16 text is given its
  // length of 16, without which it would end at its first NUL.
  const Case cases[] = {
      {"empty file", ""},
      {"not XML", "hello"},
      {"binary property list", "bplist00\x08\x00\x00"},
      {"truncated XML", Wrap(Control("checkbox")).substr(0, 120)},
      {"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
      {"no windows", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
      {"unknown kind", Wrap(Control("slider"))},
      {"kind is a number", Wrap("<dict><key>kind</key><integer>3</integer></dict>")},
      {"no bounds", Wrap("<dict><key>kind</key><string>checkbox</string></dict>")},
      {"bounds of three", Wrap("<dict><key>kind</key><string>checkbox</string><key>bounds</key><array><integer>0</integer><integer>0</integer><integer>1</integer></array></dict>")},
      {"bounds beyond 16 bits", Wrap("<dict><key>kind</key><string>checkbox</string><key>bounds</key><array><integer>0</integer><integer>0</integer><integer>1</integer><integer>40000</integer></array></dict>")},
      {"bounds upside down", Wrap("<dict><key>kind</key><string>checkbox</string><key>bounds</key><array><integer>9</integer><integer>0</integer><integer>1</integer><integer>4</integer></array></dict>")},
      {"misspelt key", Wrap(Control("checkbox", "<key>titel</key><string>x</string>"))},
      {"signature of three characters", Wrap(Control("checkbox", "<key>signature</key><string>SRV</string><key>id</key><integer>1</integer>"))},
      {"id without signature", Wrap(Control("checkbox", "<key>id</key><integer>1</integer>"))},
      {"text on a button", Wrap(Control("pushbutton", "<key>text</key><string>x</string>"))},
      {"items on a check box", Wrap(Control("checkbox", "<key>items</key><array><string>a</string></array>"))},
      {"subviews in a button", Wrap(Control("pushbutton", "<key>subviews</key><array/>"))},
      {"subviews nested too deeply", Wrap(deep)},
      {"property lists nested too deeply", deepPlist},
      {"NUL character in a title", Wrap(Control("checkbox", std::string("<key>title</key><string>a") + '\0' + "b</string>"))},
      {"invalid UTF-8 in a title", Wrap(Control("checkbox", "<key>title</key><string>\xC3(</string>"))},
      {"property without value", Wrap(Control("checkbox", "<key>properties</key><array><dict><key>creator</key><string>SPDE</string><key>tag</key><string>Slen</string></dict></array>"))},
      {"default button that is not there", Wrap(Control("pushbutton"), "<key>defaultButton</key><dict><key>signature</key><string>SRVa</string><key>id</key><integer>1</integer></dict>")},
      {"unknown window kind", Wrap("", "<key>kind</key><string>drawer</string>")},
      {"UTF-16 text", std::string("<\0?\0x\0m\0l\0 \0?\0>\0", 16) + Wrap(Control("checkbox"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a pointer that is not null, so the check below passes only if the call itself
    // clears it. The value 1 is never used as a reference.
    IBNibRef nib = reinterpret_cast<IBNibRef>(1);
    EXPECT_EQ(kIBCarbonRuntimeObjectNotOfRequestedType, TBCreateNibReferenceFromData(c.text.data(), c.text.size(), &nib));
    EXPECT_EQ(nullptr, nib);
  }
  // The builders themselves make a valid nib.
  std::string good = Wrap(Control("checkbox", "<key>signature</key><string>SRVa</string><key>id</key><integer>1</integer>"));
  IBNibRef nib = nullptr;
  // Without this check, a mistake in Wrap or Control could make the cases above fail for the wrong
  // reason and still pass.
  ASSERT_EQ(noErr, TBCreateNibReferenceFromData(good.data(), good.size(), &nib));
  DisposeNibReference(nib);
}

// Where NumberNib puts the number: a bounds coordinate (bottom), the control's id, or the
// integer value of a property, on lines 3, 4 and 5, so the line named in an error is known.
enum class Slot { kBottom, kId, kProperty };

// A checkbox SRVa:<id> with bounds 0,0,<bottom>,10 and a property SPDE/Numb; element is the
// number's whole element at the slot, the other two slots hold plain integers.
std::string NumberNib(Slot slot, const std::string& element) {
  // Gives the element under test to the one slot that matches and wraps the fallback in an integer
  // element for the others. The test below expects these same fallbacks: 10, 1 and 0.
  auto at = [&](Slot s, const char* fallback) { return s == slot ? element : "<integer>" + std::string(fallback) + "</integer>"; };
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>windows</key><dict><key>W</key><dict>\n"
         "<key>bounds</key><array><integer>0</integer><integer>0</integer><integer>100</integer><integer>100</integer></array>"
         "<key>controls</key><array><dict><key>kind</key><string>checkbox</string><key>signature</key><string>SRVa</string>\n"
         "<key>bounds</key><array><integer>0</integer><integer>0</integer>" + at(Slot::kBottom, "10") +
         "<integer>10</integer></array>\n"
         "<key>id</key>" + at(Slot::kId, "1") + "\n"
         "<key>properties</key><array><dict><key>creator</key><string>SPDE</string><key>tag</key><string>Numb</string>"
         "<key>value</key>" + at(Slot::kProperty, "0") + "</dict></array>\n"
         "</dict></array></dict></dict></dict></plist>";
}

// Integers in a nib are read exactly as written, or the nib is refused and the message names
// the place: the line for a number no 64-bit integer holds or text that is not a number, the
// window, control and key for a number outside what the key takes.
TEST(NibNumbers, ReadExactlyOrRefusedWithThePlace) {
  struct Case {
    const char* what;
    Slot slot;
    std::string element;
    std::optional<SInt64> value;  // the number read back; none when the nib is refused
    std::string message;          // part of the error line when refused
  };
  // The start of the messages for numbers that parse but do not suit their key. The index is 0
  // because NumberNib makes a single control.
  const std::string control = "nib data: window \"W\".controls[0] (checkbox)";
  // The values are chosen so that a careless conversion would show. Read as octal, 010 would give
  // 8. Cut to 16 bits, 32768 would become -32768. Cut to 32 bits, 4294967297 would become 1, a
  // perfectly good id, so only a refusal tells them apart. The character reference &#49; is the
  // digit 1, which makes 12 with the 2 after it.
  const Case cases[] = {
      {"leading zero stays decimal", Slot::kBottom, "<integer>010</integer>", 10, ""},
      {"character reference", Slot::kId, "<integer>&#49;2</integer>", 12, ""},
      {"white space and a plus sign", Slot::kId, "<integer> +7\n</integer>", 7, ""},
      {"hexadecimal", Slot::kProperty, "<integer>0x7fffffff</integer>", INT32_MAX, ""},
      {"smallest 32-bit property", Slot::kProperty, "<integer>-2147483648</integer>", INT32_MIN, ""},
      {"largest coordinate", Slot::kBottom, "<integer>32767</integer>", 32767, ""},
      {"trailing letters", Slot::kBottom, "<integer>5abc</integer>", std::nullopt,
       "<integer> on line 3: integer with trailing characters"},
      {"entity that is not a digit", Slot::kId, "<integer>&#65;</integer>", std::nullopt,
       "<integer> on line 4: not an integer"},
      {"2^63", Slot::kId, "<integer>9223372036854775808</integer>", std::nullopt,
       "<integer> on line 4: integer out of range"},
      {"2^64 - 1, which wraps to -1", Slot::kId, "<integer>18446744073709551615</integer>", std::nullopt,
       "<integer> on line 4: integer out of range"},
      {"-2^63 - 1", Slot::kProperty, "<integer>-9223372036854775809</integer>", std::nullopt,
       "<integer> on line 5: integer out of range"},
      {"coordinate beyond 16 bits", Slot::kBottom, "<integer>32768</integer>", std::nullopt,
       control + ".bounds: number 32768 outside -32768..32767"},
      {"-2^63 as an id", Slot::kId, "<integer>-9223372036854775808</integer>", std::nullopt,
       control + ".id: number -9223372036854775808 outside -2147483648..2147483647"},
      {"2^32 + 1 as an id", Slot::kId, "<integer>4294967297</integer>", std::nullopt,
       control + ".id: number 4294967297 outside -2147483648..2147483647"},
      {"property beyond 32 bits", Slot::kProperty, "<integer>2147483648</integer>", std::nullopt,
       control + ".properties[0].value: number 2147483648 outside -2147483648..2147483647"},
      {"real as a coordinate", Slot::kBottom, "<real>10</real>", std::nullopt, control + ".bounds: expected an integer"},
      {"date as an id", Slot::kId, "<date>2001-01-01T00:00:01Z</date>", std::nullopt, control + ".id: expected an integer"},
      {"real as a property", Slot::kProperty, "<real>1.5</real>", std::nullopt,
       control + ".properties[0].value: expected data, a string, an integer or a boolean"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = NumberNib(c.slot, c.element);
    IBNibRef nib = nullptr;
    // Only the call under test runs while the error output is captured. The status is kept and
    // checked after the capture ends, so that a failed check prints its message to the real
    // output. The next capture may not start before this one is fetched.
    testing::internal::CaptureStderr();
    OSStatus status = TBCreateNibReferenceFromData(text.data(), text.size(), &nib);
    std::string error = testing::internal::GetCapturedStderr();
    // A case without a value expects refusal: the status, a null reference and a message that
    // contains the expected part. There is no window to look at then, so the loop moves on.
    if (!c.value) {
      EXPECT_EQ(kIBCarbonRuntimeObjectNotOfRequestedType, status);
      EXPECT_EQ(nullptr, nib);
      EXPECT_NE(std::string::npos, error.find(c.message)) << error;
      continue;
    }
    // Fatal, unlike the checks above: a failure here ends the whole test, and the cases after this
    // one do not run.
    ASSERT_EQ(noErr, status) << error;
    WindowRef window = nullptr;
    ASSERT_EQ(noErr, CreateWindowFromNib(nib, S("W").get(), &window));
    // When the id is the number under test, finding the control by it is the check. Otherwise the
    // id is NumberNib's fallback of 1. The cast loses nothing, since the ids expected to be
    // accepted fit 32 bits.
    SInt32 id = c.slot == Slot::kId ? static_cast<SInt32>(*c.value) : 1;
    ControlID cid{FourCC("SRVa"), id};
    ControlRef box = nullptr;
    ASSERT_EQ(noErr, GetControlByID(window, &cid, &box));
    Rect r{};
    GetControlBounds(box, &r);
    // For the other slots this confirms that the bottom kept its fallback of 10, so the number
    // under test did not end up in the wrong place.
    EXPECT_EQ(c.slot == Slot::kBottom ? *c.value : 10, r.bottom);
    SInt32 property = 0;
    ByteCount size = 0;
    EXPECT_EQ(noErr, GetControlProperty(box, FourCC("SPDE"), FourCC("Numb"), sizeof property, &size, &property));
    // The variable starts at 0, which is also the fallback, so for the other slots it is the
    // status checked above that shows the property was there.
    EXPECT_EQ(c.slot == Slot::kProperty ? *c.value : 0, property);
    // Each accepted case makes its own window and nib, so both are disposed of before the next
    // case, again with the window first.
    DisposeWindow(window);
    DisposeNibReference(nib);
  }
}

}  // namespace
