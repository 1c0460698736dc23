// The part of an add's or an update's report that tells what the reading of
// metadata and thumbnails met: each file it could not read with the reason,
// and why the side store could not take the facts, in the chosen language.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "engine/facts/kxFactsReading.h"

namespace dorv {

class TkxMessages;

// "" when there is nothing to tell.
QString FactsReportText(const TkxMessages& messages, const std::vector<TkxFactsProblem>& problems,
                        const std::string& storeError);

}  // namespace dorv
