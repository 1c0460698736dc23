// "Is this backed up?": the catalogued copies of local files and folders
// (kxCopyIndex.h), for dorv-cli where and for files dropped on the main
// window. A folder stands for every regular file below it (links are not
// followed); every file is read for its content hash (kxHashReading.h), the
// files of a rotating disk one at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/hashes/kxHashReading.h"
#include "engine/search/kxCopyIndex.h"

namespace dorv {

struct TkxLocalFile {
  std::string Path;  // as given, or below a given folder
  int64_t Size = 0;
};

struct TkxLocalFiles {
  std::vector<TkxLocalFile> Files;      // in the order given, a folder's in name order
  bool FromFolder = false;              // a folder was given: the answer is a summary
  std::vector<std::string> Unreadable;  // "folder: reason" of the folders that could not be read
};

// The files of paths. Raises EkxError "No such file: ..." for a path that is
// not there and "Not a file or folder: ..." for a device, a socket or a pipe.
TkxLocalFiles LocalFilesOf(const std::vector<std::string>& paths);

struct TkxLocalAnswer {
  TkxLocalFile File;
  bool Read = false;    // false: Problem tells why it has no answer
  std::string Problem;  // "changed while it was read", the system's words
  std::vector<TkxFoundCopy> Copies;
};

struct TkxLocalCopies {
  std::vector<TkxLocalAnswer> Answers;  // in the order of the files
  size_t Alone = 0;                     // read, and no copy anywhere
  int64_t AloneBytes = 0;
  size_t Unread = 0;
  bool Cancelled = false;  // the reading was stopped: no answers
};

// Reads the files' hashes with reading (its Batch is its own) and looks
// each one up in index.
TkxLocalCopies FindLocalCopies(const TkxCopyIndex& index, const std::vector<TkxLocalFile>& files,
                               TkxHashReadOptions reading = {});

}  // namespace dorv
