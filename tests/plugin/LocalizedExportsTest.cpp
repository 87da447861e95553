// The localized text setters as the maker's other PDEs call them through the assembled bundle
// (that they are exported at all is checked with the bundle's export list, BundleExports.h).
#include "BundleExports.h"

#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8(CFStringRef s) {
  char buffer[256] = {};
  return s && CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<none>";
}

CFRef<CFBundleRef> textsBundle() {
  const char* path = PLUGIN_TEST_LOCALIZED_BUNDLE;
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path),
                                                              static_cast<CFIndex>(std::strlen(path)), true));
  return CFRef<CFBundleRef>(CFBundleCreate(nullptr, url.get()));
}

}  // namespace

// A PDE built against the plain prototypes, with no header's counting macro, finds the setters
// with dlsym and passes the arguments that the text's specifiers ask for: each fills its
// specifier, objects and numbers alike, and a menu's item index is no format argument.
TEST(BundleExports, PlainTextSettersFormatTheirArgumentsThroughDlsym) {
  AccountingExecutable executable;
  ASSERT_TRUE(executable);
  CFRef<CFBundleRef> texts = textsBundle();
  ASSERT_TRUE(texts);
  using ControlSetter = void (*)(CFBundleRef, CFStringRef, ControlRef, ...);
  using WindowSetter = void (*)(CFBundleRef, CFStringRef, WindowRef, ...);
  using MenuSetter = void (*)(CFBundleRef, CFStringRef, MenuRef, UInt16, ...);
  auto staticText = executable.symbol<ControlSetter>("SetLocalizedStaticText");
  auto controlTitle = executable.symbol<ControlSetter>("SetLocalizedControlTitle");
  auto windowTitle = executable.symbol<WindowSetter>("SetLocalizedWindowTitle");
  auto menuTitle = executable.symbol<MenuSetter>("SetLocalizedMenuTitle");
  ASSERT_TRUE(staticText && controlTitle && windowTitle && menuTitle);

  Rect bounds{50, 50, 250, 450};
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window), noErr);
  Rect r{10, 10, 30, 200};
  ControlRef label = nullptr, button = nullptr;
  ASSERT_EQ(CreateStaticTextControl(window, &r, CFSTR("before"), nullptr, &label), noErr);
  ASSERT_EQ(CreatePushButtonControl(window, &r, CFSTR("before"), &button), noErr);
  MenuRef menu = nullptr;
  ASSERT_EQ(CreateNewMenu(1, 0, &menu), noErr);
  AppendMenuItemTextWithCFString(menu, CFSTR("one"), 0, 0, nullptr);
  AppendMenuItemTextWithCFString(menu, CFSTR("two"), 0, 0, nullptr);

  auto labelText = [&] {
    CFStringRef s = nullptr;
    if (GetControlData(label, kControlEntireControl, kControlStaticTextCFStringTag, sizeof s, &s, nullptr) != noErr)
      return std::string("<none>");
    CFRef<CFStringRef> owned(s);
    return utf8(s);
  };
  auto copied = [](OSStatus status, CFStringRef s) {
    CFRef<CFStringRef> owned(s);
    return status == noErr ? utf8(s) : std::string("<none>");
  };

  staticText(texts.get(), CFSTR("Named"), label, CFSTR("Ann"));
  EXPECT_EQ(labelText(), "Name: Ann");
  staticText(texts.get(), CFSTR("Reordered"), label, CFSTR("a"), CFSTR("b"));
  EXPECT_EQ(labelText(), "b before a");
  staticText(texts.get(), CFSTR("Percent"), label);
  EXPECT_EQ(labelText(), "100% done");

  controlTitle(texts.get(), CFSTR("Two"), button, CFSTR("x"), CFSTR("y"));
  CFStringRef s = nullptr;
  OSStatus status = CopyControlTitleAsCFString(button, &s);
  EXPECT_EQ(copied(status, s), "x and y");

  windowTitle(texts.get(), CFSTR("Number"), window, 3);
  s = nullptr;
  status = CopyWindowTitleAsCFString(window, &s);
  EXPECT_EQ(copied(status, s), "3 copies");

  menuTitle(texts.get(), CFSTR("Named"), menu, UInt16{2}, CFSTR("Bea"));
  s = nullptr;
  status = CopyMenuItemTextAsCFString(menu, 2, &s);
  EXPECT_EQ(copied(status, s), "Name: Bea");
  s = nullptr;
  status = CopyMenuItemTextAsCFString(menu, 1, &s);
  EXPECT_EQ(copied(status, s), "one");

  ReleaseMenu(menu);
  DisposeWindow(window);
}
