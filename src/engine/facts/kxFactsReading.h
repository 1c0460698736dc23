// Reading the facts of a walked media's files on several threads: the files
// are taken from the media's contents section (so the paths are those the
// catalog records), read from the media by the readers of kxFactReaders.h,
// and handed back for one write to the side store (kxFactsStore.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/facts/kxFacts.h"
#include "engine/kinds/kxFileKinds.h"

namespace dorv {

// A file facts may be read from: a picture, song or film by its extension.
struct TkxFactsCandidate {
  std::string Path;      // within the media, components joined by '\'
  std::string RealPath;  // where it is read
  TkxFileKind Kind;
  std::string Line;  // its entry line: the same line, the same file (name, time, size)
};

// A file whose facts could not be read: named in the add's report.
struct TkxFactsProblem {
  std::string Path;  // full path on the media
  std::string Reason;
};

struct TkxFactsReadResult {
  std::vector<TkxFileFacts> Files;  // in the order of the candidates; only files with facts
  std::vector<TkxFactsProblem> Problems;
  bool Cancelled = false;
};

// The files of a media's contents section (header, label and serial lines,
// then the entry and block lines of kxCatalogLines.h) whose kind has facts,
// with their real paths under rootPath. Entries inside archives are among
// them by name; they are passed over when read, as no regular file of theirs
// lies at the real path.
std::vector<TkxFactsCandidate> FactsCandidates(std::string_view section,
                                               const std::string& rootPath);

// The paths of newSection's candidates whose entry lines are those of
// oldSection's: the files an update finds unchanged, whose facts still hold.
std::vector<std::string> UnchangedFactsFiles(std::string_view oldSection,
                                             std::string_view newSection);

// Reads the candidates on `threads` threads (at least one). progress(done,
// total) is called on the calling thread about ten times a second and once
// at the end; cancel() is asked there as often, and true stops the reading
// (Cancelled, with whatever was read). A candidate that is not a regular file
// (followed by no link) is passed over without a problem.
// What is made of each file: its facts, and for a picture its thumbnail
// (kxThumbnails.h).
struct TkxFactsWanted {
  bool Facts = true;
  bool Thumbnails = false;
};

TkxFactsReadResult ReadFacts(const std::vector<TkxFactsCandidate>& candidates, unsigned threads,
                             const std::function<void(size_t done, size_t total)>& progress,
                             const std::function<bool()>& cancel, TkxFactsWanted wanted = {});

// The progress line of the reading: "Reading metadata: 3.412 of 10.000 files".
std::string FactsProgressText(size_t done, size_t total);
// "Making thumbnails: 3.412 of 10.000 pictures", when only those are made.
std::string ThumbnailsProgressText(size_t done, size_t total);

}  // namespace dorv
