#include "Script.h"

#include "Transcript.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace host {

namespace {

// Bytes of the blank at pos, 0 when there is none. Blanks are the ASCII space, tab, carriage
// return, vertical tab and form feed, and the Unicode spaces in UTF-8 (the no-break space that
// pasting from a document brings, the typographic spaces, the zero-width ones and the byte
// order mark), so that "type" and a pasted no-break space and a code still split into keyword
// and text.
size_t blankAt(std::string_view line, size_t pos) {
  if (pos >= line.size()) return 0;
  unsigned char c = static_cast<unsigned char>(line[pos]);
  if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') return 1;
  if (c < 0xc2) return 0;
  static constexpr std::string_view kUnicodeBlanks[] = {
      "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe1\xa0\x8e", "\xe2\x80\xa8", "\xe2\x80\xa9",
      "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe2\x81\xa0", "\xe3\x80\x80", "\xef\xbb\xbf",
  };
  std::string_view rest = line.substr(pos);
  for (std::string_view blank : kUnicodeBlanks)
    if (rest.substr(0, blank.size()) == blank) return blank.size();
  // U+2000 to U+200B: the en and em quads and spaces up to the zero-width space.
  if (rest.size() >= 3 && rest[0] == '\xe2' && rest[1] == '\x80' && static_cast<unsigned char>(rest[2]) >= 0x80 &&
      static_cast<unsigned char>(rest[2]) <= 0x8b)
    return 3;
  return 0;
}

// Steps past blanks.
void skipBlanks(std::string_view line, size_t& pos) {
  while (size_t length = blankAt(line, pos)) pos += length;
}

// True when nothing but blanks or a comment is left from pos on.
bool atLineEnd(std::string_view line, size_t pos) {
  skipBlanks(line, pos);
  return pos >= line.size() || line[pos] == '#';
}

// The next blank-delimited word (may be empty at the end of the line).
std::string_view nextWord(std::string_view line, size_t& pos) {
  skipBlanks(line, pos);
  size_t start = pos;
  while (pos < line.size() && blankAt(line, pos) == 0) ++pos;
  return line.substr(start, pos - start);
}

// The TEXT argument: a quoted string, or the rest of the line up to a comment, trimmed.
bool restText(std::string_view line, size_t& pos, std::string& text, std::string& error) {
  skipBlanks(line, pos);
  text.clear();
  // Room for the whole text at once: the text may be a code, and a string that grows leaves
  // its earlier part behind in the block it moved out of.
  text.reserve(line.size() - pos);
  if (pos < line.size() && line[pos] == '"') {
    ++pos;
    bool closed = false;
    while (pos < line.size()) {
      char c = line[pos++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\') {
        if (pos >= line.size()) break;
        char e = line[pos++];
        switch (e) {
          case '"': text += '"'; break;
          case '\\': text += '\\'; break;
          case 't': text += '\t'; break;
          case 'n': text += '\n'; break;
          default:
            // The character is not repeated: the text may be an accounting code.
            error = "unknown escape in quoted text (use \\\" \\\\ \\t or \\n)";
            return false;
        }
        continue;
      }
      text += c;
    }
    if (!closed) {
      error = "quoted text is not closed";
      return false;
    }
    if (!atLineEnd(line, pos)) {
      error = "unexpected text after the closing quote";
      return false;
    }
    return true;
  }
  // Unquoted: up to a '#' that follows a blank, without the blanks before it or the line end.
  size_t end = pos;
  bool afterBlank = true;  // pos follows the blanks skipped above
  for (size_t at = pos; at < line.size();) {
    if (size_t length = blankAt(line, at)) {
      at += length;
      afterBlank = true;
      continue;
    }
    if (line[at] == '#' && afterBlank) break;
    afterBlank = false;
    end = ++at;
  }
  text.assign(line.substr(pos, end - pos));
  pos = line.size();
  return true;
}

// Reads a control ID word and checks that nothing but TEXT may follow.
bool controlArgument(std::string_view line, size_t& pos, ScriptControlID& control, std::string& error,
                     const char* keyword) {
  std::string_view word = nextWord(line, pos);
  if (word.empty() || word[0] == '#') {
    error = std::string(keyword) + " needs a control SIGN:NUMBER";
    return false;
  }
  if (!ParseControlID(word, control)) {
    error = "bad control \"" + Excerpt(word) + "\" (want SIGN:NUMBER, e.g. SRVa:101)";
    return false;
  }
  return true;
}

struct KeywordEntry {
  const char* word;
  ActionKind kind;
};
const KeywordEntry kKeywords[] = {
    {"pane", ActionKind::Pane},     {"click", ActionKind::Click},     {"choose", ActionKind::Choose},
    {"focus", ActionKind::Focus},   {"type", ActionKind::Type},       {"key", ActionKind::Key},
    {"print", ActionKind::Print},   {"cancel", ActionKind::Cancel},   {"help", ActionKind::Help},
    {"dismiss", ActionKind::Dismiss}, {"render", ActionKind::Render},
};

// The "unknown action" message. A line that starts with no action may be a code typed on a line
// of its own, or a mistyped "type" with its text glued on ("type:1234", "typed 1234"), so nothing
// of the word is quoted: the message says only what kind of word it is.
std::string unknownAction(std::string_view word) {
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); };
  // True when the word begins with the keyword, whatever the case of its letters.
  auto startsWith = [&](std::string_view keyword) {
    return word.size() >= keyword.size() &&
           std::equal(keyword.begin(), keyword.end(), word.begin(), [&](char k, char w) { return k == lower(w); });
  };
  for (const KeywordEntry& entry : kKeywords)
    if (word.size() == std::string_view(entry.word).size() && startsWith(entry.word))
      return "unknown action (actions are written in lower case)";
  if (startsWith("type")) return "unknown action (type needs a blank between it and the text)";
  bool letter = !word.empty() && ((word[0] >= 'a' && word[0] <= 'z') || (word[0] >= 'A' && word[0] <= 'Z'));
  if (!letter) return "unknown action (a line starts with an action such as click or type)";
  std::string actions;
  for (const KeywordEntry& entry : kKeywords) actions += std::string(actions.empty() ? "" : ", ") + entry.word;
  return "unknown action (the line's first word is none of " + actions + ")";
}

}  // namespace

