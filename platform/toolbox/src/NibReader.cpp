// The nib reader: windows described in an XML property list (platform/toolbox/NIB.md), read
// whole and checked when the nib is opened, built into windows and controls on request.
#include "ControlObject.h"
#include "MenuObject.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <CoreFoundation/CFRef.h>
#include <PlatformBase/FileRead.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// Opening a nib turns its bytes into plain descriptions, and creating a window turns one of those
// descriptions into live objects; an OpaqueIBNibRef carries the result from the first half to the
// second. The exported openers end in readNib, where Core Foundation parses the bytes and a Reader
// walks the tree from readRoot down through windows, controls and their parts, stopping at the
// first flaw. An unknown key counts as a flaw, so a misspelt one is reported, not ignored.
// CreateWindowFromNib then finds a description by window name and buildControl recurses over its
// controls. The reference can be used again until DisposeNibReference.
constexpr size_t kMaxNibBytes = 16 * 1024 * 1024;
// A window's own controls are at depth 0 and each subviews array adds one, so 32 such arrays may
// lie inside one another and the 33rd is refused. The same limit bounds the recursion of
// containsID and buildControl, which walk what the reader let through.
constexpr int kMaxDepth = 32;         // nesting of subviews
// Applied to each array of controls, items or properties by itself, before a vector is sized from
// its count; it is no total for the whole nib.
constexpr size_t kMaxItems = 10000;

// A control property reduced to raw bytes. The type its value had in the XML is not kept, so
// readProperty alone decides the layout that ends up on the control.
struct NibProperty {
  OSType creator = 0;
  OSType tag = 0;
  std::vector<UInt8> bytes;
};

// An empty field means the nib did not mention it, and buildControl then leaves the matching use
// flag of the control's font alone.
struct NibFont {
  std::optional<SInt16> size;
  std::optional<bool> bold;
  std::optional<SInt16> justification;
};

// Everything here is an owned copy, so a description outlives the property list tree it was read
// from. The optional fields tell "not given" from a given zero or empty string: only given ones
// replace what the new control starts with.
struct NibControl {
  ControlKind kind = ControlKind::UserPane;
  ControlID id{};
  Rect bounds{};
  std::u16string title;
  std::optional<std::u16string> text;
  std::optional<SInt32> value, minimum, maximum;
  UInt32 command = 0;
  bool visible = true;
  bool enabled = true;
  std::optional<NibFont> font;
  std::vector<std::u16string> items;
  std::vector<NibProperty> properties;
  std::vector<NibControl> subviews;
};

struct NibWindow {
  std::u16string title;
  Rect bounds{};
  WindowClass windowClass = kDocumentWindowClass;
  // Held as IDs because no control exists yet; readRoot checks that they name a control of this
  // window, and CreateWindowFromNib resolves them once the controls are built.
  std::optional<ControlID> defaultButton, cancelButton;
  std::vector<NibControl> controls;
};

// A node of the property list tree that the Core Foundation reader returns (borrowed).
using Node = CFTypeRef;

// Accepts a null node, so the readers can pass on whatever a look-up gave them and have it refused
// as the wrong type. The casts to a concrete type elsewhere rely on this test having passed.
bool isType(Node node, CFTypeID type) { return node && CFGetTypeID(node) == type; }

// Collects the first error with the place where it was found.
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}

  // Returns false so that a reader can report and give up in one statement. Callers on the way out
  // just pass the false on, and the innermost, most exact place is the one kept. A message reads
  // like: nib data: window "Main": needs bounds.
  bool fail(const std::string& where, const std::string& what) {
    if (error_.empty()) error_ = source_ + ": " + where + ": " + what;
    return false;
  }
  const std::string& error() const { return error_; }

  bool readRoot(Node root, std::map<std::string, NibWindow>* windows);

 private:
  bool readWindow(Node node, const std::string& where, NibWindow* w);
  bool readControl(Node node, const std::string& where, int depth, NibControl* c);
  bool readControls(Node node, const std::string& where, int depth, std::vector<NibControl>* out);
  bool readRect(Node node, const std::string& where, Rect* r);
  bool readString(Node node, const std::string& where, std::u16string* out);
  bool readUtf8(Node node, const std::string& where, std::string* out);
  bool readCode(Node node, const std::string& where, OSType* out);
  bool readInt(Node node, const std::string& where, SInt64 low, SInt64 high, SInt64* out);
  bool readBool(Node node, const std::string& where, bool* out);
  bool readID(Node node, const std::string& where, ControlID* out);
  bool readFont(Node node, const std::string& where, NibFont* out);
  bool readProperty(Node node, const std::string& where, NibProperty* out);

  std::string source_;
  std::string error_;
};

