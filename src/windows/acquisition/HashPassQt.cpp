/*
 * Hashes the contents of a media already written to its catalog and words the outcome for a
 * report. HashWrittenMedia fills a request whose two callbacks lead back to the caller's progress
 * object, one to show the stage and one to ask for a cancel, and hands it to HashMedia.
 * HashReportText later turns the returned counts and notes into text.
 */
#include "windows/acquisition/HashPassQt.h"

#include "engine/store/kxDisplayText.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

TkxHashPassResult HashWrittenMedia(const std::string& base, const std::string& media,
                                   const std::string& root, IkxScanProgress& progress) {
  TkxHashPassRequest request;
  request.MediaName = media;
  request.RootPath = root;
  request.Reading.Progress = [&progress](const TkxHashProgress& p) {
    TkxScanLabels labels;
    labels.Stage = HashProgressText(p);
    labels.CurrentFolder = labels.Stage;
    labels.StageAsIs = true;
    progress.ShowProgress(labels);
  };
  request.Reading.Cancel = [&progress] { return progress.CancelRequested(); };
  TkxHashPassResult result = HashMedia(base, request);
  // A cancel that ended the hashing is used up here, so that it does not also count against the
  // media, which is already written.
  if (result.Cancelled) progress.ClearCancel();
  return result;
}

QString HashReportText(const TkxHashPassResult& result) {
  // Files hashed before count too: 1,000 new and 204 earlier ones show as 1,204.
  QString text = QStringLiteral("Content hashes: %1 files hashed (%2)")
                     .arg(GroupedNumber(int64_t(result.Hashed + result.AlreadyHashed)),
                          FromCatalogText(FormatByteSize(result.HashedBytes)));
  if (result.Cancelled) text += QStringLiteral(", stopped before the end");
  if (!result.Notes.empty()) {
    text += QStringLiteral("; %1 not hashed:").arg(GroupedNumber(int64_t(result.Notes.size())));
    constexpr size_t kShown = 20;
    for (size_t i = 0; i < result.Notes.size() && i < kShown; ++i) {
      text += QStringLiteral("\n") + FromCatalogText(result.Notes[i].Path) + QStringLiteral(": ") +
              FromCatalogText(HashNoteText(result.Notes[i]));
    }
    // With 25 notes, 20 are listed and the dots stand for 5.
    if (result.Notes.size() > kShown) text += QStringLiteral("\n...");
  }
  return text;
}

}  // namespace dorv
