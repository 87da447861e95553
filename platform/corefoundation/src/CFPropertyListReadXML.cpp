// Reading XML property lists straight into objects, in the one pass of the XML scan.
//
// The scan checks the document (tags balanced, nesting, exact numbers, references) and hands
// each part over as it meets it; the builder here decides what a property list holds and makes
// the objects. Its language is the one libplist 2.2 reads, so that documents read as they did
// when libplist parsed them:
//   - the first element (inside any <plist> wrappers) is the root; what follows a finished root
//     is not read (the scan still checks it);
//   - a <dict> holds <key> and value pairs: a <key> where a value is due is a string value, a
//     value without a key before it is an error, a key without a value is dropped, and a key
//     that comes again takes the later value;
//   - outside values only white space, comments, processing instructions and the document type
//     declaration may stand; <true/> and <false/> may hold text and comments;
//   - <data> holds base64, white space anywhere.
// Errors come in the order the former reading gave them: what the scan refuses first, then a
// document libplist could not parse ("malformed XML property list"), then what cannot be made
// into objects (a string that is not UTF-8, data that is not base64).
#include "CFPropertyListInternal.h"

#include "CFArrayInternal.h"
#include "CFDictionaryInternal.h"
#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFRef.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::string_view kMalformed = "malformed XML property list";

// Base64 digit values; -1 for what is not a digit.
constexpr std::array<int8_t, 256> kBase64 = [] {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t k = 0; k < digits.size(); ++k) table[static_cast<unsigned char>(digits[k])] = static_cast<int8_t>(k);
  return table;
}();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decodes base64 text with white space anywhere. Each group of four digits gives three bytes,
// or two or one when it ends in "=" or "=="; groups may follow a padded one (as concatenated
// encodings do), and a last group of two or three digits may leave out its padding. False for
// any other character, misplaced padding, or a last group of one digit.
bool decodeBase64(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3 + 3);
  int group[4];
  int filled = 0, padding = 0;
  auto flush = [&] {
    int digits = filled - padding;
    if (digits < 2) return false;
    out.push_back(static_cast<char>((group[0] << 2) | (group[1] >> 4)));
    if (digits >= 3) out.push_back(static_cast<char>(((group[1] & 15) << 4) | (group[2] >> 2)));
    if (digits == 4) out.push_back(static_cast<char>(((group[2] & 3) << 6) | group[3]));
    filled = padding = 0;
    return true;
  };
  for (char c : text) {
    if (isSpace(c)) continue;
    if (c == '=') {
      if (filled < 2) return false;
      ++padding;
      group[filled++] = 0;
    } else {
      int value = kBase64[static_cast<unsigned char>(c)];
      if (value < 0 || padding > 0) return false;
      group[filled++] = value;
    }
    if (filled == 4 && !flush()) return false;
  }
  if (filled == 0) return true;
  return padding == 0 && flush();
}

// Builds the objects from the scan's report.
class Builder final : public CFPropertyListXMLEvents {
 public:
  Builder(std::string_view xml, CFOptionFlags mutability)
      : xml_(xml),
        mutableLeaves_(mutability == kCFPropertyListMutableContainersAndLeaves),
        mutableContainers_(mutability != kCFPropertyListImmutable) {}

  ~Builder() override {
    for (size_t k = 0; k < depth_; ++k) frames_[k].release();
    for (auto& [text, key] : keys_) CFRelease(key);
  }

  // The root, once the document is read; NULL with a reason otherwise.
  CFPropertyListRef take(std::string& reason) {
    if (malformed_ || (!root_ && reason_.empty())) {
      reason = kMalformed;
      return nullptr;
    }
    if (!root_) {
      reason = reason_;
      return nullptr;
    }
    return root_.release();
  }

  bool finished() const override { return malformed_ || rootDone_; }

  void characters(std::string_view raw, size_t) override {
    Frame* frame = top();
    if (frame && frame->kind == Kind::kData) {
      frame->base64.append(raw);
      return;
    }
    if (frame && frame->kind == Kind::kBoolean) return;
    for (char c : raw)
      if (!isSpace(c)) return fail();
  }

  void markup(CFXMLMarkup kind, std::string_view content) override {
    Frame* frame = top();
    bool inLeaf = frame && (frame->kind == Kind::kData || frame->kind == Kind::kBoolean);
    switch (kind) {
      case CFXMLMarkup::kComment:
        return;
      case CFXMLMarkup::kInstruction:
      case CFXMLMarkup::kDoctype:
        if (inLeaf) fail();
        return;
      case CFXMLMarkup::kCDATA:
        if (!inLeaf) return fail();
        if (frame->kind == Kind::kData) frame->base64.append(content);
        return;
      case CFXMLMarkup::kOther:
        return fail();
    }
  }

