// Names in the windows sort in the user's locale collation with numbers in
// natural order ("IMG 2" before "IMG 10", "Über" beside "uber"), case
// ignored; the catalog's bytes are read by the one rule for names (TextQt.h).
#pragma once

#include <QCollator>

#include "engine/search/MoxTable.h"

namespace dorv {

// The collator of that rule, in the locale as it is now.
QCollator NameCollator();

// The ranking a name column of a result or listing table sorts by
// (TMoxField::Ranking). Each call takes the locale as it is then.
TTextRanking CollatedNameRanking();

}  // namespace dorv
