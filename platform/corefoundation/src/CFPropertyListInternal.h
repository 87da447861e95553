// Property list helpers shared by the property list units and bundles (not exported).
#pragma once

#include "CFBaseInternal.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>

#include <PlatformBase/Wipe.h>

#include <plist/plist.h>

#include <algorithm>
#include <memory>

#include <string>
#include <string_view>

// Containers nested deeper than this are refused by the readers and the writer: the nesting of
// real property lists stays in the single digits, and the limit keeps recursion bounded.
constexpr int kCFPropertyListMaxDepth = 512;

// The first bytes of a binary property list.
constexpr std::string_view kCFBinaryPropertyListMagic = "bplist00";

// Owns a libplist node tree.
struct CFPlistNodeFree {
  void operator()(void* node) const { plist_free(node); }
};
using PlistOwner = std::unique_ptr<void, CFPlistNodeFree>;

// Text that holds the strings of a property list, which may be secrets (a ticket carries the
// job's accounting codes): when it needs a larger buffer the old one is wiped before it goes,
// and the last one is wiped when the text goes, so that no copy is left in freed memory.
class CFWipedText {
 public:
  CFWipedText() = default;
  ~CFWipedText() { PlatformBase::WipeString(text_); }
  CFWipedText(const CFWipedText&) = delete;
  CFWipedText& operator=(const CFWipedText&) = delete;

  CFWipedText& append(std::string_view part) {
    room(part.size());
    text_.append(part);
    return *this;
  }
  CFWipedText& append(size_t count, char c) {
    room(count);
    text_.append(count, c);
    return *this;
  }
  // Empties the text and keeps its buffer, wiped.
  void clear() { PlatformBase::WipeString(text_); }
  bool empty() const { return text_.empty(); }
  size_t size() const { return text_.size(); }
  char operator[](size_t k) const { return text_[k]; }
  std::string_view view() const { return text_; }

 private:
  void room(size_t more) {
    if (text_.capacity() - text_.size() >= more) return;
    std::string bigger;
    bigger.reserve(std::max({text_.capacity() * 2, text_.size() + more, size_t{64}}));
    bigger.append(text_);
    PlatformBase::ReplaceWiping(text_, bigger);
  }

  std::string text_;
};

// Scans binary property list data (trailer, offset table and object references inside the
// data, nesting within the limit, dictionary keys strings, integers and dates in range) before
// libplist parses it. False with a reason that says what is wrong.
bool CFPropertyListScanBinary(std::string_view data, std::string& reason);

// What the XML scan meets, in document order, for a reader that builds objects as it goes.
// The scan has checked what it hands over so far: tags are balanced as they are met, values
// are exact. The receiver decides what a property list may hold (which elements, where text may
// stand) and may stop listening by returning true from finished().
enum class CFXMLMarkup { kComment, kInstruction, kDoctype, kCDATA, kOther };
enum class CFXMLNumber { kInteger, kReal, kDate };
class CFPropertyListXMLEvents {
 public:
  virtual ~CFPropertyListXMLEvents() = default;
  // Character data between tags outside the value elements, as it stands (at: its offset).
  virtual void characters(std::string_view raw, size_t at) = 0;
  // A comment, processing instruction, document type declaration, CDATA section (content: its
  // text) or other "<!" declaration outside the value elements.
  virtual void markup(CFXMLMarkup kind, std::string_view content) = 0;
  // A start tag other than of a value element (empty: it closes itself), and an end tag.
  virtual void startElement(std::string_view name, bool empty, size_t at) = 0;
  virtual void endElement(std::string_view name) = 0;
  // A <string> or <key>: its text with references resolved. stable: the text is the
  // document's own bytes, valid as long as the document is.
  virtual void text(std::string_view name, std::string_view text, bool stable) = 0;
  // An <integer>, <real> or <date> in canonical form (a date as seconds since 2001-01-01);
  // instruction: a processing instruction stood inside it.
  virtual void number(CFXMLNumber kind, std::string_view canonical, bool instruction) = 0;
  virtual bool finished() const = 0;
};

// Scans XML property list text (every element closed by its own end tag, nothing left open,
// nesting within the limit, integers, reals and dates exact) and reports it to events. False
// with a reason for what the scan refuses (whatever events made of the document before).
bool CFPropertyListScanXML(std::string_view xml, CFPropertyListXMLEvents& events, std::string& reason);

// The line of position at in x, counted from 1, for reasons.
size_t CFPropertyListLineOf(std::string_view x, size_t at);

// Reads an XML property list (UTF-8, no byte order mark) into objects in one pass over the
// text, without libplist. NULL with a reason.
CFPropertyListRef CFPropertyListCreateFromXML(std::string_view xml, CFOptionFlags mutability, std::string& reason);

// The text of an <integer>, <real> or <date> element (entities resolved, surrounding white
// space gone) in canonical form; false with a reason ("integer out of
// range", "integer with trailing characters", "not a date", ...). Integers are signed 64 bits,
// given in decimal or 0x hex; dates are YYYY-MM-DDTHH:MM:SSZ and become seconds since
// 2001-01-01 00:00:00 UTC.
bool CFPropertyListExactInteger(std::string_view text, std::string& canonical, std::string& reason);
bool CFPropertyListExactReal(std::string_view text, std::string& canonical, std::string& reason);
bool CFPropertyListExactDate(std::string_view text, std::string& canonical, std::string& reason);

// UTF-8 of a string that XML can carry; false for lone surrogates, U+FFFE, U+FFFF and control
// characters other than tab, line feed and carriage return, which no XML document can hold.
// The writer and the check of CFPropertyListIsValid / CFPropertyListCopyFormatProblem both ask
// this, so what is found writable is written.
bool CFPropertyListXMLText(CFStringRef string, std::string& utf8);

// Decodes text that may be UTF-16 (with a byte order mark, or recognisable by its zero bytes)
// or UTF-8 (with or without a mark). False when the bytes are not valid in that encoding.
bool CFPropertyListDecodeText(std::string_view bytes, std::u16string& out);

// Reads a property list from bytes: binary, or XML in UTF-8 or UTF-16. NULL with a reason.
CFPropertyListRef CFPropertyListCreateFromBytes(std::string_view bytes, CFOptionFlags mutability, std::string& reason);

// Reads a strings table: the old-style text format
//     /* comment */  "key" = "value";   // comment
// in UTF-8 or UTF-16 (with or without a byte order mark), or an XML or binary property list
// whose top level is a dictionary. Returns a new dictionary (NULL when nothing could be read).
// A syntax error ends the reading: the entries before it are kept and error says what and on
// which line; error stays empty when the whole table was read.
CFDictionaryRef CFStringsTableCreateFromBytes(std::string_view bytes, std::string& error);
