// Pictures of windows: a picture of a window that shows what its last picture showed shares that
// picture's pixels and encoding; any change that shows gives a copy of its own.
#include "WindowPicture.h"
#include "testsupport/Text.h"
#include "toolbox/DrawingTestSupport.h"

#include <Toolbox/Controls.h>
#include <Toolbox/MacWindows.h>
#include <Toolbox/UserInput.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

using drawtest::ReadBytes;
using drawtest::TempFolder;
using testsupport::S;

namespace {

struct Picture {
  TBWindowPictureRef ref = nullptr;
  explicit Picture(WindowRef window) { EXPECT_EQ(TBCopyWindowPicture(window, &ref), noErr); }
  ~Picture() { TBReleaseWindowPicture(ref); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  const toolbox::PictureContent* content() const { return ref ? ref->content.get() : nullptr; }
};

}  // namespace

TEST(WindowPicture, AWindowThatShowsTheSameSharesItsLastPicturesCopyAndEncoding) {
  TempFolder folder;
  Rect content{100, 100, 180, 260};
  WindowRef window = nullptr;
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &content, &window), noErr);
  Rect r{10, 10, 30, 140};
  ControlRef check = nullptr;
  ASSERT_EQ(CreateCheckBoxControl(window, &r, S("Accounting").get(), 0, false, &check), noErr);

  Picture first(window), again(window);
  ASSERT_NE(first.content(), nullptr);
  EXPECT_EQ(first.content(), again.content());

  // Written at once on two threads: one encoding, the same bytes in both files.
  const std::string a = folder.file("a.png"), b = folder.file("b.png");
  OSStatus writtenOnThread = paramErr;
  std::thread writer([&] { writtenOnThread = TBWritePicturePNG(again.ref, b.c_str(), 0); });
  EXPECT_EQ(TBWritePicturePNG(first.ref, a.c_str(), 0), noErr);
  writer.join();
  EXPECT_EQ(writtenOnThread, noErr);
  EXPECT_EQ(ReadBytes(a), ReadBytes(b));
  const std::string *encodedFirst = nullptr, *encodedAgain = nullptr;
  std::string error;
  ASSERT_EQ(first.ref->content->Encoded(encodedFirst, error), 0);
  ASSERT_EQ(again.ref->content->Encoded(encodedAgain, error), 0);
  EXPECT_EQ(encodedFirst, encodedAgain);

  // A change that shows: a copy of its own, and other bytes.
  SetControl32BitValue(check, 1);
  Picture changed(window);
  EXPECT_NE(changed.content(), first.content());
  const std::string c = folder.file("c.png");
  EXPECT_EQ(TBWritePicturePNG(changed.ref, c.c_str(), 0), noErr);
  EXPECT_NE(ReadBytes(c), ReadBytes(a));

  // Back as it was: compared with the last picture only, so a new copy, with the first's bytes.
  SetControl32BitValue(check, 0);
  Picture back(window);
  EXPECT_NE(back.content(), changed.content());
  EXPECT_NE(back.content(), first.content());

  // Of another size, even showing the same controls: a copy of its own.
  Rect larger{100, 100, 200, 280};
  ASSERT_EQ(SetWindowBounds(window, kWindowContentRgn, &larger), noErr);
  Picture resized(window);
  EXPECT_NE(resized.content(), back.content());

  // A picture outlives its window.
  DisposeWindow(window);
  const std::string d = folder.file("d.png");
  EXPECT_EQ(TBWritePicturePNG(back.ref, d.c_str(), 0), noErr);
  EXPECT_EQ(ReadBytes(d), ReadBytes(a));
}