// The dictionary's entries ordered by key, so that of several flaws the same one is reported
// every time (a dictionary keeps no order of its own).
std::vector<std::pair<std::string, Node>> entries(Node node) {
  // The node must already be known to be a dictionary. The returned values are borrowed from it
  // and stay valid only as long as the tree that readNib holds.
  auto dict = static_cast<CFDictionaryRef>(node);
  auto count = static_cast<size_t>(CFDictionaryGetCount(dict));
  std::vector<const void*> keys(count), values(count);
  if (count) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
  std::vector<std::pair<std::string, Node>> out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // XML keys are always strings; anything else is named so that it fails as an unknown key.
    auto key = static_cast<Node>(keys[i]);
    out.emplace_back(isType(key, CFStringGetTypeID()) ? TBUtf8(TBStringFromCF(static_cast<CFStringRef>(key))) : "?",
                     static_cast<Node>(values[i]));
  }
  // Keys compare by their UTF-8 bytes. The order also fixes the sequence in which a reader's loop
  // meets them, whatever their order in the XML, so no branch may count on a key that sorts later.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// Like arrayItem below, this expects a node already checked to be an array; the items it hands out
// are borrowed too.
CFIndex arrayCount(Node node) { return CFArrayGetCount(static_cast<CFArrayRef>(node)); }
Node arrayItem(Node node, CFIndex i) { return CFArrayGetValueAtIndex(static_cast<CFArrayRef>(node), i); }

// This reader and those for text, codes, integers, booleans, rectangles and IDs write *out only on
// success. The ones for fonts, properties, controls and windows fill theirs as they go, so after a
// failure the target is partly set and has to be dropped.
bool Reader::readString(Node node, const std::string& where, std::u16string* out) {
  // The property list reader has already refused text that is not valid UTF-8.
  if (!isType(node, CFStringGetTypeID())) return fail(where, "expected a string");
  *out = TBStringFromCF(static_cast<CFStringRef>(node));
  return true;
}

bool Reader::readUtf8(Node node, const std::string& where, std::string* out) {
  std::u16string text;
  if (!readString(node, where, &text)) return false;
  *out = TBUtf8(text);
  return true;
}

bool Reader::readCode(Node node, const std::string& where, OSType* out) {
  std::string s;
  if (!readUtf8(node, where, &s)) return false;
  // The length is that of the UTF-8 form, so it counts bytes: a letter outside ASCII takes up two
  // or more of the four.
  if (s.size() != 4) return fail(where, "expected four characters, got \"" + s + "\"");
  *out = PDE_FOUR_CHAR(s[0], s[1], s[2], s[3]);
  return true;
}

// Both bounds are inclusive. Callers choose them to fit the type they narrow to afterwards, which
// is what makes their static_casts lossless; widen a range only together with its target type.
bool Reader::readInt(Node node, const std::string& where, SInt64 low, SInt64 high, SInt64* out) {
  auto number = static_cast<CFNumberRef>(node);
  // The type test must come first, since the float test may be asked only of a real number. A real
  // such as 3.0 is refused even though its value is whole.
  if (!isType(node, CFNumberGetTypeID()) || CFNumberIsFloatType(number)) return fail(where, "expected an integer");
  SInt64 v = 0;
  if (!CFNumberGetValue(number, kCFNumberSInt64Type, &v)) return fail(where, "expected an integer");
  if (v < low || v > high)
    return fail(where, "number " + std::to_string(v) + " outside " + std::to_string(low) + ".." + std::to_string(high));
  *out = v;
  return true;
}

bool Reader::readBool(Node node, const std::string& where, bool* out) {
  // Core Foundation keeps booleans and numbers as different types, so an integer 0 or 1 is not
  // taken for false or true.
  if (!isType(node, CFBooleanGetTypeID())) return fail(where, "expected true or false");
  *out = CFBooleanGetValue(static_cast<CFBooleanRef>(node));
  return true;
}

