// Listing one archive through its plug-in and turning the listing into lines
// of the contents file.
//
// The listing a plug-in returns: entry lines joined by CR LF (CR or LF alone
// also end a line; empty lines are ignored), each
//     name;DDMMYYYYHHNNSS;size      a file
//     name;DDMMYYYYHHNNSS;D         a folder
// with the entry's path inside the archive as name, components separated by
// '\'. Folders the archive does not list by themselves are supplied, dated
// 1 January 1987 00:00:00, and each adds one to the media's count of folders
// inside archives.
//
// The result, in contents-file order (depth first, each folder's children
// sorted by CompareText of the whole line):
//     child lines of the archive's top level: name;packed DOS time;packed size or D
//     for each sub-folder F, in that order: 0xAF prefix\F, then F's child lines, ...
// The caller writes the archive's own block line (0xAF prefix) before them,
// and only when the result is not empty.
//
// Whatever a plug-in returns, no produced line can break the contents file:
//  - a name is split into components at '\' and at '/' (no archive allows
//    '/' inside a name); empty, "." and ".." components are dropped, so no
//    name starts with a separator or climbs out of its archive; a line whose
//    name is left empty is ignored;
//  - components past a depth of 64 are kept in the entry's last component,
//    joined by '/', so a name's block lines stay linear in its length;
//  - in each component ';' becomes ',', control bytes (below 0x20, and 0x7F)
//    become '_', and a first byte 0xAF (the block marker) becomes '_'
//    (SafeCatalogName);
//  - a name holding ';' is read from the right: the last two fields are the
//    timestamp and the size, everything before them is the name.
// Nothing is lost or merged: names are compared exactly (case included), so
// "Docs" and "docs" are two folders; only lines that are identical byte for
// byte are kept once, and a folder listed twice (with different dates) gets
// one line and one block.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dorv/kxPluginInterface.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxStringList.h"

namespace dorv {

class TkxPlugin;

// The archive's path inside its media, as its block line names it: the
// archive path relative to the media root, components made safe and joined by
// '\' ("data\pack.rar"; "pack.rar" for an archive at the root). Raises EkxError
// when the archive does not lie below the media root.
std::string ArchivePrefix(const std::string& archivePath, const std::string& mediaRoot);

// A timestamp field as a packed DOS date-time: "DDMMYYYYHHNNSS" (exactly 14
// characters) or, for any other length, 1 January 1987 00:00:00. A 14-character
// field that is not a valid date and time raises EkxError
// "'DD/MM/YYYY HH:NN:SS' is not a valid date and time". Times before 1980 are
// stored as 1 January 1980 00:00:00 and times after 2107 as 31 December 2107
// 23:59:58, as the scanner stores the times of files found on disk. The DOS value is written
// unsigned (a signed form would give dates from 2044 on a minus sign that the
// packed form cannot hold).
std::string ConvertArchiveTimestamp(std::string_view field);
// "D" stays "D"; a non-empty field of the digits 0-9 is packed; anything else
// is the packed form of 0.
std::string ConvertArchiveSize(std::string_view field);

// Completes and converts a listing (see above). `folders` grows by one for
// every folder supplied. Runs in O(n log n) for n lines.
TStringList ConvertArchiveListing(std::string_view listing, const std::string& prefix,
                                  int32_t& folders);

// Lists the archive at archivePath (on the media whose root is mediaRoot)
// with the plug-in's GetEntries and converts the listing. files, bytes and
// folders are the media's running totals inside archives: they grow by the
// files, bytes and folders of the lines returned (supplied folders counted,
// lines kept once counted once), whatever the plug-in counted. A plug-in that returns no text, or
// is not enabled, gives an empty result. A plug-in with the optional kxGetEntriesBounded export
// lists under `bounds` (null: its defaults) and *cutShort (when given) tells whether a bound ended
// the listing early; through kxGetEntries it is always false. A plug-in with
// kxGetEntriesCancellable is given cancel (may be null): setting *cancel from
// another thread ends its listing soon, as a bound does; and *unreadable
// (when given) tells whether the file was no archive of its kind or damaged
// before its end (false through the other exports).
TStringList ArchiveEntries(const TkxPlugin& plugin, const std::string& archivePath,
                           const std::string& mediaRoot, int32_t& files, int64_t& bytes,
                           int32_t& folders, const kxListingBounds* bounds = nullptr,
                           bool* cutShort = nullptr, const volatile int32_t* cancel = nullptr,
                           bool* unreadable = nullptr);

}  // namespace dorv
