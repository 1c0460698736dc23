// The forms a date takes in the text the program writes for people and for scripts: one
// form for people ("2024-06-15 12:30", ISO 8601's date and minute), one for scripts (ISO
// 8601 with the local offset, "2024-06-15T12:30:00+02:00"). Catalogs hold local times
// without a zone; the offset is the one the local zone has at that time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/store/kxDates.h"

namespace dorv {

// What a date that is no date shows, as the windows' tables show it.
inline constexpr std::string_view kNoDateText = "1987-01-01 00:00";

// Writes the 16 characters "YYYY-MM-DD HH:MM" of a DOS date-time value (kNoDateText when
// it is out of range or no date) to out, without the heap: the search writes one a hit.
void DosMinuteText(int64_t dos, char (&out)[16]);
std::string DosMinuteText(int64_t dos);
// "YYYY-MM-DD HH:MM" of a broken-down date.
std::string MinuteText(const TDateParts& parts);

// "YYYY-MM-DDTHH:MM:SS+HH:MM" of a local date and time; empty when it is no date.
std::string IsoLocalTime(const TDateParts& parts);
// The same of a DOS date-time value; empty when it is out of range or no date.
std::string IsoLocalTimeOfDos(int64_t dos);

}  // namespace dorv
