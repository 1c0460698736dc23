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

#include "kxEngine/kxFileSystem.h"
#include "kxEngine/kxInterfaces.h"
#include "kxEngine/kxMediaRecord.h"
#include "kxEngine/kxObject.h"

namespace dorv {

class TkxMediaBase : public TkxObject, public IkxCatalogClient {
 public:
  explicit TkxMediaBase(IkxFileSystem& fs = RealFileSystem()) : fs_(fs) {}
  const char* ClassName() const override { return "TkxMediaBase"; }

  // basePath is a native path without extension; its ".dat" file is matched
  // without regard to case ("X.DAT" serves too). Empty clears the catalog.
  // Runs RecoverCatalogFiles first (kxMediaRemoval.h), so a table read right
  // after a crash never belongs to a half-replaced or half-added catalog.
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
  void WriteRecord(int32_t index, const MediaRecord& record);
  // Returns the new record's number (the former RecordCount).
  int32_t AppendRecord(const MediaRecord& record);
  // First record whose Name equals name ignoring the case of a-z (records
  // marked deleted included); -1 when none.
  int32_t IndexOfName(const std::string& name) const;
  bool NameExists(const std::string& name) const { return IndexOfName(name) != -1; }
  // 1 + the largest Name that reads as a whole decimal integer (others count
  // as 0); 1 for an empty table.
  int32_t NextMediaNumber() const;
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
  int OpenTable() const;
  void ReadAt(int fd, int32_t index, MediaRecord& record) const;
  void WriteAt(int fd, int32_t index, const MediaRecord& record);
  int32_t CountOf(int fd) const;
  template <typename Fn>
  void ForEachRecord(Fn&& fn) const;

  IkxFileSystem& fs_;
  std::string datFileName_;
  MediaRecord cache_;
  int32_t cachedIndex_ = -1;
};

}  // namespace dorv
