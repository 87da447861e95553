// Code texts cut to a byte limit: the cut never leaves part of a multi-byte UTF-8 character.
#include <Accounting/AccountingText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CharacterBoundaryPrefix, CutsNeverSplitACharacter) {
  const struct {
    std::string text;
    size_t limit;
    std::string kept;
  } cases[] = {
      {"abc", 5, "abc"},                        // shorter than the limit: all of it
      {"abc", 2, "ab"},
      {"abcdef", 3, "abc"},                     // plain ASCII: the limit itself
      {"", 0, ""},
      {"é", 0, ""},                             // a zero limit keeps nothing
      {"éé", 3, "é"},                           // the cut falls inside the second character
      {"éé", 4, "éé"},
      {"ääääääää", 12, "ääääää"},               // two-byte characters, the cut between two
      {"€", 2, ""},                             // a three-byte character longer than the limit
      {"abcdefghijk€", 12, "abcdefghijk"},      // a three-byte character across the limit goes whole
      {"日本語日本語", 12, "日本語日"},          // exactly on a boundary
      {"a😀", 4, "a"},                          // a four-byte character
      {std::string(30, 'x') + "日日日日日日日日日日日日", 64, std::string(30, 'x') + "日日日日日日日日日日日"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.kept, c.text.substr(0, CharacterBoundaryPrefix(c.text.data(), c.text.size(), c.limit)))
        << c.text << " / " << c.limit;
  }
  EXPECT_EQ(CharacterBoundaryPrefix(nullptr, 4, 2), 0u) << "no text";
}

}  // namespace
