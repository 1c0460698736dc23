/*
 * Turns given paths into a flat list of regular files, then hashes them and looks each hash up in
 * the copy index. LocalFilesOf gathers the files through FilesBelow; FindLocalCopies has
 * ReadHashes fill two arrays by file position and builds one answer per file from them. A given
 * path that cannot be used throws, while a folder that cannot be listed is only noted.
 */
#include "engine/search/kxLocalCopies.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/store/kxErrors.h"

namespace dorv {

namespace {

void FilesBelow(const std::string& folder, TkxLocalFiles& out) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  // A listing that fails half way adds none of the entries gathered so far; the folders beside
  // this one are still read.
  if (error) {
    out.Unreadable.push_back(folder + ": " + error.message());
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    struct stat st {};
    // lstat does not follow links, so a link counts as neither folder nor regular file here, and a
    // link loop cannot trap the recursion.
    if (::lstat(entry.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      FilesBelow(entry.string(), out);
    } else if (S_ISREG(st.st_mode)) {
      out.Files.push_back({entry.string(), int64_t(st.st_size)});
    }
  }
}

}  // namespace

TkxLocalFiles LocalFilesOf(const std::vector<std::string>& paths) {
  TkxLocalFiles out;
  for (const std::string& path : paths) {
    struct stat st {};
    // stat, unlike the lstat used below a folder, follows a link that is itself given.
    if (::stat(path.c_str(), &st) != 0) throw EkxError("No such file: " + path);
    if (S_ISDIR(st.st_mode)) {
      out.FromFolder = true;
      FilesBelow(path, out);
    } else if (S_ISREG(st.st_mode)) {
      out.Files.push_back({path, int64_t(st.st_size)});
    } else {
      throw EkxError("Not a file or folder: " + path);
    }
  }
  return out;
}

TkxLocalCopies FindLocalCopies(const TkxCopyIndex& index, const std::vector<TkxLocalFile>& files,
                               TkxHashReadOptions reading) {
  std::vector<std::string> paths;
  std::vector<int64_t> sizes;
  for (const TkxLocalFile& f : files) {
    paths.push_back(f.Path);
    sizes.push_back(f.Size);
  }
  std::vector<TkxFileHash> hashes(files.size());
  std::vector<bool> read(files.size(), false);
  reading.Batch = [&](std::vector<TkxHashedFile>& batch) {
    for (TkxHashedFile& h : batch) {
      // Index puts each result in its file's slot, whatever order the batches come in.
      hashes[h.Index] = std::move(h.Result);
      read[h.Index] = true;
    }
  };
  TkxLocalCopies out;
  out.Cancelled = ReadHashes(paths, sizes, reading).Cancelled;
  if (out.Cancelled) return out;
  for (size_t i = 0; i < files.size(); ++i) {
    TkxLocalAnswer answer;
    answer.File = files[i];
    const TkxFileHash& h = hashes[i];
    if (!read[i] || h.Outcome != TkxHashOutcome::Hashed) {
      answer.Problem = h.Outcome == TkxHashOutcome::Changed ? "it changed while it was read"
                       : h.Problem.empty()                  ? "not a regular file"
                                                            : h.Problem;
      ++out.Unread;
      out.Answers.push_back(std::move(answer));
      continue;
    }
    answer.Read = true;
    // The size that came with the hash replaces the listed one, so the lookup and AloneBytes use
    // the same number.
    answer.File.Size = h.Size;
    const std::string name = std::filesystem::path(files[i].Path).filename().string();
    answer.Copies = index.CopiesOf(name, h.Size, h.Hash);
    if (answer.Copies.empty()) {
      ++out.Alone;
      out.AloneBytes += h.Size;
    }
    out.Answers.push_back(std::move(answer));
  }
  return out;
}

}  // namespace dorv