  void startElement(std::string_view name, bool empty, size_t at) override {
    Frame* frame = top();
    if (frame && (frame->kind == Kind::kData || frame->kind == Kind::kBoolean)) return fail();
    if (name == "plist") {
      if (empty) return fail();
      sawValue_ = false;
      push(Kind::kWrapper, at);
      return;
    }
    sawValue_ = true;
    if (name == "dict" || name == "array") {
      bool dict = name == "dict";
      if (containers_ >= static_cast<size_t>(kCFPropertyListMaxDepth)) {
        buildFailed("nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels");
        if (empty) return add(nullptr);
      }
      if (empty) return add(emptyContainer(dict));
      push(dict ? Kind::kDict : Kind::kArray, at);
      ++containers_;
      return;
    }
    if (name == "true" || name == "false") {
      CFTypeRef value = CFRetain(name == "true" ? kCFBooleanTrue : kCFBooleanFalse);
      if (empty) return add(value);
      push(Kind::kBoolean, at);
      top()->boolean = value;
      return;
    }
    if (name == "data") {
      if (empty) return add(makeData({}));
      push(Kind::kData, at);
      return;
    }
    fail();
  }

  void endElement(std::string_view) override {
    // The scan has matched the end tag to the element that is open here.
    Frame* frame = top();
    if (!frame) return fail();
    Frame& f = *frame;
    switch (f.kind) {
      case Kind::kWrapper:
        --depth_;
        if (!sawValue_) fail();
        return;
      case Kind::kBoolean: {
        CFTypeRef value = f.boolean;
        f.boolean = nullptr;
        --depth_;
        return add(value);
      }
      case Kind::kData: {
        CFTypeRef value = nullptr;
        std::string bytes;
        PlatformBase::WipeAtExit wipe(bytes);
        if (!decodeBase64(f.base64.view(), bytes))
          buildFailed("<data> on line " + std::to_string(CFPropertyListLineOf(xml_, f.at)) + ": not base64");
        else
          value = makeData(bytes);
        f.base64.clear();
        --depth_;
        return add(value);
      }
      case Kind::kDict:
      case Kind::kArray: {
        CFTypeRef value = nullptr;
        if (!failedBuild()) {
          if (f.kind == Kind::kDict)
            value = CFDictionaryCreateTakingObjects(f.keys, f.values, mutableContainers_);
          else
            value = CFArrayCreateTakingObjects(f.values, mutableContainers_);
          if (!value) buildFailed("out of memory");
        }
        f.release();
        --depth_;
        --containers_;
        return add(value);
      }
    }
  }

  void text(std::string_view name, std::string_view text, bool stable) override {
    Frame* frame = top();
    if (frame && (frame->kind == Kind::kData || frame->kind == Kind::kBoolean)) return fail();
    sawValue_ = true;
    Frame* container = innermostContainer();
    if (name == "key" && container && container->kind == Kind::kDict && !container->keyPending) {
      container->key = makeKey(text, stable);
      if (!container->key && !failedBuild()) buildFailed("dictionary key is not valid UTF-8");
      container->keyPending = true;
      return;
    }
    CFTypeRef value = nullptr;
    if (!failedBuild()) {
      value = mutableLeaves_ ? CFStringCreateMutableFromUTF8(text) : CFStringCreateFromUTF8(text);
      if (!value) buildFailed("string is not valid UTF-8");
    }
    add(value);
  }

  void number(CFXMLNumber kind, std::string_view canonical, bool instruction) override {
    Frame* frame = top();
    if (instruction || (frame && (frame->kind == Kind::kData || frame->kind == Kind::kBoolean))) return fail();
    sawValue_ = true;
    CFTypeRef value = nullptr;
    if (!failedBuild()) {
      const char* first = canonical.data();
      const char* last = first + canonical.size();
      if (kind == CFXMLNumber::kInteger) {
        SInt64 integer = 0;
        std::from_chars(first, last, integer);
        value = CFNumberCreate(nullptr, kCFNumberSInt64Type, &integer);
      } else {
        Float64 real = 0;
        std::from_chars(first, last, real);
        value = CFNumberCreate(nullptr, kCFNumberFloat64Type, &real);
      }
      if (!value) buildFailed("out of memory");
    }
    add(value);
  }

 private:
  enum class Kind : unsigned char { kWrapper, kDict, kArray, kBoolean, kData };

  // An open element. Frames are kept when they close and reused by the next element at the
  // same depth, with the room their vectors have grown to.
  struct Frame {
    Kind kind = Kind::kWrapper;
    size_t at = 0;  // where its start tag is
    std::vector<const void*> keys, values;
    CFTypeRef key = nullptr;  // a key waiting for its value (NULL with keyPending: it failed)
    bool keyPending = false;
    CFTypeRef boolean = nullptr;
    CFWipedText base64;  // data may be secret