bool Reader::readRect(Node node, const std::string& where, Rect* r) {
  if (!isType(node, CFArrayGetTypeID()) || arrayCount(node) != 4)
    return fail(where, "expected [top, left, bottom, right]");
  SInt64 v[4];
  for (CFIndex i = 0; i < 4; ++i) {
    if (!readInt(arrayItem(node, i), where, -32768, 32767, &v[i])) return false;
  }
  // Equal edges pass, so an empty rectangle is allowed: [10, 10, 10, 50] has no height and is
  // accepted, while [10, 10, 9, 50] is refused.
  if (v[2] < v[0] || v[3] < v[1]) return fail(where, "bottom above top or right left of left");
  *r = Rect{static_cast<SInt16>(v[0]), static_cast<SInt16>(v[1]), static_cast<SInt16>(v[2]), static_cast<SInt16>(v[3])};
  return true;
}

bool Reader::readID(Node node, const std::string& where, ControlID* out) {
  if (!isType(node, CFDictionaryGetTypeID())) return fail(where, "expected {signature, id}");
  // Collected in a local and copied out at the end, so the caller does not get half an ID when one
  // of the two keys is absent or wrong.
  ControlID id{};
  bool haveSignature = false, haveNumber = false;
  for (auto& [key, value] : entries(node)) {
    SInt64 n = 0;
    if (key == "signature") {
      if (!readCode(value, where + ".signature", &id.signature)) return false;
      haveSignature = true;
    } else if (key == "id") {
      if (!readInt(value, where + ".id", INT32_MIN, INT32_MAX, &n)) return false;
      id.id = static_cast<SInt32>(n);
      haveNumber = true;
    } else {
      return fail(where, "unknown key \"" + key + "\"");
    }
  }
  if (!haveSignature || !haveNumber) return fail(where, "needs both signature and id");
  *out = id;
  return true;
}

// No key is required, so an empty dictionary is a valid font that changes nothing. The size range
// of 1 to 200 also keeps the narrowing to SInt16 exact.
bool Reader::readFont(Node node, const std::string& where, NibFont* out) {
  if (!isType(node, CFDictionaryGetTypeID())) return fail(where, "expected a dictionary");
  for (auto& [key, value] : entries(node)) {
    SInt64 n = 0;
    bool b = false;
    std::string s;
    if (key == "size") {
      if (!readInt(value, where + ".size", 1, 200, &n)) return false;
      out->size = static_cast<SInt16>(n);
    } else if (key == "bold") {
      if (!readBool(value, where + ".bold", &b)) return false;
      out->bold = b;
    } else if (key == "justification") {
      if (!readUtf8(value, where + ".justification", &s)) return false;
      if (s == "left") {
        out->justification = teFlushLeft;
      } else if (s == "center") {
        out->justification = teCenter;
      } else if (s == "right") {
        out->justification = teFlushRight;
      } else {
        return fail(where, "justification is left, center or right");
      }
    } else {
      return fail(where, "unknown key \"" + key + "\"");
    }
  }
  return true;
}

