/*
 * Pins how stored names, whose bytes may be UTF-8 or Windows-1252, are decoded, folded for
 * comparison, ordered, measured and checked. Most tests run a table of byte strings through one
 * function and print the failing name. Decoding comes first in the chain of meaning: folding and
 * ordering must give the same answer for both spellings of a letter, so the tables hold each in
 * both forms. Literals are split after some escapes because a hex escape swallows every hex digit
 * that follows, so "\xDF" directly before "e" would be read as one number.
 */
#include "engine/store/kxNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace dorv;

// Windows-1252 spellings of the names used below.
#define CAFE_1252 "Caf\xE9"
#define EURO_1252 "\x80"

// Bytes that form valid UTF-8 are kept, and the rest is read as Windows-1252. So C3 A9 stays é,
// while C3 with nothing after it is not valid UTF-8 and becomes Ã, written C3 83.
TEST(kxNames, EightBitNamesDecodeAsWindows1252) {
  struct Case {
    const char* stored;
    const char* utf8;
  } cases[] = {
      {"plain", "plain"},
      {"Caf\xC3\xA9", "Caf\xC3\xA9"},  // valid UTF-8 stays as it is
      {CAFE_1252, "Caf\xC3\xA9"},
      {"Stra\xDF"
       "e",
       "Stra\xC3\x9F"
       "e"},
      {"\x80 5", "\xE2\x82\xAC 5"},
      {"\x8A\x9A\x9F", "\xC5\xA0\xC5\xA1\xC5\xB8"},  // Š š Ÿ
      {"\x81", "\xC2\x81"},                          // undefined in the code page
      {"\xC3", "\xC3\x83"},                          // a lone UTF-8 lead byte is Ã
  };
  for (const auto& c : cases) EXPECT_EQ(NameToUtf8(c.stored), c.utf8) << c.stored;
}

