// Wiping secrets: exactly the bytes asked for, a string's whole buffer (also what a shorter text
// left behind its end), and a replaced string's old buffer.
#include <PlatformBase/Wipe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The string's buffer up to its capacity: what the heap block (or the inline buffer) holds.
template <typename Char>
std::basic_string<Char> buffer(std::basic_string<Char>& text) {
  return std::basic_string<Char>(text.data(), text.capacity());
}

TEST(WipeBytes, ClearsTheRangeAndNothingAround) {
  char block[12];
  std::fill(std::begin(block), std::end(block), 'x');
  PlatformBase::WipeBytes(block + 2, 7);
  EXPECT_EQ(std::string(block, sizeof block), std::string("xx") + std::string(7, '\0') + "xxx");
  // Nothing to wipe is no fault.
  PlatformBase::WipeBytes(nullptr, 5);
  PlatformBase::WipeBytes(block, 0);
  EXPECT_EQ(block[0], 'x');
}

TEST(WipeString, ClearsTheWholeBufferAndKeepsIt) {
  struct Case {
    const char* what;
    std::string text;
    size_t keep;  // the text is cut to this many bytes before the wipe
  };
  const Case cases[] = {
      {"a short text in the string's own buffer", "U1001", 5},
      {"a long text in a block of its own", std::string(40, 'A'), 40},
      {"a text cut short leaves its old end in the buffer", std::string(40, 'A'), 3},
      {"an emptied text", std::string(40, 'A'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text;
    text.resize(c.keep);
    const char* data = text.data();
    const size_t capacity = text.capacity();
    PlatformBase::WipeString(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), data);
    EXPECT_EQ(text.capacity(), capacity);
    EXPECT_EQ(buffer(text), std::string(capacity, '\0'));
  }
  std::u16string units(30, u'k');
  units.resize(2);
  PlatformBase::WipeString(units);
  EXPECT_EQ(buffer(units), std::u16string(units.capacity(), u'\0'));
}

TEST(WipeAtExit, WipesHoweverTheScopeEnds) {
  std::string text(30, 'c');
  {
    PlatformBase::WipeAtExit wipe(text);
  }
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(buffer(text), std::string(text.capacity(), '\0'));
  std::string thrown(30, 'c');
  try {
    PlatformBase::WipeAtExit wipe(thrown);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(buffer(thrown), std::string(thrown.capacity(), '\0'));
}

TEST(ReplaceWiping, TheOldTextLeavesNothingBehind) {
  std::string text(40, 'o');
  const char* oldBlock = text.data();
  std::string next(35, 'n');
  const char* newBlock = next.data();
  PlatformBase::ReplaceWiping(text, next);
  EXPECT_EQ(text, std::string(35, 'n'));
  EXPECT_EQ(text.data(), newBlock);
  // next was given the old block, wiped, to free.
  EXPECT_EQ(next.data(), oldBlock);
  EXPECT_TRUE(next.empty());
  EXPECT_EQ(buffer(next), std::string(next.capacity(), '\0'));
}

}  // namespace
