// TkxMediaBase: reads and changes one catalog's media table.
//
// The table (base path + ".dat") is a plain sequence of 451-byte MediaRecords
// (kxMediaRecord.h); record n (0-based) is the media number n of the catalog.
// Bytes past the last whole record belong to no record and are never read.
//
// Every operation opens the table, works and closes it again, also when it
// fails: nothing stays open between calls. Failures of the operating system
// (and a record number outside the table) raise EInOutError; a missing table
// or an unset catalog raises EkxError with the messages of VerifyDatFile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxFileSystem.h"
#include "engine/store/kxInterfaces.h"
#include "engine/store/kxMediaRecord.h"
#include "engine/store/kxObject.h"

namespace dorv {

class TkxMediaBase : public TkxObject, public IkxCatalogClient {
 public:
  explicit TkxMediaBase(IkxFileSystem& fs = RealFileSystem()) : fs_(fs) {}
  const char* ClassName() const override { return "TkxMediaBase"; }

  // basePath is a native path without extension; its ".dat" file is matched
  // without regard to case ("X.DAT" serves too). Empty clears the catalog.
  // Reads go to the table as the last committed change left it
  // (ReadableView, kxCatalogFiles.h): a crash or a change under way in
  // another program never shows a half-replaced or half-added catalog, and
  // nothing is written to read. Every write takes the writer lock; the table
  // is opened for writing only then.
  void SetBaseName(const std::string& basePath) override;
  const std::string& DatFileName() const { return datFileName_; }
  int32_t CachedIndex() const { return cachedIndex_; }

  void VerifyDatFile() const;
  int32_t RecordCount() const;
  // From the cache when index == CachedIndex, else from the file (which then
  // fills the cache).
  void ReadRecord(int32_t index, MediaRecord& record);
  MediaRecord ReadRecord(int32_t index) {
    MediaRecord r;
    ReadRecord(index, r);
    return r;
  }
  // Replaces the whole table with record n changed (never in place), under
  // the writer lock.
  void WriteRecord(int32_t index, const MediaRecord& record);
  // Every record, from one read of the table (a consistent snapshot while
  // another program changes the catalog).
  std::vector<MediaRecord> ReadAllRecords() const;
  // Appends in place under the writer lock (the add's journal covers it).
  // Returns the new record's number (the former RecordCount).
  int32_t AppendRecord(const MediaRecord& record);
  // First record whose Name equals name ignoring the case of a-z (records
  // marked deleted included); -1 when none.
  int32_t IndexOfName(const std::string& name) const;
  bool NameExists(const std::string& name) const { return IndexOfName(name) != -1; }
  // 1 + the largest Name that reads as a whole decimal integer (others count
  // as 0); 1 for an empty table. 64-bit, so numbering goes on past
  // 2147483647; when even that is taken, the smallest positive number no
  // name holds.
  int64_t NextMediaNumber() const;
  void MarkDeleted(int32_t index);
  // Rewrites the table without the records marked deleted, keeping the order.
  // The new table replaces the old one atomically: an interruption leaves the
  // old or the new table, never a mix.
  void Compact();
  void SetCatRange(const std::string& name, int32_t start, int32_t end);
  void SetTreRange(const std::string& name, int32_t start, int32_t end);

 private:
  // The contents-file range (contents) or the tree-file range of a media.
  void SetRange(const std::string& name, int32_t start, int32_t end, bool contents);
  // For reading: the table of the readable view and how many of its bytes
  // count. For writing: the table itself, under the lock.
  TkxFd OpenTable(int64_t* limit = nullptr) const;
  TkxFd OpenTableForWriting() const;
  // Replaces the table with `bytes`, keeping the cache consistent.
  void ReplaceTable(const std::string& bytes);
  void ReadAt(int fd, int32_t index, MediaRecord& record, int64_t limit = -1) const;
  void WriteAt(int fd, int32_t index, const MediaRecord& record);
  int32_t CountOf(int fd, int64_t limit = -1) const;
  template <typename Fn>
  void ForEachRecord(Fn&& fn) const;

  IkxFileSystem& fs_;
  std::string datFileName_;
  std::string baseName_;
  MediaRecord cache_;
  int32_t cachedIndex_ = -1;
};

}  // namespace dorv