// The form of the value picks the bytes: data is taken as it is, a string as UTF-8 with no
// terminating zero, an integer as four bytes, a boolean as one. Whoever reads the property back
// has to expect that size.
bool Reader::readProperty(Node node, const std::string& where, NibProperty* out) {
  if (!isType(node, CFDictionaryGetTypeID())) return fail(where, "expected {creator, tag, value}");
  bool haveCreator = false, haveTag = false, haveValue = false;
  for (auto& [key, value] : entries(node)) {
    if (key == "creator") {
      if (!readCode(value, where + ".creator", &out->creator)) return false;
      haveCreator = true;
    } else if (key == "tag") {
      if (!readCode(value, where + ".tag", &out->tag)) return false;
      haveTag = true;
    } else if (key == "value") {
      haveValue = true;
      if (isType(value, CFDataGetTypeID())) {
        auto data = static_cast<CFDataRef>(value);
        const UInt8* bytes = CFDataGetBytePtr(data);
        if (bytes) out->bytes.assign(bytes, bytes + CFDataGetLength(data));
      } else if (isType(value, CFStringGetTypeID())) {
        std::string s;
        // The result can be ignored because the branch has already established that this is a
        // string, the one thing readUtf8 can refuse.
        readUtf8(value, where, &s);
        out->bytes.assign(s.begin(), s.end());
      } else if (isType(value, CFNumberGetTypeID()) && !CFNumberIsFloatType(static_cast<CFNumberRef>(value))) {
        SInt64 n = 0;
        if (!readInt(value, where + ".value", INT32_MIN, INT32_MAX, &n)) return false;
        // Narrowed before the bytes are taken, so the property is four bytes long, not eight, in
        // the machine's own byte order: 1 becomes 01 00 00 00 on a little-endian machine.
        auto v = static_cast<SInt32>(n);
        const auto* p = reinterpret_cast<const UInt8*>(&v);
        out->bytes.assign(p, p + sizeof v);
      } else if (isType(value, CFBooleanGetTypeID())) {
        bool b = false;
        readBool(value, where, &b);
        out->bytes.assign(1, b ? 1 : 0);
      } else {
        return fail(where + ".value", "expected data, a string, an integer or a boolean");
      }
    } else {
      return fail(where, "unknown key \"" + key + "\"");
    }
  }
  if (!haveCreator || !haveTag || !haveValue) return fail(where, "needs creator, tag and value");
  return true;
}

// Calls readControl for each element, which comes back here with depth + 1 for its subviews. Type,
// depth and count are checked before anything is allocated for the array.
bool Reader::readControls(Node node, const std::string& where, int depth, std::vector<NibControl>* out) {
  if (!isType(node, CFArrayGetTypeID())) return fail(where, "expected an array of controls");
  if (depth > kMaxDepth) return fail(where, "subviews nested too deeply");
  auto n = static_cast<size_t>(arrayCount(node));
  if (n > kMaxItems) return fail(where, "too many controls");
  // Sized once up front, so the pointer to an element handed to readControl stays valid while that
  // element's own subviews are filled in.
  out->resize(n);
  for (size_t i = 0; i < n; ++i) {
    if (!readControl(arrayItem(node, static_cast<CFIndex>(i)), where + "[" + std::to_string(i) + "]", depth, &(*out)[i]))
      return false;
  }
  return true;
}

