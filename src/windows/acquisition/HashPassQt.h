// The hash pass of the add-media and update-media windows: the content
// hashes of a media just written, read on the worker of their progress
// window (its Cancel stops the pass, which keeps what it committed), and the
// lines the window's report gives it.
#pragma once

#include <QString>
#include <string>

#include "engine/acquisition/kxScanProgress.h"
#include "engine/hashes/kxHashPass.h"

namespace dorv {

// Runs on the worker: hashes the media named media (its exact name) of the
// catalog at base from root, telling progress. Raises what HashMedia raises.
TkxHashPassResult HashWrittenMedia(const std::string& base, const std::string& media,
                                   const std::string& root, IkxScanProgress& progress);

// "Content hashes: 1,204 files hashed (3.2 GB), 3 not: ..." for the report.
QString HashReportText(const TkxHashPassResult& result);

}  // namespace dorv
