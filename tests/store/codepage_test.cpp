// Code page conversion: the Windows-1252 table, round trips, refusals and upper case.
#include "store/codepage.h"

#include <gtest/gtest.h>

#include "store/error.h"

namespace store {
namespace {

using namespace codepage;

std::string Byte(int b) { return std::string(1, static_cast<char>(b)); }

TEST(CodePageTest, Windows1252UpperBlockIsTheRealOne) {
  struct Case {
    int byte;
    const char* utf8;
  } cases[] = {
      {0x80, "€"},
      {0x82, "‚"},
      {0x83, "ƒ"},
      {0x84, "„"},
      {0x85, "…"},
      {0x8A, "Š"},
      {0x8C, "Œ"},
      {0x8E, "Ž"},
      {0x91, "‘"},
      {0x92, "’"},
      {0x93, "“"},
      {0x94, "”"},
      {0x95, "•"},
      {0x96, "–"},
      {0x97, "—"},
      {0x98, "˜"},
      {0x99, "™"},
      {0x9A, "š"},
      {0x9C, "œ"},
      {0x9E, "ž"},
      {0x9F, "Ÿ"},
      {0xA0, "\u00A0"},
      {0xD1, "Ñ"},
      {0xF1, "ñ"},
      {0xE9, "é"},
      {0xFF, "ÿ"},
      // the five bytes the code page leaves undefined read as C1 controls
      {0x81, "\u0081"},
      {0x8D, "\u008D"},
      {0x8F, "\u008F"},
      {0x90, "\u0090"},
      {0x9D, "\u009D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(Byte(c.byte), kWindows1252), c.utf8) << std::hex << c.byte;
    EXPECT_EQ(FromUtf8(c.utf8, kWindows1252), Byte(c.byte)) << std::hex << c.byte;
  }
}

TEST(CodePageTest, EveryByteRoundTripsInEverySupportedCodePage) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (uint8_t mark : {kNone, kWindows1252, kDos437, kDos850, kWindows1250, kWindows1251}) {
    ASSERT_TRUE(CodePageSupported(mark));
    std::string utf8 = ToUtf8(all, mark);
    EXPECT_EQ(FromUtf8(utf8, mark), all) << CodePageName(mark);
  }
}

TEST(CodePageTest, MarkZeroReadsAsWindows1252) {
  EXPECT_EQ(ToUtf8("\xD1"
                   "AND\xDA",
                   kNone),
            "ÑANDÚ");
  EXPECT_EQ(FromUtf8("€", kNone), "\x80");
}

TEST(CodePageTest, OtherCodePagesPlaceTheirLetters) {
  EXPECT_EQ(ToUtf8("\xA5\xA4", kDos437), "Ññ");
  EXPECT_EQ(ToUtf8("\xA5\xA4", kDos850), "Ññ");
  EXPECT_EQ(ToUtf8("\x8A\xB9", kWindows1250), "Šą");
  EXPECT_EQ(ToUtf8("\xC0\xFF", kWindows1251), "Ая");
  EXPECT_EQ(FromUtf8("Ł", kWindows1250), "\xA3");
}

TEST(CodePageTest, RefusesACharacterTheCodePageCannotHold) {
  struct Case {
    const char* utf8;
    uint8_t mark;
    const char* named;
  } cases[] = {
      {"precio en €", kDos437, "\"€\" (U+20AC)"},
      {"Ая", kWindows1252, "\"А\" (U+0410)"},
      {"ok 😀", kWindows1252, "\"😀\" (U+1F600)"},
      {"Ñ", kWindows1251, "\"Ñ\" (U+00D1)"},
  };
  for (const Case& c : cases) {
    try {
      FromUtf8(c.utf8, c.mark);
      ADD_FAILURE() << c.utf8 << " was accepted";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kEncoding);
      EXPECT_NE(e.detail().find(c.named), std::string::npos) << e.detail();
    }
  }
}

// Text is told to be plain ASCII eight bytes at a time: a character beyond ASCII is converted
// wherever it stands, inside a word of eight or in the bytes after the last whole word.
TEST(CodePageTest, ACharacterBeyondAsciiIsConvertedAtAnyPosition) {
  for (size_t at = 0; at < 18; ++at) {
    std::string utf8(18, 'a'), stored(18, 'a');
    utf8.replace(at, 1, "Ñ");
    stored[at] = '\xD1';
    EXPECT_EQ(FromUtf8(utf8, kWindows1252), stored) << at;
  }
}

TEST(CodePageTest, RefusesInvalidUtf8) {
  for (const char* bad : {"\xC3", "a\xC3(", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                          "\xFF", "abcdefgh\xFF", "abcdefghijklmno\x80"}) {
    try {
      FromUtf8(bad, kWindows1252);
      ADD_FAILURE() << "accepted invalid UTF-8";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kEncoding);
      EXPECT_NE(e.detail().find("UTF-8"), std::string::npos) << e.detail();
    }
  }
}

TEST(CodePageTest, UnknownMarksAreNotSupported) {
  EXPECT_FALSE(CodePageSupported(0x7D));
  try {
    ToUtf8("x", 0x7D);
    FAIL();
  } catch (const StoreError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kNotSupported);
    EXPECT_NE(e.detail().find("0x7D"), std::string::npos) << e.detail();
  }
  EXPECT_THROW(FromUtf8("x", 0x7D), StoreError);
}

TEST(CodePageTest, UpperCaseWithinTheCodePage) {
  auto upper = [](const char* utf8, uint8_t mark) {
    std::string bytes = FromUtf8(utf8, mark);
    for (char& c : bytes) c = static_cast<char>(UpperByte(static_cast<uint8_t>(c), mark));
    return ToUtf8(bytes, mark);
  };
  EXPECT_EQ(upper("ñandú ágil über ÿ šœž", kWindows1252), "ÑANDÚ ÁGIL ÜBER Ÿ ŠŒŽ");
  // No upper case in the code page, or none at all: unchanged.
  EXPECT_EQ(upper("ß µ 1 ¿ ÷", kWindows1252), "ß µ 1 ¿ ÷");
  EXPECT_EQ(upper("ñá", kDos437), "Ñá");  // 437 has no Á
  EXPECT_EQ(upper("ñé", kDos850), "ÑÉ");
  EXPECT_EQ(upper("łść", kWindows1250), "ŁŚĆ");
  EXPECT_EQ(upper("жёї", kWindows1251), "ЖЁЇ");
  EXPECT_EQ(UpperByte('q', 0x7D), 'Q');
}

}  // namespace
}  // namespace store
