// Writes catalogs (.dat, .cat, .tre) in the exact on-disk format, for tests.
//
// A test describes medias as folders of entry lines and gets the three files
// that the scanner would have written for them, with every offset and counter
// filled in:
//
//   TestMedia m{"Disc 1"};
//   m.root = {FolderLine("Docs"), FileLine("a.txt", 1234), FileLine("b.zip", 99)};
//   m.blocks = {{"Docs", {FileLine("c.txt", 5)}},
//               {"b.zip", {FolderLine("inner"), FileLine("x", 3)}},
//               {"b.zip\\inner", {FileLine("y", 4)}}};
//   WriteCatalog(dir / "Catalogs/Test", {m});
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/store/kxMediaRecord.h"

namespace dorv::test {

// 15 June 2024 12:30:00 as a DOS date-time.
constexpr uint32_t kTestDosTime =
    (uint32_t(2024 - 1980) << 25) | (6u << 21) | (15u << 16) | (12u << 11) | (30u << 5);

// "name;<packed time>;<packed size>"
std::string FileLine(const std::string& name, int64_t size, uint32_t dosTime = kTestDosTime);
// "name;<packed time>;D"
std::string FolderLine(const std::string& name, uint32_t dosTime = kTestDosTime);

struct TestBlock {
  std::string path;                // relative, '\' separated; no block line for the root
  std::vector<std::string> lines;  // entry lines (any bytes: tests may pass damaged ones)
};

struct TestMedia {
  TestMedia() = default;
  explicit TestMedia(std::string mediaName) : name(std::move(mediaName)) {}

  std::string name;
  std::string label;                 // "" is written as "-"
  std::string serial = "1a2b-3c4d";  // "" is written as "-"
  // Write an empty label as an empty line, as older programs did (the files
  // the scanner writes today never hold an empty line).
  bool emptyLabelLine = false;
  std::vector<std::string> root;  // entry lines of the root folder
  std::vector<TestBlock> blocks;  // in file order
  bool sortLines = true;          // sort each block's lines as the scanner does
  bool deleted = false;           // header 0x1F and record marked deleted
  // Extra record fields; counters and offsets are computed by the writer.
  MediaRecord record;
};

// The contents and tree sections of one media, starting at the given offsets.
struct WrittenMedia {
  std::string cat, tre;
  MediaRecord record;
};
WrittenMedia RenderMedia(const TestMedia& media, int32_t catStart, int32_t treStart);

// The header line: 0x1E (0x1F when deleted), the name, blanks up to 11.
std::string HeaderLine(const std::string& name, bool deleted = false);

// The explorer's sample media "CD1": Data\ (Photos\ with two pictures,
// backup.zip holding docs\ and Docs\ (folders differing only in case) and
// z.txt, a.bin), Empty\, readme.txt. Data's files hold 1.5 MB.
TestMedia SampleMediaCd1();

// A media that differs by variant (label, comments, date, one file's name and
// size): a root with a folder, a file and a ZIP, a folder with a subfolder
// holding a file over 2 GiB, and the ZIP's own folder. Catalogs of several of
// these have media of distinct content and size.
TestMedia NumberedDisc(const std::string& name, int variant);

// A media as a catalog made on Windows holds it: every name in Windows-1252
// bytes (not valid UTF-8). Media "Fotos F\xE9rias" (Fotos Férias), label
// "F\xC9RIAS"; root: folder "F\xE9rias" (Férias), "Caf\xE9.txt" (Café.txt,
// 10 bytes), "\xDC" "ber.doc" (Über.doc, 20); Férias: "Stra\xDF" "e.jpg"
// (Straße.jpg, 30), "\x80 5.txt" (€ 5.txt, 40), "\xC9t\xE9.png" (Été.png, 50).
TestMedia Windows1252Media();

// Writes basePath + ".dat", ".cat", ".tre" (creating the folder) and returns
// the records as written.
std::vector<MediaRecord> WriteCatalog(const std::string& basePath,
                                      const std::vector<TestMedia>& medias);

}  // namespace dorv::test
