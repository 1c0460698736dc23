// IkxScanProgress: what a walk of a media tells its watcher and asks of it.
//
// The program's adding-media window implements it, and so does the command
// line. The walk calls it from the thread that walks (a worker thread in the
// program), so implementations hand the labels over to their own thread and
// keep the cancel flag in an atomic.
#pragma once

#include <cstddef>
#include <string>

namespace dorv {

// The four labels of the progress window, as display texts.
struct TkxScanLabels {
  std::string CurrentFolder;  // full path of the folder being read
  std::string Folders;        // GroupThousands of the folders recorded
  std::string Files;          // GroupThousands of the files recorded
  std::string Size;           // FormatByteSize of their bytes
  // After the walk, what the add does instead ("Reading metadata: 3.412 of
  // 10.000 files"), also given as CurrentFolder; empty during the walk.
  std::string Stage;
  // The stage's figures, for a window that says them in its own language:
  // files done and in all, and whether thumbnails alone are made.
  size_t StageDone = 0;
  size_t StageTotal = 0;
  bool ThumbnailsOnly = false;
  // A stage told in bytes and time left (the hashing of contents): Stage is
  // shown as it is.
  bool StageAsIs = false;
};

class IkxScanProgress {
 public:
  virtual ~IkxScanProgress() = default;
  // Called at a steady rate (about ten times a second) while the walk runs,
  // and once more when it has ended, never once per entry.
  virtual void ShowProgress(const TkxScanLabels& labels) = 0;
  // The cancel flag: set by the user's Cancel, read by the walk after every
  // folder and by the reading of facts about ten times a second.
  virtual bool CancelRequested() = 0;
  // Clears the flag after the user declined to cancel.
  virtual void ClearCancel() = 0;
  // Asks the question with the buttons Yes and No; true for Yes.
  virtual bool ConfirmCancel(const std::string& question) = 0;
  // Called once by an add, when the walk is over and the checks under the
  // writer lock have passed, just before the first write to the catalog's
  // files; the walk asks nothing afterwards. The program's window stops its
  // event handling here until the add has ended, so that no window reads the
  // catalog in the middle of the writes.
  virtual void WritingStarts() {}
};

}  // namespace dorv
