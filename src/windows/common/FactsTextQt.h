// The facts of a file (engine/facts/kxFacts.h) as the windows show them: the
// label of a key in the chosen language, a value with its unit, and the
// facts of one file as a small table of rich text for the preview pane, the
// properties dialog and the tooltips.
#pragma once

#include <QString>

#include "engine/facts/kxFacts.h"

namespace dorv {

class TkxMessages;

// "Camera", "Kamera", ...; the English label when messages is null.
QString FactLabel(const TkxMessages* messages, const TkxFactKey& key);
// "205.4 s", "128 kbit/s", "25 fps", a text as it is.
QString FactValueShown(const TkxFact& fact);
// A table of label and value rows, the text escaped; "" for no facts.
QString FactsTable(const TkxMessages* messages, const TkxFactList& facts);

}  // namespace dorv
