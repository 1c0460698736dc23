/*
 * Sums the bytes of the files below each folder of a contents file in a single pass. Read adds
 * each file to the block it is listed in and notes which paths are folders. At the next media
 * header, and once more at the end, it carries each block's sum to that folder and the folders
 * above it. Of looks the totals up under the same media and path key.
 */
#include "engine/search/kxFolderSizes.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/store/kxCatalogLines.h"
#include "engine/store/kxErrors.h"
#include "engine/store/kxPackedNumbers.h"
#include "engine/store/kxSectionReader.h"

namespace dorv {

namespace {

std::string Key(size_t media, std::string_view path) {
  std::string key = std::to_string(media);
  key += '|';
  key += path;
  return key;
}

}  // namespace

TkxFolderSizes TkxFolderSizes::Read(const std::string& catFile, int64_t limit) {
  TkxFolderSizes result;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(catFile.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) RaiseLastOSError(catFile);

  // Per media: the bytes of the files directly in each block, and which
  // paths are folders (an archive's block path is a file's).
  std::unordered_map<std::string, int64_t> direct;
  std::unordered_set<std::string> folders;
  size_t media = 0;
  bool anyMedia = false;
  std::string block;
  // Inserting into an unordered_map leaves pointers to its values valid, but finishMedia clears
  // the map, so the pointer must be set again after it.
  int64_t* blockBytes = &direct[block];  // the current block's total
  TkxSectionLines sections;
  auto finishMedia = [&] {
    for (const auto& [path, bytes] : direct) {
      std::string_view p = path;
      // Bytes in block "A\B" count for "A\B" and then for "A". The climb stops at a path that is
      // not a folder, which keeps an archive's contents out of the folders around it.
      while (!p.empty() && folders.count(std::string(p))) {
        int64_t& total = result.sizes_[Key(media, p)];
        // Totals stop at INT64_MAX instead of overflowing.
        total = bytes > 0 && total > INT64_MAX - bytes ? INT64_MAX : total + bytes;
        const size_t cut = p.rfind('\\');
        p = cut == std::string_view::npos ? std::string_view() : p.substr(0, cut);
      }
    }
    direct.clear();
    folders.clear();
  };

  char* raw = nullptr;
  size_t capacity = 0;
  int64_t read = 0;
  ssize_t n;
  while ((limit < 0 || read < limit) && (n = ::getline(&raw, &capacity, file.get())) > 0) {
    read += n;
    if (limit >= 0 && read > limit) break;  // past what the last committed change left
    const char* next;
    const std::string_view line = LineAt(raw, raw + n, next);
    switch (sections.Classify(line)) {
      case TkxSectionLine::Label:
      case TkxSectionLine::Serial:
        continue;
      case TkxSectionLine::Header:
      case TkxSectionLine::DeletedHeader:
        // Nothing precedes the first header, so it keeps number 0. Deleted headers advance the
        // number too, as Of expects.
        if (anyMedia) {
          finishMedia();
          ++media;
        }
        anyMedia = true;
        block.clear();
        blockBytes = &direct[block];
        continue;
      case TkxSectionLine::Block:
        block.assign(BlockPath(line));
        blockBytes = &direct[block];
        continue;
      case TkxSectionLine::Entry:
        break;
    }
    TkxEntryFields entry;
    if (!SplitEntryLine(line, entry)) continue;
    if (entry.IsFolder()) {
      folders.insert(block.empty() ? std::string(entry.Name)
                                   : block + '\\' + std::string(entry.Name));
    } else {
      const int64_t bytes = UnpackNumber(entry.Size);
      int64_t& total = *blockBytes;
      total = bytes > 0 && total > INT64_MAX - bytes ? INT64_MAX : total + bytes;
    }
  }
  std::free(raw);
  // getline ends the loop the same way at the end of the file and on an error; only ferror tells
  // them apart.
  if (std::ferror(file.get())) RaiseLastOSError(catFile);
  // No header follows the last media, so its sums are carried up here.
  finishMedia();
  return result;
}

int64_t TkxFolderSizes::Of(size_t media, std::string_view path) const {
  auto it = sizes_.find(Key(media, path));
  return it == sizes_.end() ? 0 : it->second;
}

}  // namespace dorv
