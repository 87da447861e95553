// Code texts in the system encoding (UTF-8): cutting them to a byte limit without breaking a
// character, and moving them between the pane's fields and the record's 80-byte buffers.
#pragma once

#include <Plugin/AccountingContext.h>
#include <Toolbox/Toolbox.h>

#include <cstddef>

// The longest prefix of text[0, length) of at most limit bytes that ends on a character
// boundary: a cut never leaves the leading bytes of a multi-byte character behind.
std::size_t CharacterBoundaryPrefix(const char* text, std::size_t length, std::size_t limit) noexcept;

// Copies text into buffer (bufferSize bytes), cut on a character boundary to at most
// bufferSize - 1 bytes, and NUL-terminates it. A null text gives an empty buffer.
void CopyCodeText(const char* text, char* buffer, std::size_t bufferSize) noexcept;

// Reads the field's current text ('text' data) into an 80-byte buffer, cut to 79 bytes on a
// character boundary. False, with the buffer unchanged, when the field is null or has no text
// data.
bool ReadFieldText(ControlRef field, char (&buffer)[kAccountingTextBufferSize]) noexcept;

// Gives the field the text under tag ('text' or 'pass' data), its length without the
// terminator. A null field does nothing.
void WriteFieldText(ControlRef field, ResType tag, const char* text) noexcept;
