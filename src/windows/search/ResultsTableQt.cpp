/*
 * Holds the set-up that lists of results have in common: the look of the table, the columns to
 * export and the choice of media locator. The functions keep no state of their own; a locator made
 * here belongs to the caller's pointer.
 */
#include "windows/search/ResultsTableQt.h"

#include <QHeaderView>
#include <QTableView>

#include "engine/program/kxProgram.h"
#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/search/SearchWindowContext.h"

namespace dorv {

void SetUpResultsTable(QTableView& view, QAbstractItemView::SelectionMode mode) {
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(mode);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setWordWrap(false);
  view.verticalHeader()->hide();
  view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
  view.horizontalHeader()->setSectionsClickable(true);
  view.horizontalHeader()->setStretchLastSection(true);
  view.horizontalHeader()->setSortIndicatorShown(false);
}

QList<int> ShownColumns(const QHeaderView& header) {
  QList<int> columns;
  // Walks the positions on screen and maps each to its logical column. If columns stand as 2, 0, 1
  // and column 1 is hidden, the result is 2, 0.
  for (int visual = 0; visual < header.count(); ++visual) {
    const int logical = header.logicalIndex(visual);
    if (!header.isSectionHidden(logical)) columns.append(logical);
  }
  return columns;
}

IMediaLocator* ContextMediaLocator(const TSearchWindowContext& context,
                                   std::unique_ptr<IMediaLocator>& own) {
  // A locator given by the context is used as it is and own is not touched. Otherwise own takes
  // the new one and destroys the one it held, so a pointer from an earlier call with the same own
  // is no longer valid.
  if (context.MediaLocator != nullptr) return context.MediaLocator;
  auto locator = std::make_unique<TInsertMediaLocator>(
      context.Dialogs, context.FormImages, context.Program.MediaBase(), context.VolumeRoot);
  locator->Languages = context.Languages;
  own = std::move(locator);
  return own.get();
}

}  // namespace dorv
