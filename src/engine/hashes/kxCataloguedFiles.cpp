/*
 * Reads medias from a catalog and lists the files their contents sections record outside archives.
 * ReadCataloguedMedia and ReadCataloguedMedias work inside ReadOneState, where CommittedRecords
 * gives the checked media table and SectionOf cuts a media's bytes out of the contents file.
 * FilesOutsideArchives parses such a section without touching the catalog. It relies on an
 * archive's entry coming before the blocks listed under it.
 */
#include "engine/hashes/kxCataloguedFiles.h"

#include <algorithm>
#include <unordered_set>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxCatalogState.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxMediaIdentity.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

// A block lies inside an archive when it, or a folder above it, is the path
// of a file: the walk lists an archive's entries under the archive's own
// path, after the entry of the archive file itself.
bool InsideArchive(std::string_view block, const std::unordered_set<std::string>& files) {
  // For the block a\b.zip\c the paths looked up are a, a\b.zip and a\b.zip\c, so an archive at any
  // level above is found.
  for (size_t at = 0; at <= block.size(); ++at) {
    if (at == block.size() || block[at] == '\\') {
      if (files.count(std::string(block.substr(0, at))) != 0) return true;
    }
  }
  return false;
}

std::vector<MediaRecord> CommittedRecords(const TkxCatalogView& view) {
  std::vector<MediaRecord> records = ReadMediaTable(view.Dat);
  if (view.DatLimit >= 0) {
    // DatLimit counts bytes, so the division gives whole records, and min keeps resize from adding
    // blank ones. The cut comes first so that records past the limit are not passed to
    // CheckCatalogSections.
    records.resize(std::min(records.size(), size_t(view.DatLimit / kMediaRecordSize)));
  }
  CheckCatalogSections(view.Cat, view.Tre, records);
  return records;
}

// CatEnd is the position of the last byte itself: 100 to 149 is 50 bytes.
std::string SectionOf(const TkxFileReader& cat, const MediaRecord& r) {
  return cat.ReadExactly(r.CatStart, size_t(int64_t(r.CatEnd) - r.CatStart + 1));
}

}  // namespace

std::vector<TkxCataloguedFile> FilesOutsideArchives(std::string_view section,
                                                    const std::string& rootPath) {
  std::vector<TkxCataloguedFile> out;
  std::unordered_set<std::string> filePaths;
  std::string root = rootPath;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  // With "/" cleared, the slash added below gives "/a/b" rather than "//a/b".
  if (root == "/") root.clear();
  // Whether the block of the entries now read lies inside an archive, told
  // once a block (the media's root never does).
  std::string seenBlock;
  bool skipping = false;
  ForEachSectionEntry(
      section, [&](const std::string& block, const TkxEntryFields& fields, std::string_view line) {
        if (block != seenBlock) {
          seenBlock = block;
          skipping = InsideArchive(block, filePaths);
        }
        if (skipping || fields.IsFolder()) return;
        TkxCataloguedFile file;
        file.Path = EntryPath(block, fields.Name);
        // Tests rootPath, not root, because root is also empty when "/" was asked for.
        if (!rootPath.empty()) {
          file.RealPath = file.Path;
          std::replace(file.RealPath.begin(), file.RealPath.end(), '\\', '/');
          file.RealPath = root + "/" + file.RealPath;
        }
        file.Size = UnpackNumber(fields.Size);
        file.Time = uint32_t(UnpackNumber(fields.Time));
        file.Line = std::string(line);
        // Only files kept here enter the set. Blocks of an archive within an archive are still
        // skipped, as the outer archive's path is a prefix of theirs.
        filePaths.insert(file.Path);
        out.push_back(std::move(file));
      });
  return out;
}

TkxCataloguedMedia ReadCataloguedMedia(const std::string& basePath, const std::string& name) {
  return ReadOneState(basePath, [&] {
    const TkxCatalogView view = ReadableView(TkxCatalogFiles::Of(basePath));
    TkxCataloguedMedia media;
    media.Records = CommittedRecords(view);
    const int32_t index = FindLiveMedia(media.Records, name);
    if (index < 0) throw EkxError("Media not found: " + name);
    media.Record = media.Records[size_t(index)];
    media.Section = SectionOf(TkxFileReader(view.Cat), media.Record);
    return media;
  });
}

std::vector<TkxCataloguedMedia> ReadCataloguedMedias(const std::string& basePath) {
  return ReadOneState(basePath, [&] {
    const TkxCatalogView view = ReadableView(TkxCatalogFiles::Of(basePath));
    const std::vector<MediaRecord> records = CommittedRecords(view);
    const TkxFileReader cat(view.Cat);
    std::vector<TkxCataloguedMedia> medias;
    for (const MediaRecord& r : records) {
      // Deleted records are still present in the table, so they are passed over before their
      // section is read.
      if (r.Deleted) continue;
      TkxCataloguedMedia media;
      media.Record = r;
      media.Section = SectionOf(cat, r);
      medias.push_back(std::move(media));
    }
    return medias;
  });
}

}  // namespace dorv
