// TkxCatalogBase: reads one catalog's contents file (base + ".cat") and tree
// file (base + ".tre") by byte range and makes small in-place changes.
//
// File names are matched without regard to case ("X.Cat" serves as X's
// contents file). Every operation opens, works and closes: no file stays open
// between calls.
//
// The lines of both files (headers, entry lines, block lines, tree lines)
// are read and written through kxCatalogLines.h; docs/file-formats.md gives
// the files byte by byte. One media section: header, volume label, serial,
// the root's entry lines, then the blocks depth-first. CatStart is the offset
// of the header's first byte, CatEnd that of the section's last LF; the tree
// file holds per media its header and "path;offset" lines pointing at each
// folder's first entry line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/store/kxCatalogSections.h"
#include "engine/store/kxFileOperations.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxObject.h"
#include "engine/store/kxStringList.h"

namespace dorv {

class TkxMediaBase;

// The eight counters of a range (32-bit counts, 64-bit byte sums), added to
// and never reset by RangeTotals.
struct TkxRangeTotals {
  int32_t Files = 0;
  int32_t Folders = 0;
  int32_t FilesInArchives = 0;
  int32_t FoldersInArchives = 0;
  int64_t Bytes = 0;
  int64_t BytesInArchives = 0;
  int64_t ArchiveBytes = 0;
  int32_t Archives = 0;
  bool operator==(const TkxRangeTotals&) const = default;
};

class TkxCatalogBase : public TkxObject, public IkxCatalogClient {
 public:
  // archives answers which names are archives (the plug-in host); it must
  // outlive this object.
  explicit TkxCatalogBase(const IkxArchiveClassifier& archives,
                          IkxFileSystem& fs = RealFileSystem())
      : archives_(archives), fs_(fs) {}
  const char* ClassName() const override { return "TkxCatalogBase"; }

  // basePath: native path without extension; empty clears both names.
  // Reads go to the files as the last committed change left them
  // (ReadableView, kxCatalogFiles.h), so a reader never sees a half-replaced
  // catalog and never writes; every change takes the writer lock.
  void SetBaseName(const std::string& basePath) override;
  const std::string& BaseName() const { return baseName_; }
  const std::string& CatFileName() const { return catFileName_; }
  const std::string& TreFileName() const { return treFileName_; }
  IkxFileSystem& FileSystem() const { return fs_; }

  // Raises EkxError when a name is unset or a file is missing.
  void VerifyFiles() const;
  // Checks every media's section boundaries in both files against the media
  // table before a listing relies on them, and returns how far the recorded
  // sections reach (kxCatalogSections.h). The three files are those of the
  // readable view (ReadableView), which the later reads of this object use
  // too. Raises the damage error (CatalogDamage) or EInOutError.
  TkxCatalogExtent VerifySections() const;
  // 0 when the file does not exist.
  int64_t CatFileSize() const;
  int64_t TreFileSize() const;

  // The entry lines of the block whose first entry line starts at start, up
  // to end or the next block (or header) line: folders (size "D") and
  // archives first, then the files, each group in file order. start == end
  // gives an empty list without opening a file.
  TStringList ListFolder(int32_t start, int32_t end) const;
  // Adds to total the size of the first entry of the range whose name equals
  // name ignoring ASCII case; total is unchanged when none does.
  void AddEntrySize(int32_t start, int32_t end, const std::string& name, int64_t& total) const;
  // Adds the counts and sizes of the range's entry lines to totals. inArchive
  // tells whether the range begins inside an archive; every block line sets
  // it anew. Header lines are not counted.
  void RangeTotals(int32_t start, int32_t end, bool inArchive, TkxRangeTotals& totals) const;
  // Loads the tree section (treStart, treEnd) after its header line:
  //  pathsInOrder  every folder path in file order (the root "" first)
  //  flags         "0" per path
  //  sortedPaths   the paths sorted by CompareTextIgnoringCase, each once
  //                (of paths differing only in case the first read is kept)
  //  offsetsBySortedPath  parallel to sortedPaths: "offset;n", the decimal
  //                contents offset and the path's index in pathsInOrder.
  // The lists are added to. A line without ';' or an offset past the end of
  // the contents file raises EkxError (a damaged tree file).
  void ReadTree(int32_t treStart, int32_t treEnd, TStringList& offsetsBySortedPath,
                TStringList& sortedPaths, TStringList& pathsInOrder, TStringList& flags) const;
  // Every line of the tree section (treStart, treEnd) after its header, in
  // file order: the folder paths (the root "" first) and the contents offsets
  // of their first entry lines, folders differing only in case included.
  // Raises as ReadTree.
  void ReadTreeLines(int32_t treStart, int32_t treEnd, TStringList& paths,
                     std::vector<int64_t>& offsets) const;
  // The same lines handed to line one at a time, for readers that keep them
  // in a form of their own (the path is valid during the call).
  void ForEachTreeLine(
      int32_t treStart, int32_t treEnd,
      const std::function<void(std::string_view path, int64_t offset)>& line) const;
  // Writes 0x1F over the header's first byte at catStart (which must hold a
  // header byte 0x1E or 0x1F, else EkxError), in place, under the writer
  // lock. DeleteMedia does not use it: it drops the media in one rewrite.
  void MarkMediaDeleted(int32_t catStart);
  // Writes a media's new name (cut to the 32 bytes of a media record) into
  // its header line at catStart, into the same header of the tree file and
  // into its record, in one replacement of the three files under the writer
  // lock (as the compaction's). A name that fits the header's name part keeps
  // the header's length, padded with blanks; a longer one moves every later
  // offset. mediaBase must be set to this catalog; the record of the media
  // may already carry the new name.
  // An empty name or one with control bytes is refused (EkxError).
  void WriteMediaName(const std::string& name, int32_t catStart, TkxMediaBase& mediaBase);
  // Drops every media marked deleted from the three files and recomputes the
  // remaining medias' ranges (kxMediaRemoval.h). mediaBase is pointed at this
  // catalog first.
  void CompactCatalog(TkxMediaBase& mediaBase);

  // Creates the folder when missing and the three empty files base + ".dat",
  // ".tre", ".cat". Refuses (EkxError) when any file of a catalog of that
  // name already exists, so an existing catalog is never emptied.
  void CreateCatalogFiles(const std::string& basePath);

  // When catalogsDir does not exist yet: creates it and moves every *.dat,
  // *.cat and *.tre of dataDir into it (catalogs of old installations lay
  // beside the program). Without such files only the folder is created.
  static void MoveLegacyCatalogs(const std::string& dataDir, const std::string& catalogsDir,
                                 IkxFileOperations& ops);

 protected:
  const IkxArchiveClassifier& archives_;
  IkxFileSystem& fs_;
  std::string baseName_;
  mutable std::string catFileName_;
  mutable std::string treFileName_;

 private:
  void ResolveFiles() const;
};

}  // namespace dorv
