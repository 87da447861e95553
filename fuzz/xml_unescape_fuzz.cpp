// Fuzzes XML entity unescaping. The first byte picks a caller's entity table (bit 0) and the
// reading of the input through the look-ahead buffer (bit 1); the rest is the text, as UTF-8, or
// as Latin-1 when it is not valid UTF-8. Whatever the text, the call must give a string that
// holds no lone surrogate, the same from both readers; text without "&" comes back unchanged,
// and without a caller's table the result is never longer than the text.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Support/XMLUnescape.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<UniChar> unitsOf(CFStringRef string) {
  std::vector<UniChar> units(static_cast<size_t>(CFStringGetLength(string)));
  CFStringGetCharacters(string, CFRangeMake(0, static_cast<CFIndex>(units.size())), units.data());
  return units;
}

bool holdsLoneSurrogate(const std::vector<UniChar>& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    if (units[i] >= 0xD800 && units[i] <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return true;
      ++i;
    } else if (units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

CFDictionaryRef makeEntities() {
  CFMutableDictionaryRef entities =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(entities, CFSTR("amp"), CFSTR("and"));
  CFDictionarySetValue(entities, CFSTR(""), CFSTR("[empty]"));
  CFDictionarySetValue(entities, CFSTR("#65535"), CFSTR("\U0001F600"));
  CFDictionarySetValue(entities, CFSTR("nbsp"), CFSTR("\u00A0"));
  return entities;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CFDictionaryRef gEntities = makeEntities();
  if (size == 0) return 0;
  uint8_t options = data[0];
  const UInt8* text = data + 1;
  CFIndex length = static_cast<CFIndex>(size - 1);
  CFRef<CFStringRef> input(CFStringCreateWithBytes(nullptr, text, length, kCFStringEncodingUTF8, false));
  if (!input) input.reset(CFStringCreateWithBytes(nullptr, text, length, kCFStringEncodingISOLatin1, false));
  if (!input) std::abort();
  CFDictionaryRef entities = (options & 1) ? gEntities : nullptr;
  XMLUnescape::Reading reading =
      (options & 2) ? XMLUnescape::Reading::kLookAheadBuffer : XMLUnescape::Reading::kStorageWhenAvailable;

  CFRef<CFMutableStringRef> result(
      XMLUnescape::CreateStringByUnescapingEntities(nullptr, input.get(), entities, reading));
  if (!result) std::abort();
  std::vector<UniChar> in = unitsOf(input.get());
  std::vector<UniChar> out = unitsOf(result.get());
  if (holdsLoneSurrogate(out)) std::abort();

  bool plain = true;
  for (UniChar u : in) plain = plain && u != '&';
  if (plain && out != in) std::abort();
  if (!entities && out.size() > in.size()) std::abort();

  XMLUnescape::Reading other = reading == XMLUnescape::Reading::kLookAheadBuffer
                                   ? XMLUnescape::Reading::kStorageWhenAvailable
                                   : XMLUnescape::Reading::kLookAheadBuffer;
  CFRef<CFMutableStringRef> again(XMLUnescape::CreateStringByUnescapingEntities(nullptr, input.get(), entities, other));
  if (!again || unitsOf(again.get()) != out) std::abort();
  return 0;
}