// Requires a kind and bounds; the other keys keep the defaults of NibControl. Whether text, items
// or subviews are allowed is asked of the kind, so that a key the control could not use is an
// error.
bool Reader::readControl(Node node, const std::string& where, int depth, NibControl* c) {
  if (!isType(node, CFDictionaryGetTypeID())) return fail(where, "expected a control dictionary");
  auto items = entries(node);
  // The kind decides which keys fit, so it is read first.
  auto kindNode = static_cast<Node>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(node), CFSTR("kind")));
  if (!kindNode) return fail(where, "needs a kind");
  std::string kindName;
  if (!readUtf8(kindNode, where + ".kind", &kindName)) return false;
  if (!TBKindFromName(kindName, &c->kind)) return fail(where, "unknown kind \"" + kindName + "\"");
  // Later messages name the kind along with the position, for example: window "Main".controls[2]
  // (tab).bounds.
  std::string at = where + " (" + kindName + ")";
  bool haveBounds = false, haveSignature = false, haveNumber = false;
  for (auto& [key, value] : items) {
    std::string place = at + "." + key;
    SInt64 n = 0;
    if (key == "kind") {
      continue;
    } else if (key == "signature") {
      if (!readCode(value, place, &c->id.signature)) return false;
      haveSignature = true;
    } else if (key == "id") {
      if (!readInt(value, place, INT32_MIN, INT32_MAX, &n)) return false;
      c->id.id = static_cast<SInt32>(n);
      haveNumber = true;
    } else if (key == "bounds") {
      if (!readRect(value, place, &c->bounds)) return false;
      haveBounds = true;
    } else if (key == "title") {
      if (!readString(value, place, &c->title)) return false;
    } else if (key == "text") {
      if (!TBAcceptsData(c->kind, kDataText)) return fail(place, "this kind shows no text (use title)");
      c->text.emplace();
      if (!readString(value, place, &*c->text)) return false;
    } else if (key == "value" || key == "minimum" || key == "maximum") {
      // Each number is checked against the 32-bit range alone. How the three relate is settled by
      // TBClampValue when the control is built, since value sorts after the other two but any of
      // them may be left out.
      if (!readInt(value, place, INT32_MIN, INT32_MAX, &n)) return false;
      (key == "value" ? c->value : key == "minimum" ? c->minimum : c->maximum) = static_cast<SInt32>(n);
    } else if (key == "command") {
      if (!readCode(value, place, &c->command)) return false;
    } else if (key == "visible") {
      if (!readBool(value, place, &c->visible)) return false;
    } else if (key == "enabled") {
      if (!readBool(value, place, &c->enabled)) return false;
    } else if (key == "font") {
      c->font.emplace();
      if (!readFont(value, place, &*c->font)) return false;
    } else if (key == "items") {
      if (!TBHasItems(c->kind)) return fail(place, "this kind has no items");
      if (!isType(value, CFArrayGetTypeID())) return fail(place, "expected an array of strings");
      auto count = static_cast<size_t>(arrayCount(value));
      if (count > kMaxItems) return fail(place, "too many items");
      c->items.resize(count);
      for (size_t i = 0; i < count; ++i) {
        if (!readString(arrayItem(value, static_cast<CFIndex>(i)), place + "[" + std::to_string(i) + "]", &c->items[i]))
          return false;
      }
    } else if (key == "properties") {
      if (!isType(value, CFArrayGetTypeID())) return fail(place, "expected an array of properties");
      auto count = static_cast<size_t>(arrayCount(value));
      if (count > kMaxItems) return fail(place, "too many properties");
      c->properties.resize(count);
      for (size_t i = 0; i < count; ++i) {
        if (!readProperty(arrayItem(value, static_cast<CFIndex>(i)), place + "[" + std::to_string(i) + "]", &c->properties[i]))
          return false;
      }
    } else if (key == "subviews") {
      if (!TBKindInfo(c->kind).embedder) return fail(place, "only userpane, groupbox and tab hold subviews");
      if (!readControls(value, place, depth + 1, &c->subviews)) return false;
    } else {
      return fail(at, "unknown key \"" + key + "\"");
    }
  }
  if (!haveBounds) return fail(at, "needs bounds");
  // A signature without an id is accepted and leaves the number at 0; the reverse would leave an
  // ID with a zero signature.
  if (haveNumber && !haveSignature) return fail(at, "an id needs a signature");
  return true;
}

// Bounds are the one required key; without a kind the window is a document window. The button IDs
// are only read here, because cancelButton sorts before controls and is met before there are any
// controls to compare it with.
bool Reader::readWindow(Node node, const std::string& where, NibWindow* w) {
  if (!isType(node, CFDictionaryGetTypeID())) return fail(where, "expected a window dictionary");
  bool haveBounds = false;
  for (auto& [key, value] : entries(node)) {
    std::string place = where + "." + key;
    if (key == "title") {
      if (!readString(value, place, &w->title)) return false;
    } else if (key == "bounds") {
      if (!readRect(value, place, &w->bounds)) return false;
      haveBounds = true;
    } else if (key == "kind") {
      std::string kind;
      if (!readUtf8(value, place, &kind)) return false;
      if (kind == "document") {
        w->windowClass = kDocumentWindowClass;
      } else if (kind == "dialog") {
        w->windowClass = kMovableModalWindowClass;
      } else if (kind == "alert") {
        w->windowClass = kAlertWindowClass;
      } else if (kind == "sheet") {
        w->windowClass = kSheetWindowClass;
      } else if (kind == "plain") {
        w->windowClass = kPlainWindowClass;
      } else {
        return fail(place, "kind is document, dialog, alert, sheet or plain");
      }
    } else if (key == "defaultButton" || key == "cancelButton") {
      ControlID id{};
      if (!readID(value, place, &id)) return false;
      (key == "defaultButton" ? w->defaultButton : w->cancelButton) = id;
    } else if (key == "controls") {
      if (!readControls(value, place, 0, &w->controls)) return false;
    } else {
      return fail(where, "unknown key \"" + key + "\"");
    }
  }
  if (!haveBounds) return fail(where, "needs bounds");
  return true;
}

