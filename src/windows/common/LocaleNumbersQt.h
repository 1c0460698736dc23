// Numbers as the windows show them: digits grouped and the decimal point of
// the number locale of the chosen language (QLocale's default, which the
// language layer sets: English 7,987,846, German and Portuguese 7.987.846).
// Files written for other programs (CSV, TSV) keep raw digits and do not use
// these.
#pragma once

#include <QString>
#include <cstdint>

namespace dorv {

// 7987846 as "7,987,846" (English) or "7.987.846" (German).
QString GroupedNumber(int64_t value);
// A byte count with KB/MB/GB/TB as FormatByteSize makes it, with the locale's
// decimal point ("90.7 KB", "90,7 KB").
QString ByteSizeText(int64_t bytes);
// "1,572,864 Bytes  (1.5 MB)": the grouped count, then gap blanks and its size
// in KB/MB/GB/TB; below 1 KB the count alone ("10 Bytes"), which says it all.
QString BytesAndSize(int64_t bytes, int gap = 2);

}  // namespace dorv
