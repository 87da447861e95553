// Code texts cut on character boundaries, and the fields they come from.
#include <Accounting/AccountingText.h>

#include <PlatformBase/Wipe.h>

#include <cstring>
#include <string>

std::size_t CharacterBoundaryPrefix(const char* text, std::size_t length, std::size_t limit) noexcept {
  if (!text || length <= limit) return text ? length : 0;
  // The byte at the cut starts the first character left out; while it is a continuation byte
  // (10xxxxxx) the cut would split the character before it, so it moves back.
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

void CopyCodeText(const char* text, char* buffer, std::size_t bufferSize) noexcept {
  if (!buffer || bufferSize == 0) return;
  const std::size_t length = text ? std::strlen(text) : 0;
  const std::size_t kept = CharacterBoundaryPrefix(text, length, bufferSize - 1);
  if (kept) std::memcpy(buffer, text, kept);
  buffer[kept] = '\0';
}

bool ReadFieldText(ControlRef field, char (&buffer)[kAccountingTextBufferSize]) noexcept {
  if (!field) return false;
  Size size = 0;
  if (GetControlDataSize(field, kControlEntireControl, kControlEditTextTextTag, &size) != noErr || size < 0) return false;
  try {
    std::string text(static_cast<std::size_t>(size), '\0');
    // The field may hold a code: the copy is wiped however the read ends.
    PlatformBase::WipeAtExit wipe(text);
    Size got = 0;
    if (size > 0 &&
        GetControlData(field, kControlEntireControl, kControlEditTextTextTag, size, text.data(), &got) != noErr)
      return false;
    text.resize(static_cast<std::size_t>(got < size ? got : size));
    CopyCodeText(text.c_str(), buffer, sizeof buffer);
    return true;
  } catch (...) {
    return false;
  }
}

void WriteFieldText(ControlRef field, ResType tag, const char* text) noexcept {
  if (!field) return;
  const char* value = text ? text : "";
  SetControlData(field, kControlEntireControl, tag, static_cast<Size>(std::strlen(value)), value);
}