TEST(kxNames, FoldingIgnoresCaseOfEveryLetterAndAccentsOnRequest) {
  struct Case {
    // Each row gives both results for one stored name. The fold may change the length: ß becomes
    // SS, so "straße" and "STRASSE" compare equal.
    const char* stored;
    const char* withAccents;
    const char* withoutAccents;
  } cases[] = {
      {"report_1.txt", "REPORT_1.TXT", "REPORT_1.TXT"},
      {"caf\xC3\xA9", "CAF\xC3\x89", "CAFE"},
      {CAFE_1252, "CAF\xC3\x89", "CAFE"},
      {"\xC3\x89t\xC3\xA9", "\xC3\x89T\xC3\x89", "ETE"},  // Été
      {"stra\xC3\x9F"
       "e",
       "STRASSE", "STRASSE"},
      {"Stra\xDF"
       "e",
       "STRASSE", "STRASSE"},
      {"\xC3\xBC"
       "ber",
       "\xC3\x9C"
       "BER",
       "UBER"},  // über
      {"\xDC"
       "BER",
       "\xC3\x9C"
       "BER",
       "UBER"},                                 // ÜBER in Windows-1252
      {"cafe\xCC\x81", "CAF\xC3\x89", "CAFE"},  // decomposed é: compared composed (NFC)
      {"q\xCC\x81", "Q\xCC\x81", "Q"},          // no composed form: the mark stays
      {"\xC5\x82\xC3\xB3"
       "d\xC5\xBA",
       "\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       "LODZ"},  // łódź
      {"\x80", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xCE\xB1\xD0\xB1", "\xCE\x91\xD0\x91", "\xCE\x91\xD0\x91"},  // Greek α, Cyrillic б
      {"\x9C"
       "uvre",
       "\xC5\x92UVRE", "\xC5\x92UVRE"},  // œuvre: a letter of its own
  };
  // The second argument of FoldName keeps accents when true. Without them ł must still become L,
  // although Unicode gives it no decomposition, so dropping combining marks alone would not
  // satisfy the "łódź" row. Œ and € stay in both modes.
  for (const auto& c : cases) {
    EXPECT_EQ(FoldName(c.stored, true), c.withAccents) << c.stored;
    EXPECT_EQ(FoldName(c.stored, false), c.withoutAccents) << c.stored;
  }
}

// Runs of digits compare by value, so "a9b" comes before "a10b" and "img 02" lies between "IMG 2"
// and "IMG 10".
TEST(kxNames, NaturalOrderOfNames) {
  std::vector<std::string> names = {"zeta",
                                    "IMG 10",
                                    "apt-transport-https",
                                    "\xDC"
                                    "ber",
                                    "IMG 2",
                                    "apt",
                                    "uber",
                                    "img 02",
                                    "Uber",
                                    "a10b",
                                    "a9b",
                                    "\xC3\x9C"
                                    "ber2"};
  // std::sort is not stable and needs a strict weak ordering. Names that differ just in case or in
  // leading zeros must therefore not compare as 0, or their places in the expected list could
  // vary.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return CompareNamesNatural(a, b) < 0;
  });
  // Here "Uber" comes before "uber", and both before "Über" although that one is stored as a
  // single 1252 byte. The UTF-8 "Über2" follows it, so the two encodings sort side by side.
  const std::vector<std::string> expected = {"a9b",
                                             "a10b",
                                             "apt",
                                             "apt-transport-https",
                                             "IMG 2",
                                             "img 02",
                                             "IMG 10",
                                             "Uber",
                                             "uber",
                                             "\xDC"
                                             "ber",
                                             "\xC3\x9C"
                                             "ber2",
                                             "zeta"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(CompareNamesNatural("x", "x"), 0);
}

TEST(kxNames, WidthsAndSpellings) {
  // Width counts columns, not bytes: "Café" takes 5 bytes composed and 6 decomposed, yet 4 columns
  // each way, because the combining mark adds none.
  EXPECT_EQ(DisplayWidth("Caf\xC3\xA9"), 4u);
  EXPECT_EQ(DisplayWidth("cafe\xCC\x81"), 4u);
  EXPECT_EQ(DisplayWidth("\xE2\x82\xAC"), 1u);
  // A plain ASCII name has the same bytes in both encodings, so it yields one spelling and no
  // duplicate.
  EXPECT_EQ(NameSpellings("Fotos"), (std::vector<std::string>{"Fotos"}));
  // The stored bytes come first and the UTF-8 form second. A whole path is converted at once, with
  // its backslash left in place.
  EXPECT_EQ(NameSpellings("F\xE9rias\\" CAFE_1252),
            (std::vector<std::string>{"F\xE9rias\\" CAFE_1252, "F\xC3\xA9rias\\Caf\xC3\xA9"}));
}

// Blanks are refused at the ends but allowed inside, as in "Disk 1". Of the names made of dots,
// "." and ".." are refused while "..." passes.
TEST(kxNames, NamesThatWouldBreakFieldsAreRefused) {
  struct Case {
    const char* name;
    TkxNameFault fault;
  } cases[] = {
      {"Disk 1", TkxNameFault::None},
      {"F\xC3\xA9rias", TkxNameFault::None},
      {"", TkxNameFault::Empty},
      {" sp", TkxNameFault::OuterBlanks},
      {"sp ", TkxNameFault::OuterBlanks},
      {"a;b", TkxNameFault::Separator},
      {"a\\b", TkxNameFault::Separator},
      {"C:", TkxNameFault::Separator},
      {"a\tb", TkxNameFault::ControlCharacter},
      {"a\x7F", TkxNameFault::ControlCharacter},
      {".", TkxNameFault::DotName},
      {"..", TkxNameFault::DotName},
      {"...", TkxNameFault::None},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckFieldName(c.name), c.fault) << c.name;
  // The caller supplies the word for the kind of name. The text lists all three separators,
  // whichever of them the name holds.
  EXPECT_EQ(NameFaultMessage(TkxNameFault::Separator, "media", "a;b"),
            "A media name cannot contain ';', '\\' or ':': \"a;b\"");
}
