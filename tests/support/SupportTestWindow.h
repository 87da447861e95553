// A hidden document window for the support library's control tests, with helpers to make
// controls in it and read their texts.
#pragma once

#include <CoreFoundation/CFRef.h>
#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <string>

namespace supporttest {

// SetUp gives each test its own window, pane, staticText and button put controls into it, and
// TearDown disposes of it, so the refs they return must not be used after the test. The text and
// title readers pass a control's string through utf8, which answers marker strings such as
// "<null>" on failure, so a comparison fails with a readable value.
inline std::string utf8(CFStringRef s) {
  if (!s) return "<null>";
  char buffer[512] = {};
  // The buffer also holds the terminator, so a string of more than 511 UTF-8 bytes gives
  // "<unconvertible>".
  return CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<unconvertible>";
}

inline CFRef<CFBundleRef> testBundle(const char* name) {
  std::string path = std::string(SUPPORT_TEST_DATA) + "/" + name;
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.c_str()),
                                                              static_cast<CFIndex>(path.size()), true));
  return CFRef<CFBundleRef>(CFBundleCreate(nullptr, url.get()));
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Rect runs top, left, bottom, right: 400 high and 600 wide.
    Rect bounds{50, 50, 450, 650};
    ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window));
  }
  void TearDown() override { DisposeWindow(window); }

  ControlRef pane(Rect r, ControlID id = {0, 0}) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateUserPaneControl(window, &r, 0, &c));
    // The default ID has a zero signature, so the pane's ID is then left unset.
    if (id.signature) SetControlID(c, &id);
    return c;
  }
  ControlRef staticText(Rect r = Rect{10, 10, 30, 200}) {
    ControlRef c = nullptr;
    EXPECT_EQ(noErr, CreateStaticTextControl(window, &r, CFSTR("before"), nullptr, &c));
    return c;
  }
  ControlRef button(const char* title, Rect r = Rect{10, 10, 30, 90}) {
    ControlRef c = nullptr;
    CFRef<CFStringRef> t(CFStringCreateWithCString(nullptr, title, kCFStringEncodingUTF8));
    EXPECT_EQ(noErr, CreatePushButtonControl(window, &r, t.get(), &c));
    return c;
  }
  static std::string text(ControlRef c) {
    CFStringRef s = nullptr;
    if (GetControlData(c, kControlEntireControl, kControlStaticTextCFStringTag, sizeof s, &s, nullptr) != noErr)
      return "<none>";
    // The control hands out a string the caller must release; owned does so after utf8 has copied
    // the bytes.
    CFRef<CFStringRef> owned(s);
    return utf8(s);
  }
  static std::string title(ControlRef c) {
    CFStringRef s = nullptr;
    if (CopyControlTitleAsCFString(c, &s) != noErr) return "<none>";
    CFRef<CFStringRef> owned(s);
    return utf8(s);
  }

  WindowRef window = nullptr;
};

}  // namespace supporttest