// Searches depth first through all levels, so a default or cancel button may sit inside a group or
// a tab. Signature and number must both match.
bool containsID(const std::vector<NibControl>& controls, const ControlID& id) {
  for (const auto& c : controls) {
    if ((c.id.signature == id.signature && c.id.id == id.id) || containsID(c.subviews, id)) return true;
  }
  return false;
}

// The version may be left out, but if given it must be 1. Windows are added one by one, so after a
// failure the map may hold the earlier ones; readNib then discards the whole nib.
bool Reader::readRoot(Node root, std::map<std::string, NibWindow>* windows) {
  if (!isType(root, CFDictionaryGetTypeID())) return fail("top", "expected a dictionary");
  Node list = nullptr;
  for (auto& [key, value] : entries(root)) {
    if (key == "windows") {
      list = value;
    } else if (key == "version") {
      SInt64 v = 0;
      if (!readInt(value, "version", 1, 1, &v)) return false;
    } else {
      return fail("top", "unknown key \"" + key + "\"");
    }
  }
  if (!list || !isType(list, CFDictionaryGetTypeID())) return fail("top", "needs a dictionary \"windows\"");
  for (auto& [name, value] : entries(list)) {
    NibWindow w;
    std::string where = "window \"" + name + "\"";
    if (!readWindow(value, where, &w)) return false;
    // Checked after readWindow has returned, when the controls are complete. A window that names
    // neither button passes.
    for (const auto* id : {&w.defaultButton, &w.cancelButton}) {
      if (*id && !containsID(w.controls, **id)) return fail(where, "its default or cancel button is not among its controls");
    }
    (*windows)[name] = std::move(w);
  }
  return true;
}

// Whether the bytes start (after white space or a byte order mark) like XML in UTF-8. UTF-16
// text, which starts with '<' and a zero byte in little-endian order, is not a nib.
bool looksLikeXML(const char* bytes, size_t length) {
  size_t i = 0;
  // The casts matter where char is signed: there the byte 0xEF would read as -17 and never equal
  // 0xEF.
  if (length >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF && static_cast<unsigned char>(bytes[1]) == 0xBB &&
      static_cast<unsigned char>(bytes[2]) == 0xBF)
    i = 3;
  while (i < length && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  return i < length && bytes[i] == '<' && (i + 1 == length || bytes[i + 1] != '\0');
}

}  // namespace

// What an IBNibRef points to: the descriptions keyed by UTF-8 window name. It holds nothing of the
// input bytes or of the property list tree, both of which may go once readNib returns.
struct OpaqueIBNibRef {
  std::map<std::string, NibWindow> windows;
};

namespace {

// Every refusal of the contents prints a line to stderr and gives the same status, so the text is
// the only place that tells the reasons apart. *outNibRef is set at the very end, after the whole
// nib has been accepted.
OSStatus readNib(const char* bytes, size_t length, const std::string& source, IBNibRef* outNibRef) {
  *outNibRef = nullptr;
  auto complain = [&](const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", source.c_str(), what.c_str());
    return static_cast<OSStatus>(kIBCarbonRuntimeObjectNotOfRequestedType);
  };
  if (length > kMaxNibBytes) return complain("nib file too large");
  if (!looksLikeXML(bytes, length)) return complain("not an XML property list");
  // The Core Foundation reader checks the document (structure, nesting depth, NUL characters,
  // UTF-8) and reads integers exactly or refuses them, naming the line; its tree is what the
  // schema is read from.
  CFRef<CFDataRef> data(CFDataCreateWithBytesNoCopy(nullptr, reinterpret_cast<const UInt8*>(bytes),
                                                    static_cast<CFIndex>(length), kCFAllocatorNull));
  // The data object borrows the caller's bytes, and kCFAllocatorNull keeps it from freeing them.
  // The buffer therefore has to stay put until this function is done.
  if (!data) return memFullErr;
  CFStringRef reason = nullptr;
  CFRef<CFPropertyListRef> root(CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, &reason));
  // The caller of the parser owns the error string, so it is wrapped at once and released on every
  // path.
  CFRef<CFStringRef> why(reason);
  if (!root) return complain("not a readable property list (" + TBUtf8(TBStringFromCF(why.get())) + ")");
  auto nib = std::make_unique<OpaqueIBNibRef>();
  Reader reader(source);
  if (!reader.readRoot(root.get(), &nib->windows)) {
    std::fprintf(stderr, "%s\n", reader.error().c_str());
    return kIBCarbonRuntimeObjectNotOfRequestedType;
  }
  *outNibRef = nib.release();
  return noErr;
}

