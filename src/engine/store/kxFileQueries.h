// Questions to the file system about files and folders: sizes, existence,
// the names of a folder's files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/kxStringList.h"

namespace dorv {

// Size of a file as a signed 32-bit value; 0 when it does not exist. An
// existing file that cannot be opened raises EInOutError.
int32_t FileSizeInBytes(const std::string& path);
// Size of a file as 64-bit; 0 when it does not exist.
int64_t FileSize64(const std::string& path);
bool CanOpenFile(const std::string& path);
// Catalog files made elsewhere may be named "X.DAT" or "X.Cat": the path
// itself when it exists, else the path with its last component replaced by the
// first entry of its folder (in CompareText order) equal to it ignoring ASCII
// case, else the path unchanged. A folder that has not changed for a few
// seconds is listed again only when it changes (its modification time
// moves), so looking up the files of many catalogs of one folder lists it
// once.
std::string ExistingFileIgnoringCase(const std::string& path);
// How many times ExistingFileIgnoringCase listed a folder in this process.
uint64_t FolderListingsRead();
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Names (without folder) of the plain, non-hidden files of a folder matching a
// mask with '*' and '?' (compared ignoring ASCII case), sorted by CompareText.
TStringList ListFiles(const std::string& folder, std::string_view mask);

}  // namespace dorv
