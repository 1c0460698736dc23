// Reads the bytes of one entry inside an archive through libarchive, as the
// archive plug-ins listed it: entry names split at '/' and '\', empty, "."
// and ".." parts dropped, each part made safe (SafeCatalogName). A path that
// leads through an archive inside the archive is read through that one in
// turn; a compressed single file ("x.gz") holds one entry, whatever its name.
//
// Archives are read as streams: reading on from where the last read ended
// costs nothing extra, a read further back opens the archive again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct archive;

namespace dorv {

class TkxArchiveEntryReader {
 public:
  // Finds the entry (inner: its catalogued path parts). Raises EkxError when
  // the archive does not read or holds no such file, or when the file's size
  // is known and is not `size`.
  TkxArchiveEntryReader(std::string archivePath, std::vector<std::string> inner, int64_t size);
  ~TkxArchiveEntryReader();
  TkxArchiveEntryReader(const TkxArchiveEntryReader&) = delete;
  TkxArchiveEntryReader& operator=(const TkxArchiveEntryReader&) = delete;

  // Up to size bytes from offset into buffer; fewer only at the end of the
  // entry. Raises EkxError when the archive fails midway.
  size_t Read(int64_t offset, char* buffer, size_t size);

 private:
  struct Level;
  void Open();
  void Close();
  std::string path_;
  std::vector<std::string> inner_;
  int64_t size_;
  std::vector<std::unique_ptr<Level>> levels_;  // outermost first
  int64_t position_ = 0;
};

}  // namespace dorv
