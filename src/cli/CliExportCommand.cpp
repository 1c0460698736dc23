// dorv-cli export: a catalog, a media or a search written as CSV, JSON Lines or HTML.
#include "cli/CliCommands.h"
#include "engine/store/kxErrors.h"

namespace dorv::cli {

int RunExport(CliContext&) { throw EkxError("export: not yet"); }

}  // namespace dorv::cli
