/*
 * Renders described medias into catalog bytes and writes them as three files. RenderMedia builds
 * one media's contents and tree sections together with the record that points into them. Offsets
 * count from the start of the whole file, so WriteCatalog passes in the lengths gathered so far
 * and appends each section at once. Entry lines are parsed again by Count, which derives the
 * record's counters from them.
 */
#include "CatalogWriter.h"

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"
#include "engine/store/kxFields.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxTextOrder.h"

namespace dorv::test {

std::string FileLine(const std::string& name, int64_t size, uint32_t dosTime) {
  return name + ";" + PackNumber(dosTime) + ";" + PackNumber(size);
}

std::string FolderLine(const std::string& name, uint32_t dosTime) {
  return name + ";" + PackNumber(dosTime) + ";D";
}

// "CD1" gets eight blanks, so the line is 12 bytes with its mark; names of 11 bytes or more are
// kept whole.
std::string HeaderLine(const std::string& name, bool deleted) {
  std::string h(1, deleted ? '\x1F' : '\x1E');
  h += name;
  if (name.size() < 11) h.append(11 - name.size(), ' ');
  return h;
}

namespace {

// Adds to r, so the caller must zero the counters first. An archive outside other archives counts
// twice, in Files and Size and in Archives and ArchiveBytes; one inside an archive counts as a
// plain packed file.
void Count(const std::vector<std::string>& lines, bool inArchive,
           const IkxArchiveClassifier& archives, MediaRecord& r) {
  for (const auto& line : lines) {
    std::string size = LastField(line, ';');
    if (size == "D") {
      (inArchive ? r.FoldersInArchives : r.Folders)++;
      continue;
    }
    int64_t bytes = UnpackNumber(size);
    if (!inArchive && archives.IsArchiveFile(FirstField(line, ';'))) {
      r.Archives++;
      r.ArchiveBytes += bytes;
    }
    if (inArchive) {
      r.FilesInArchives++;
      r.BytesInArchives += bytes;
    } else {
      r.Files++;
      r.Size += bytes;
    }
  }
}

}  // namespace

WrittenMedia RenderMedia(const TestMedia& media, int32_t catStart, int32_t treStart) {
  TkxExtensionClassifier archives({"ZIP", "RAR"});
  WrittenMedia out;
  MediaRecord& r = out.record;
  // Copied first so that extra fields such as Comments survive; the fields set below replace
  // whatever the test put there.
  r = media.record;
  r.Name = media.name;
  r.VolumeLabel = media.label;
  r.SerialNumber = media.serial;
  r.Deleted = media.deleted;
  r.Files = r.Folders = r.FilesInArchives = r.FoldersInArchives = r.Archives = 0;
  r.Size = r.BytesInArchives = r.ArchiveBytes = 0;

  // Works on a copy, leaving the test's media as it was. unique drops equal neighbours only, hence
  // the sort before it; lines that differ in any byte, such as docs and Docs, both stay.
  auto sorted = [&](std::vector<std::string> lines) {
    if (media.sortLines) {
      std::sort(lines.begin(), lines.end(), TextLess());
      lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    }
    return lines;
  };
  auto appendLines = [&](const std::vector<std::string>& lines) {
    for (const auto& l : lines) out.cat += l + "\r\n";
  };

  std::string header = HeaderLine(media.name, media.deleted);
  std::string label = media.label.empty() && !media.emptyLabelLine ? "-" : media.label;
  out.cat = header + "\r\n" + label + "\r\n" + (media.serial.empty() ? "-" : media.serial) + "\r\n";
  // The tree header keeps 0x1E even for a deleted media. The root has an empty path, and its
  // offset is that of the first root entry: for "CD1" without a label at catStart 0, 14 + 3 + 11 =
  // 28.
  out.tre = HeaderLine(media.name, false) + "\r\n;" +
            PackNumber(catStart + int32_t(out.cat.size())) + "\r\n";
  auto root = sorted(media.root);
  Count(root, false, archives, r);
  appendLines(root);
  for (const auto& block : media.blocks) {
    out.cat += "\xAF" + block.path + "\r\n";
    // Taken after the block line is appended, so the offset points at the block's first entry, not
    // at its 0xAF line.
    out.tre += block.path + ";" + PackNumber(catStart + int32_t(out.cat.size())) + "\r\n";
    auto lines = sorted(block.lines);
    Count(lines, archives.IsInArchive(block.path), archives, r);
    appendLines(lines);
  }
  r.CatStart = catStart;
  // Ends are inclusive: a section of 28 bytes at 0 ends at 27 and the next one starts at 28.
  r.CatEnd = catStart + int32_t(out.cat.size()) - 1;
  r.TreStart = treStart;
  r.TreEnd = treStart + int32_t(out.tre.size()) - 1;
  return out;
}

TestMedia SampleMediaCd1() {
  TestMedia m{"CD1"};
  m.root = {FolderLine("Data"), FolderLine("Empty"), FileLine("readme.txt", 1000)};
  m.blocks = {
      {"Data", {FolderLine("Photos"), FileLine("backup.zip", 1048576), FileLine("a.bin", 524288)}},
      {"Data\\backup.zip", {FolderLine("docs"), FolderLine("Docs"), FileLine("z.txt", 10)}},
      {"Data\\backup.zip\\docs", {FileLine("d1.txt", 5)}},
      {"Data\\backup.zip\\Docs", {FileLine("d2.txt", 6)}},
      {"Data\\Photos", {FileLine("p1.jpg", 100), FileLine("p2.jpg", 200)}},
      {"Empty", {}},
  };
  return m;
}

TestMedia Windows1252Media() {
  TestMedia m{"Fotos F\xE9rias"};
  m.label = "F\xC9RIAS";
  // Some literals are split because a hex escape takes in every hex digit after it, and the "b" of
  // "ber" is one.
  m.root = {FolderLine("F\xE9rias"), FileLine("Caf\xE9.txt", 10),
            FileLine("\xDC"
                     "ber.doc",
                     20)};
  m.blocks = {{"F\xE9rias",
               {FileLine("Stra\xDF"
                         "e.jpg",
                         30),
                FileLine("\x80 5.txt", 40), FileLine("\xC9t\xE9.png", 50)}}};
  return m;
}

TestMedia NumberedDisc(const std::string& name, int variant) {
  TestMedia m{name};
  m.label = "L" + std::to_string(variant);
  m.record.Comments = "comment " + std::to_string(variant);
  m.record.DateAdded = 45000.5 + variant;
  m.root = {FolderLine("Docs"), FileLine("a" + std::to_string(variant) + ".txt", 10 * variant),
            FileLine("b.zip", 99)};
  // 3000000000 exceeds the largest signed 32-bit value, 2147483647, so sizes must be carried in 64
  // bits.
  m.blocks = {{"Docs", {FileLine("c.txt", 5), FolderLine("Sub")}},
              {"Docs\\Sub", {FileLine("deep.bin", 3000000000LL)}},
              {"b.zip", {FolderLine("inner"), FileLine("x", 3)}},
              {"b.zip\\inner", {FileLine("y", 4)}}};
  return m;
}

std::vector<MediaRecord> WriteCatalog(const std::string& basePath,
                                      const std::vector<TestMedia>& medias) {
  std::filesystem::create_directories(std::filesystem::path(basePath).parent_path());
  std::string dat, cat, tre;
  std::vector<MediaRecord> records;
  for (const auto& m : medias) {
    // The lengths must be read before this media is appended; they are the offsets where its
    // sections begin.
    WrittenMedia w = RenderMedia(m, int32_t(cat.size()), int32_t(tre.size()));
    cat += w.cat;
    tre += w.tre;
    MediaRecordBytes b = EncodeMediaRecord(w.record);
    dat.append(reinterpret_cast<const char*>(b.data()), b.size());
    records.push_back(w.record);
  }
  WriteFile(basePath + ".dat", dat);
  WriteFile(basePath + ".cat", cat);
  WriteFile(basePath + ".tre", tre);
  return records;
}

}  // namespace dorv::test
