// The archives met by the walk: each listed by its plug-in, one plug-in call
// at a time, its lines set under a block of its own after the folder's.
#include <sys/stat.h>

#include <mutex>

#include "engine/acquisition/kxScannerWalk.h"
#include "engine/archives/kxArchiveEntries.h"
#include "engine/archives/kxPlugins.h"
#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxFileNames.h"
#include "engine/store/kxStringList.h"

namespace dorv {

namespace {

// From this size on an archive's listing is worth naming in the progress.
constexpr off_t kArchiveShownFromBytes = off_t{8} << 20;

}  // namespace

void TkxScanner::ListArchive(Walk& walk, const std::string& childPath,
                             const std::string& childBlock, const std::string& recorded) {
  TkxRangeTotals& c = *walk.counters;
  TkxPlugin* plugin = plugins_.FindByExtension(ExtractFileExt(recorded));
  if (plugin == nullptr || !plugin->Enabled) return;
  const TkxRangeTotals before = c;
  ++c.Archives;
  // A big archive takes a while to list and counts nothing until it is
  // done: the progress names it meanwhile.
  struct stat st {};
  if (walk.progress != nullptr && ::stat(childPath.c_str(), &st) == 0 &&
      st.st_size >= kArchiveShownFromBytes) {
    const std::string* folder = walk.currentFolder;
    walk.currentFolder = &childPath;
    {
      std::lock_guard<std::mutex> lock(walk.shared->progressMutex);
      walk.Report();
    }
    walk.currentFolder = folder;
  }
  TStringList lines;
  bool cutShort = false;
  try {
    // A plug-in is called by one thread at a time: the plug-in interface
    // does not promise more.
    std::lock_guard<std::mutex> pluginLock(walk.shared->pluginMutex);
    lines = ArchiveEntries(*plugin, childPath, walk.root, c.FilesInArchives, c.BytesInArchives,
                           c.FoldersInArchives, &archiveBounds_, &cutShort);
  } catch (const EkxError& error) {
    // One damaged archive must not cost the whole media: it stays a plain
    // file, its listing is dropped and the user is told at the end.
    c = before;
    walk.out->Skipped.push_back({childPath, error.what()});
    return;
  }
  if (cutShort) walk.out->CutShort.push_back(childPath);
  if (lines.empty()) return;
  std::string& result = walk.out->Text;
  AppendLine(result, BlockLine(childBlock));
  for (const std::string& l : lines) AppendLine(result, l);
}

}  // namespace dorv
