// The grammar of one entry line of an archive listing (see dorv/kxPluginInterface.h).
// Kept in one place so every plug-in writes exactly the same lines.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace dorv::plugin {

// The archive's entry path made safe for a catalog line: '/' separates
// components, and so does '\' in the formats of Windows (backslashSeparates:
// ZIP, RAR, 7z and CAB files made there use it); in the formats of Unix (tar,
// cpio, ar, ISO 9660) a '\' is part of a name and becomes '_', as it does in
// names on disk. Empty, "." and ".." components are dropped (so no name
// escapes the archive or starts with a separator), components are joined
// with '\', ';' becomes ',', control bytes become '_', and a component
// starting with byte 0xAF starts with '_'. Empty when nothing is left (a
// name such as "/" or "../..").
std::string CleanEntryName(std::string_view raw, bool backslashSeparates = true);

// "DDMMYYYYHHNNSS" of `when` in local time. Without a time, or for a year
// that does not fit four digits, the DOS epoch "01011980000000".
std::string FormatEntryTime(time_t when, bool hasTime);

// Appends one line (CR LF before it unless `listing` is empty):
// name;timestamp;size, or name;timestamp;D for a folder.
void AppendEntryLine(std::string& listing, std::string_view name, std::string_view timestamp,
                     bool isFolder, uint64_t size);

}  // namespace dorv::plugin