OSStatus readNibFile(const std::string& path, IBNibRef* outNibRef) {
  std::string bytes;
  int status = PlatformBase::ReadRegularFile(path, PlatformBase::kNibMaxBytes, bytes);
  // A file that does not exist is an ordinary answer and stays silent; other failures are printed
  // because the status returned below is the same for both.
  if (status != 0 && status != -ENOENT && status != -ENOTDIR)
    std::fprintf(stderr, "%s: %s\n", path.c_str(), PlatformBase::FileStatusText(status, PlatformBase::kNibMaxBytes).c_str());
  if (status != 0) return kIBCarbonRuntimeCantFindNibFile;
  return readNib(bytes.data(), bytes.size(), path, outNibRef);
}

// Builds one control (and its subviews) of a nib window.
OSStatus buildControl(OpaqueWindowPtr* window, OpaqueControlRef* parent, const NibControl& desc) {
  OpaqueControlRef* c = TBNewControl(window, desc.kind, desc.bounds);
  if (!c) return memFullErr;
  // The window's own controls come with a null parent and are not embedded here.
  if (parent) {
    OSErr status = EmbedControl(c, parent);
    if (status != noErr) return status;
  }
  c->id = desc.id;
  c->title = desc.title;
  if (desc.text) TBSetFieldText(c, *desc.text);
  // The items go straight into the menu record and the change is announced once after the last of
  // them, also when there are none.
  if (c->menu) {
    for (const auto& text : desc.items) {
      MenuItemRecord item;
      item.text = text;
      c->menu->items.push_back(std::move(item));
    }
    TBMenuItemCountChanged(c->menu);  // a popup or tab, whose minimum is 1, then shows its first item
  }
  // These come after the menu step so that numbers given in the nib win over any it set. The value
  // is clamped last, once both limits are in place; clamping earlier would measure it against the
  // control's initial limits. The reader lets through a value of 5 with a minimum of 10, for
  // example.
  if (desc.minimum) c->minimum = *desc.minimum;
  if (desc.maximum) c->maximum = *desc.maximum;
  if (desc.value) c->value = *desc.value;
  TBClampValue(c);
  c->command = desc.command;
  c->visible = desc.visible;
  c->enabled = desc.enabled;
  if (desc.font) {
    if (desc.font->size) {
      c->font.flags |= kControlUseSizeMask;
      c->font.size = *desc.font->size;
    }
    if (desc.font->bold) {
      c->font.flags |= kControlUseFaceMask;
      // Bold given as false still sets the face flag, which asks for a plain face; leaving bold
      // out sets no flag at all.
      c->font.style = *desc.font->bold ? 1 : 0;
    }
    if (desc.font->justification) {
      c->font.flags |= kControlUseJustMask;
      c->font.just = *desc.font->justification;
    }
  }
  // Keyed by creator and tag together, so when a nib lists the same pair twice, the later entry
  // replaces the earlier.
  for (const auto& p : desc.properties) c->properties[{p.creator, p.tag}] = p.bytes;
  for (const auto& sub : desc.subviews) {
    OSStatus status = buildControl(window, c, sub);
    if (status != noErr) return status;
  }
  return noErr;
}

}  // namespace

