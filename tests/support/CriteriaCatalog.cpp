/*
 * Writes a fixed catalog of two discs and reads its .cat file back into a flat list of entries,
 * with small predicates to judge them by name. ReadPlainEntries goes line by line, carrying the
 * current media and folder from their marker lines to the entries below. Folder sizes are added in
 * a second pass when a media ends, as a folder's contents follow its own line.
 */
#include "CriteriaCatalog.h"

#include <fstream>
#include <regex>
#include <set>

#include "CatalogWriter.h"
#include "engine/store/kxPackedNumbers.h"

namespace dorv::test {

namespace {

constexpr int64_t K = 1024, M = 1024 * 1024;

// Packs the date into the high 16 bits, with the year counted from 1980, and leaves the seconds at
// zero. 1 March 2020 gives 40 << 9 | 3 << 5 | 1 = 20577 there.
uint32_t Dos(int y, int mo, int d, int h = 12, int mi = 0) {
  return uint32_t(y - 1980) << 25 | uint32_t(mo) << 21 | uint32_t(d) << 16 | uint32_t(h) << 11 |
         uint32_t(mi) << 5;
}

}  // namespace

TCriteriaCatalog::TCriteriaCatalog() {
  TestMedia one{"Disc 1"};
  // The two accented names differ in encoding: one holds UTF-8 bytes, the other a single 0xE9
  // byte.
  one.root = {FolderLine("Photos", Dos(2020, 3, 1)),
              FolderLine("Music", Dos(2018, 1, 1)),
              FileLine("notes.txt", 500, Dos(2019, 5, 1, 0, 0)),
              FileLine("backup.zip", 2 * M, Dos(2023, 7, 7)),
              FileLine("Caf\xc3\xa9.jpg", M + 1, Dos(2021, 12, 31, 23, 58)),
              FileLine("caf\xe9.png", K, Dos(2021, 1, 1)),
              FileLine("movie.MKV", 700 * M, Dos(2022, 2, 2))};
  one.blocks = {
      {"Photos",
       {FileLine("IMG_0001.JPG", 3 * M, Dos(2020, 1, 1, 0, 0)),
        FileLine("img_0002.jpeg", 512 * K, Dos(2020, 12, 31, 23, 58)), FolderLine("Raw")}},
      {"Photos\\Raw", {FileLine("dsc01.nef", 20 * M, Dos(2020, 6, 15))}},
      {"Music", {FileLine("song.mp3", 4 * M), FileLine("song.flac", 30 * M)}},
      {"backup.zip", {FolderLine("docs"), FileLine("report.pdf", 100000)}},
      {"backup.zip\\docs", {FileLine("letter.docx", 2000, Dos(2024, 2, 29))}}};
  TestMedia two{"Disc 2"};
  two.root = {FileLine("IMG_0001.JPG", 5 * M, Dos(2025, 1, 1)), FolderLine("Empty")};
  WriteCatalog(base, {one, two});
  entries = ReadPlainEntries(base + ".cat");
}

std::vector<TEntry> ReadPlainEntries(const std::string& catFile) {
  std::vector<TEntry> entries;
  std::ifstream in(catFile, std::ios::binary);
  std::string line, media, folder;
  int skip = 0;
  size_t mediaStart = 0;
  // Gives each folder the bytes of all files below it, at any depth, except those inside an
  // archive further down. Photos gets 3 MiB + 512 KiB + 20 MiB = 24641536. Starting at mediaStart
  // keeps equal paths on different discs apart.
  auto closeMedia = [&] {
    std::set<std::string> files;  // full paths of the files: archives among them
    for (size_t i = mediaStart; i < entries.size(); ++i) {
      if (!entries[i].isFolder) files.insert(entries[i].folder + entries[i].name);
    }
    for (size_t i = mediaStart; i < entries.size(); ++i) {
      TEntry& f = entries[i];
      if (!f.isFolder) continue;
      // The closing backslash keeps a folder "Data" from matching "Data2\".
      const std::string below = f.folder + f.name + "\\";
      for (size_t j = mediaStart; j < entries.size(); ++j) {
        const TEntry& e = entries[j];
        if (e.isFolder || e.folder.compare(0, below.size(), below) != 0) continue;
        bool inArchive = false;
        // A parent path that is also a file must be an archive. The search starts past the folder
        // itself, so a folder within an archive still counts its own files: docs in backup.zip
        // gets 2000.
        for (size_t cut = below.size(); cut < e.folder.size(); ++cut) {
          if (e.folder[cut] == '\\' && files.count(e.folder.substr(0, cut))) inArchive = true;
        }
        if (!inArchive) f.bytes += e.bytes;
      }
    }
    mediaStart = entries.size();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (skip > 0) {
      --skip;
      continue;
    }
    if (line[0] == '\x1e') {
      closeMedia();
      media = line.substr(1);
      while (media.back() == ' ') media.pop_back();
      folder.clear();
      // Passes over the label and serial lines, which are not entries.
      skip = 2;
    } else if (line[0] == '\xaf') {
      folder = line.substr(1) + "\\";
    } else {
      TEntry e;
      e.name = line.substr(0, line.find(';'));
      const std::string time =
          line.substr(line.find(';') + 1, line.rfind(';') - line.find(';') - 1);
      const std::string size = line.substr(line.rfind(';') + 1);
      e.folder = folder;
      e.media = media;
      e.isFolder = size == "D";
      e.bytes = e.isFolder ? 0 : UnpackNumber(size);
      const uint32_t date = uint32_t(UnpackNumber(time)) >> 16;
      // The day as a yyyymmdd number: 20577 becomes 2020 * 10000 + 3 * 100 + 1 = 20200301.
      e.day = ((date >> 9) + 1980) * 10000 + ((date >> 5) & 15) * 100 + (date & 31);
      entries.push_back(e);
    }
  }
  // No header follows the last media, so its folders are summed here.
  closeMedia();
  return entries;
}

std::string Ext(const TEntry& e) {
  std::string ext = e.name.substr(e.name.rfind('.') + 1);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  // Without a dot, rfind + 1 wraps to 0 and ext is the whole name, so that case returns an empty
  // string.
  return e.name.find('.') == std::string::npos ? "" : ext;
}
bool Image(const TEntry& e) {
  return !e.isFolder && std::set<std::string>{"jpg", "jpeg", "png", "nef"}.count(Ext(e));
}
// Finds the pattern anywhere in text; a match of the whole text needs anchors in the pattern.
bool Matches(const std::string& text, const char* pattern, bool caseless) {
  auto flags = std::regex::ECMAScript | (caseless ? std::regex::icase : std::regex::ECMAScript);
  return std::regex_search(text, std::regex(pattern, flags));
}
// Folds only a to z and leaves other bytes alone, so word must be given in capitals to be found.
bool Upper(const std::string& text, const char* word) {
  std::string up = text;
  for (char& c : up) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return up.find(word) != std::string::npos;
}

}  // namespace dorv::test