    void release() {
      for (const void* item : keys) CFRelease(item);
      for (const void* item : values) CFRelease(item);
      keys.clear();
      values.clear();
      if (key) CFRelease(key);
      if (boolean) CFRelease(boolean);
      key = boolean = nullptr;
      keyPending = false;
      base64.clear();
    }
  };

  Frame* top() { return depth_ ? &frames_[depth_ - 1] : nullptr; }

  Frame* innermostContainer() {
    for (size_t k = depth_; k-- > 0;)
      if (frames_[k].kind == Kind::kDict || frames_[k].kind == Kind::kArray) return &frames_[k];
    return nullptr;
  }

  void push(Kind kind, size_t at) {
    if (depth_ == frames_.size()) frames_.emplace_back();
    Frame& frame = frames_[depth_++];
    frame.kind = kind;
    frame.at = at;
  }

  // Hands a finished value (NULL once building has failed) to its container, or makes it the
  // root.
  void add(CFTypeRef value) {
    if (malformed_) {
      if (value) CFRelease(value);
      return;
    }
    Frame* container = innermostContainer();
    if (!container) {
      // The first value at the top is the root, and the document's end.
      root_.reset(value);
      rootDone_ = true;
      return;
    }
    if (container->kind == Kind::kArray) {
      if (value) container->values.push_back(value);
      return;
    }
    if (!container->keyPending) {
      if (value) CFRelease(value);
      return fail();
    }
    if (value && container->key) {
      container->keys.push_back(container->key);
      container->values.push_back(value);
      container->key = nullptr;
    } else {
      if (value) CFRelease(value);
      if (container->key) CFRelease(container->key);
      container->key = nullptr;
    }
    container->keyPending = false;
  }

  CFTypeRef emptyContainer(bool dict) {
    if (failedBuild()) return nullptr;
    std::vector<const void*> none, alsoNone;
    CFTypeRef value = dict ? static_cast<CFTypeRef>(CFDictionaryCreateTakingObjects(none, alsoNone, mutableContainers_))
                           : static_cast<CFTypeRef>(CFArrayCreateTakingObjects(none, mutableContainers_));
    if (!value) buildFailed("out of memory");
    return value;
  }

  CFTypeRef makeData(std::string_view bytes) {
    if (failedBuild()) return nullptr;
    if (bytes.size() > INT32_MAX) {
      buildFailed("data too large");
      return nullptr;
    }
    const auto* p = reinterpret_cast<const UInt8*>(bytes.data());
    auto length = static_cast<CFIndex>(bytes.size());
    CFTypeRef value = nullptr;
    if (!mutableLeaves_) {
      value = CFDataCreate(nullptr, p, length);
    } else if (CFMutableDataRef data = CFDataCreateMutable(nullptr, 0)) {
      if (length > 0) CFDataAppendBytes(data, p, length);
      value = data;
    }
    if (!value) buildFailed("out of memory");
    return value;
  }

  // An immutable key string. Keys that stand in the document as they are (the common case)
  // and come again, as the same keys do in every item of a list, share the first one's object.
  CFTypeRef makeKey(std::string_view text, bool stable) {
    if (failedBuild()) return nullptr;
    constexpr size_t kLongestShared = 64, kMostShared = 4096;
    bool shareable = stable && text.size() <= kLongestShared;
    if (shareable)
      if (auto found = keys_.find(text); found != keys_.end()) return CFRetain(found->second);
    CFStringRef key = CFStringCreateFromUTF8(text);
    if (key && shareable && keys_.size() < kMostShared) keys_.emplace(text, static_cast<CFStringRef>(CFRetain(key)));
    return key;
  }

  // The document is not one libplist could read: nothing more is made.
  void fail() { malformed_ = true; }

  // The document's objects cannot be made: the first reason is kept, and the rest of the
  // document is still read for the errors that come before this one.
  void buildFailed(std::string reason) {
    if (reason_.empty()) reason_ = std::move(reason);
  }
  bool failedBuild() const { return !reason_.empty(); }

  std::string_view xml_;
  bool mutableLeaves_, mutableContainers_;
  std::deque<Frame> frames_;  // grows without moving the open frames
  size_t depth_ = 0;       // open frames
  size_t containers_ = 0;  // open dictionaries and arrays
  bool sawValue_ = false;  // a value came since the last <plist> start tag
  bool malformed_ = false, rootDone_ = false;
  CFRef<CFTypeRef> root_;
  std::string reason_;
  std::unordered_map<std::string_view, CFStringRef> keys_;
};

}  // namespace

CFPropertyListRef CFPropertyListCreateFromXML(std::string_view xml, CFOptionFlags mutability, std::string& reason) {
  Builder builder(xml, mutability);
  if (!CFPropertyListScanXML(xml, builder, reason)) return nullptr;
  return builder.take(reason);
}