extern "C" {

OSStatus TBCreateNibReferenceFromData(const void* bytes, size_t length, IBNibRef* outNibRef) {
  if (!outNibRef) return paramErr;
  *outNibRef = nullptr;
  // Null bytes with a length of 0 get past this test and are then refused as not being XML,
  // without being read.
  if (!bytes && length) return paramErr;
  return TBGuard([&]() -> OSStatus { return readNib(static_cast<const char*>(bytes), length, "nib data", outNibRef); });
}

OSStatus TBCreateNibReferenceFromFile(const char* path, IBNibRef* outNibRef) {
  if (!outNibRef) return paramErr;
  *outNibRef = nullptr;
  if (!path) return paramErr;
  return TBGuard([&]() -> OSStatus { return readNibFile(path, outNibRef); });
}

// Finds the resource with the extension nib in the bundle and goes on as for a plain path. A
// missing resource and a path that does not fit the buffer both give
// kIBCarbonRuntimeCantFindNibFile.
OSStatus CreateNibReferenceWithCFBundle(CFBundleRef inBundle, CFStringRef inNibName, IBNibRef* outNibRef) {
  if (!outNibRef) return paramErr;
  *outNibRef = nullptr;
  if (!inBundle || !inNibName) return paramErr;
  return TBGuard([&]() -> OSStatus {
    CFRef<CFURLRef> url(CFBundleCopyResourceURL(inBundle, inNibName, CFSTR("nib"), nullptr));
    if (!url) return kIBCarbonRuntimeCantFindNibFile;
    char path[4096];
    if (!CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(path), sizeof path))
      return kIBCarbonRuntimeCantFindNibFile;
    return readNibFile(path, outNibRef);
  });
}

// The arguments are checked by the function it calls, including a main bundle that could not be
// had.
OSStatus CreateNibReference(CFStringRef inNibName, IBNibRef* outNibRef) {
  return CreateNibReferenceWithCFBundle(CFBundleGetMainBundle(), inNibName, outNibRef);
}

// Frees all the descriptions, so the reference must not be used afterwards. A null reference does
// nothing.
void DisposeNibReference(IBNibRef inNibRef) { delete inNibRef; }

// The names come out in the map's order, sorted by their UTF-8 bytes and not as the file lists
// them. The caller owns the array and releases it.
OSStatus TBCopyNibWindowNames(IBNibRef inNibRef, CFArrayRef* outNames) {
  if (!outNames) return paramErr;
  *outNames = nullptr;
  if (!inNibRef) return paramErr;
  return TBGuard([&]() -> OSStatus {
    CFRef<CFMutableArrayRef> names(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!names) return memFullErr;
    for (const auto& entry : inNibRef->windows) {
      CFRef<CFStringRef> name(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(entry.first.data()),
                                                      static_cast<CFIndex>(entry.first.size()), kCFStringEncodingUTF8,
                                                      false));
      if (!name) return memFullErr;
      // The array retains the name, so the local reference may let go of its own at the end of
      // each round.
      CFArrayAppendValue(names.get(), name.get());
    }
    *outNames = names.release();
    return noErr;
  });
}

// Each call builds a fresh window and leaves the nib unchanged. *outWindow stays NULL unless
// everything was built, so a caller does not see a half-filled window.
OSStatus CreateWindowFromNib(IBNibRef inNibRef, CFStringRef inName, WindowRef* outWindow) {
  if (!outWindow) return paramErr;
  *outWindow = nullptr;
  if (!inNibRef || !inName) return paramErr;
  return TBGuard([&]() -> OSStatus {
    auto it = inNibRef->windows.find(TBUtf8(TBStringFromCF(inName)));
    if (it == inNibRef->windows.end()) return kIBCarbonRuntimeCantFindObject;
    const NibWindow& desc = it->second;
    WindowRef window = nullptr;
    OSStatus status = CreateNewWindow(desc.windowClass, kWindowNoAttributes, &desc.bounds, &window);
    if (status != noErr) return status;
    // An exception has to be caught here, while the window is still at hand: past this point
    // nothing would dispose of it. It is turned into a status and joins the same clean-up as an
    // ordinary failure.
    try {
      window->title = desc.title;
      for (const auto& c : desc.controls) {
        status = buildControl(window, nullptr, c);
        if (status != noErr) break;
      }
    } catch (...) {
      status = memFullErr;
    }
    if (status != noErr) {
      DisposeWindow(window);
      return status;
    }
    // The buttons are looked up after the loop because they can be any control at any depth. A
    // look-up that fails leaves the window without that button and is not an error.
    ControlRef button = nullptr;
    if (desc.defaultButton && GetControlByID(window, &*desc.defaultButton, &button) == noErr)
      window->defaultButton = button;
    if (desc.cancelButton && GetControlByID(window, &*desc.cancelButton, &button) == noErr)
      window->cancelButton = button;
    *outWindow = window;
    return noErr;
  });
}

}  // extern "C"
