// Conversion of table text between a DBF code page and UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace store {

// Code page marks of the DBF header (byte 29).
namespace codepage {
constexpr uint8_t kNone = 0x00;  // read as Windows-1252
constexpr uint8_t kDos437 = 0x01;
constexpr uint8_t kDos850 = 0x02;
constexpr uint8_t kWindows1252 = 0x03;
constexpr uint8_t kWindows1250 = 0xC8;
constexpr uint8_t kWindows1251 = 0xC9;
}  // namespace codepage

bool CodePageSupported(uint8_t mark);
// e.g. "Windows-1252"; "code page mark 0x7D" for one this store does not know.
std::string CodePageName(uint8_t mark);

// Every byte converts: bytes a code page leaves undefined read as the C1 control of the same
// number, so that reading never fails and FromUtf8(ToUtf8(b)) gives b back.
// An unsupported mark throws StoreError(kNotSupported).
std::string ToUtf8(std::string_view bytes, uint8_t mark);
// Throws StoreError(kEncoding) naming the character and its U+XXXX when the code page cannot
// hold it, and on invalid UTF-8; kNotSupported for an unsupported mark.
std::string FromUtf8(std::string_view utf8, uint8_t mark);

// Upper case of one byte within the code page (ASCII and the accented letters whose upper case
// the code page also holds); other bytes come back unchanged. Unsupported marks: ASCII only.
uint8_t UpperByte(uint8_t byte, uint8_t mark);

}  // namespace store
