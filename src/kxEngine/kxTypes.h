// Display names of the media types, as media lists show them.
//
// A media's MediaType byte indexes this table. The dialogs offer the types 0
// to 7 under texts of their own; 8 is only ever shown. Other values come from
// damaged or foreign records and show no name.
#pragma once

#include <array>
#include <string>

namespace dorv {

constexpr int kMediaTypeNameCount = 9;

constexpr std::array<const char*, kMediaTypeNameCount> kMediaTypeNames = {
    "CD-ROM",           "Winchester (HD)", "ZIP DISK", "CD-Audio", "Floppy Disk 3.5",
    "Floppy Disk 5.25", "NetWork",         "DVD-ROM",  "RAM DISK"};

// The display name of a media type; empty for an index outside the table.
std::string MediaTypeName(int mediaType);

}  // namespace dorv
