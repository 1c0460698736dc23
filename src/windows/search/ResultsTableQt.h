// The parts of a results list that the search window and the duplicates
// window set up alike, so that both look and answer the same way.
#pragma once

#include <QAbstractItemView>
#include <QList>
#include <memory>

class QHeaderView;
class QTableView;

namespace dorv {

class IMediaLocator;
struct TSearchWindowContext;

// A report-style list of result rows: whole rows selected in mode, nothing
// edited, no line breaks in cells, no row numbers, rows one line of the
// view's font high, clickable column titles without a sort arrow, the last
// column taking the room left. Call it after the model is set (and after
// setSortingEnabled, which would show the arrow again).
void SetUpResultsTable(QTableView& view, QAbstractItemView::SelectionMode mode);

// The logical columns header shows, in the order they stand on screen.
QList<int> ShownColumns(const QHeaderView& header);

// The locator of context, or else a new TInsertMediaLocator over its volume
// root kept in own; the result lives as long as context's and own do.
IMediaLocator* ContextMediaLocator(const TSearchWindowContext& context,
                                   std::unique_ptr<IMediaLocator>& own);

}  // namespace dorv