const char* ActionKeyword(ActionKind kind) {
  for (const KeywordEntry& entry : kKeywords)
    if (entry.kind == kind) return entry.word;
  return "?";
}

bool ParseControlID(std::string_view text, ScriptControlID& control) {
  // The longest text the toolbox reads is "SIGN:-2147483648" with a leading zero or two more;
  // anything much longer is malformed, and a bounded copy gives the toolbox its NUL.
  if (text.size() >= 64 || text.find('\0') != std::string_view::npos) return false;
  std::string copy(text);
  ControlID id{};
  if (!TBParseControlID(copy.c_str(), &id)) return false;
  control.signature = id.signature;
  control.id = id.id;
  return true;
}

std::string FormatControlID(const ScriptControlID& control) {
  ControlID id{control.signature, control.id};
  char text[kTBControlIDTextSize];
  TBFormatControlID(&id, text, sizeof text);
  return text;
}

bool IsSafeRenderName(std::string_view name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.';
    if (!ok) return false;
  }
  return true;
}

LineResult ParseScriptLine(std::string_view line, ScriptAction& action, std::string& error) {
  size_t pos = 0;
  if (atLineEnd(line, pos)) return LineResult::Empty;
  std::string_view keyword = nextWord(line, pos);
  action = ScriptAction{};
  bool found = false;
  for (const KeywordEntry& entry : kKeywords) {
    if (keyword == entry.word) {
      action.kind = entry.kind;
      found = true;
    }
  }
  if (!found) {
    error = unknownAction(keyword);
    return LineResult::Error;
  }
  const char* word = ActionKeyword(action.kind);

  switch (action.kind) {
    case ActionKind::Pane:
      if (!restText(line, pos, action.text, error)) return LineResult::Error;
      if (action.text.empty()) {
        error = "pane needs a pane name or none";
        return LineResult::Error;
      }
      action.paneNone = action.text == "none";
      if (action.paneNone) action.text.clear();
      return LineResult::Action;

    case ActionKind::Click:
    case ActionKind::Focus:
      if (!controlArgument(line, pos, action.control, error, word)) return LineResult::Error;
      if (!atLineEnd(line, pos)) {
        error = std::string(word) + " takes only a control";
        return LineResult::Error;
      }
      return LineResult::Action;

    case ActionKind::Choose: {
      if (!controlArgument(line, pos, action.control, error, word)) return LineResult::Error;
      // "#K" right after the control picks an item by number; it is not a comment here.
      size_t at = pos;
      skipBlanks(line, at);
      if (at < line.size() && line[at] == '#' && at + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[at + 1]))) {
        size_t p = at;
        std::string_view k = nextWord(line, p);
        long long index = 0;
        bool digits = k.size() <= 10;
        for (size_t i = 1; i < k.size() && digits; ++i) {
          if (!std::isdigit(static_cast<unsigned char>(k[i]))) digits = false;
          else index = index * 10 + (k[i] - '0');
        }
        if (!digits || index < 1 || index > 32767 || !atLineEnd(line, p)) {
          error = "choose needs #K with K from 1, or the item's text";
          return LineResult::Error;
        }
        action.itemIndex = static_cast<int>(index);
        return LineResult::Action;
      }
      if (!restText(line, pos, action.text, error)) return LineResult::Error;
      if (action.text.empty()) {
        error = "choose needs the item's text or #K";
        return LineResult::Error;
      }
      return LineResult::Action;
    }

    case ActionKind::Type: {
      // Nothing after the keyword asks for the text; an empty quoted text is a mistake.
      if (atLineEnd(line, pos)) {
        action.askText = true;
        return LineResult::Action;
      }
      if (!restText(line, pos, action.text, error)) return LineResult::Error;
      if (action.text.empty()) {
        error = "type needs text";
        return LineResult::Error;
      }
      return LineResult::Action;
    }

    case ActionKind::Key: {
      std::string_view name = nextWord(line, pos);
      if (name.empty() || name[0] == '#' || !atLineEnd(line, pos)) {
        error = std::string("key needs one key name (") + TBKeyNameList() + ")";
        return LineResult::Error;
      }
      if (name.size() < 32 && TBKeyFromName(std::string(name).c_str(), &action.key)) return LineResult::Action;
      // Only a name of letters is repeated: anything else may be text meant for "type".
      error = std::all_of(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })
                  ? "unknown key \"" + Excerpt(name) + "\""
                  : std::string("unknown key (the names are ") + TBKeyNameList() + ")";
      return LineResult::Error;
    }

    case ActionKind::Render:
      if (!restText(line, pos, action.text, error)) return LineResult::Error;
      if (!IsSafeRenderName(action.text)) {
        error = action.text.empty() ? "render needs a name"
                                    : "render name \"" + Excerpt(action.text) + "\" must be letters, digits, '-', '_' or '.'";
        return LineResult::Error;
      }
      return LineResult::Action;

    case ActionKind::Print:
    case ActionKind::Cancel:
    case ActionKind::Help:
    case ActionKind::Dismiss:
      if (!atLineEnd(line, pos)) {
        error = std::string(word) + " takes nothing";
        return LineResult::Error;
      }
      return LineResult::Action;
  }
  error = "unknown action";
  return LineResult::Error;
}

}  // namespace host
