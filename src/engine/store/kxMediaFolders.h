// Where inside its volume each media of a catalog was taken: the side file
// "<base>.folders" beside the catalog's three files.
//
// The media record holds only the volume's serial, and its 451 bytes, the
// contents file and the tree file stay as every reader of the format knows
// them; so a media catalogued from a folder (not from a volume's root) has
// its folder here. The file is text, lines ending with LF:
//
//     Dorv media folders 1
//     <serial>;<name>;<folder>
//
// serial is the record's SerialNumber, name its Name, folder the media's
// root relative to the root of its volume's file system (components joined
// by '/', no leading or trailing '/'). Name and folder are written with '%',
// ';' and bytes below 0x20 or 0x7F as '%' and two upper-case hex digits. A
// line belongs to the record with that serial and that name (a-z compared
// without case, as media names are); the last such line wins, and an empty
// folder is the volume's root. Lines of no record, and lines that do not
// read, are ignored; a catalog without the file has every media at its
// volume's root, so catalogs written elsewhere read as they always did.
//
// The file is one of the catalog's set (kxCatalogFiles.h): an add appends
// its line under the add journal, and every replacement of the three files
// stages the file anew for the new media table (StageMediaFolders), so
// deletions drop lines and renames carry them. A rewrite that keeps a
// media's name and serial may leave the file as it is.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/kxCatalogFiles.h"
#include "engine/store/kxMediaRecord.h"

namespace dorv {

struct TkxMediaFolder {
  std::string Serial;
  std::string Name;
  std::string Folder;  // "" for the volume's root
};

// The text fields of the side file and of the drive list (kxDrives.h): '%',
// ';' and bytes below 0x20 or 0x7F are written as '%' and two upper-case hex
// digits, so a field may hold any byte but NUL. Decoding leaves a '%' not
// followed by two hex digits as it is.
std::string EncodeDriveField(std::string_view text);
std::string DecodeDriveField(std::string_view field);

// The first line of the file.
extern const char* const kMediaFoldersMark;

// The lines of a side file's text; lines that do not read are left out.
std::vector<TkxMediaFolder> ParseMediaFolders(const std::string& text);
// The text of a side file holding lines (the mark line first).
std::string FormatMediaFolders(const std::vector<TkxMediaFolder>& lines);

// The side file as a reader sees it (kxCatalogFiles.h: the staged copy past
// a commit point, the bytes before an add under way). Empty when there is
// none or it cannot be read.
std::vector<TkxMediaFolder> ReadMediaFolders(const TkxCatalogFiles& files);

// The folder of record among lines; "" for the volume's root.
std::string MediaFolderIn(const std::vector<TkxMediaFolder>& lines, const MediaRecord& record);
// The same read from the catalog of basePath.
std::string MediaFolderOf(const std::string& basePath, const MediaRecord& record);

// Under the add journal (after BeginAdd): appends the line of record. Nothing
// is written for the volume's root while the catalog has no side file; with
// one, the root gets its line too, so no older line of the same name and
// serial can speak for the new media.
void AppendMediaFolder(const TkxCatalogFiles& files, const MediaRecord& record,
                       const std::string& folder, IkxFileSystem& fs = RealFileSystem());

// For a replacement under the writer lock: the staged side file holding
// `lines` (the folders of the new media table), to be handed to
// CommitReplacement. Null when the catalog has no side file and lines has no
// folder (nothing to write); an empty staged file when the catalog has one
// and lines has no folder (the commit removes it).
std::unique_ptr<TkxStagedFile> StageMediaFolders(const TkxCatalogFiles& files,
                                                 const std::vector<TkxMediaFolder>& lines,
                                                 IkxFileSystem& fs = RealFileSystem());

// What a rewrite hands to StageMediaFolders: for each record of the new table
// (`after`, in order) that was record `before` of the old one, its folder
// among the old lines, under its new name.
class TkxMediaFolderCarrier {
 public:
  explicit TkxMediaFolderCarrier(const TkxCatalogFiles& files) : old_(ReadMediaFolders(files)) {}
  void Carry(const MediaRecord& before, const MediaRecord& after);
  // A record of the new table taken from `folder` (a media read again).
  void Put(const MediaRecord& after, const std::string& folder);
  const std::vector<TkxMediaFolder>& Lines() const { return new_; }

 private:
  std::vector<TkxMediaFolder> old_;
  std::vector<TkxMediaFolder> new_;
};

}  // namespace dorv
