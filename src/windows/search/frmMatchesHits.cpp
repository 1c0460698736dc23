// The search window's rows as hits: the current and selected rows, and
// going from a hit to the media explorer or to the real file.
#include <QTableView>

#include "engine/archives/kxPlugins.h"
#include "engine/program/kxProgram.h"
#include "windows/search/SearchHitActions.h"
#include "windows/search/frmMatches.h"

namespace dorv {

// The selection model of lvMatches is the one source for the current and the selected rows.
// ActivateRow makes a row current and hands over to ExploreSelected or OpenSelected, which read it
// back through CurrentRow and have FindHit turn it into a catalog and a media. HitsDragData
// instead gathers several rows into hits for a drag.
int TFormMatches::CurrentRow() const {
  QModelIndex current = lvMatches->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

QList<int> TFormMatches::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : lvMatches->selectionModel()->selectedRows()) {
    rows.append(index.row());
  }
  // The selection model lists rows in the order of selection; sorting gives the order on screen.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Takes the -1 of CurrentRow as well and answers false. Both pointers are cleared first, so the
// early exits leave them null.
bool TFormMatches::FindHit(int row, TkxCatalog*& catalog, TkxMedia*& media) {
  catalog = nullptr;
  media = nullptr;
  if (node_ == nullptr || row < 0 || row >= model_->rowCount()) return false;
  if (model_->IsGoneAt(row)) return false;  // nothing left to open or explore
  TSearchHit hit;
  hit.Catalog = model_->CatalogAt(row);
  hit.Media = model_->MediaAt(row);
  return FindSearchHit(context_, this, *node_, hit, catalog, media);
}

void TFormMatches::ActivateRow(int row) {
  if (row < 0 || row >= model_->rowCount()) return;
  // NoUpdate moves the current row and leaves the selection as it is.
  lvMatches->selectionModel()->setCurrentIndex(model_->index(row, 0),
                                               QItemSelectionModel::NoUpdate);
  // Archives are explored like folders, not opened.
  if (model_->IsFolderAt(row) || context_.Program.Plugins().IsArchiveFile(model_->NameAt(row))) {
    ExploreSelected();
  } else {
    OpenSelected();
  }
}

void TFormMatches::ExploreSelected() {
  const int row = CurrentRow();
  TkxCatalog* catalog = nullptr;
  TkxMedia* media = nullptr;
  if (!FindHit(row, catalog, media)) return;
  // A folder opens inside; anything else in its folder, selected there.
  std::string folder = model_->PathAt(row);
  std::string name = model_->NameAt(row);
  if (model_->IsFolderAt(row)) {
    // Nothing is put between path and name, and the emptied name means that nothing is to be
    // selected.
    folder += name;
    name.clear();
  }
  if (OnExplore) OnExplore(*media, folder, name);
}

void TFormMatches::OpenSelected() {
  const int row = CurrentRow();
  TkxCatalog* catalog = nullptr;
  TkxMedia* media = nullptr;
  if (!FindHit(row, catalog, media)) return;
  TSearchHit hit;
  hit.Folder = model_->PathAt(row);
  hit.Name = model_->NameAt(row);
  hit.IsFolder = model_->IsFolderAt(row);
  OpenSearchHit(context_, *locator_, this, windowTitle(), *catalog, *media, hit);
}

QMimeData* TFormMatches::HitsDragData(const QModelIndexList& indexes) {
  if (node_ == nullptr) return nullptr;
  std::vector<int> rows;
  // The view passes one index per cell, so a row with three shown columns comes three times and
  // must be kept once.
  for (const QModelIndex& index : indexes)
    if (std::find(rows.begin(), rows.end(), index.row()) == rows.end()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  std::vector<TSearchHit> hits;
  for (int row : rows) {
    TSearchHit hit;
    hit.Catalog = model_->CatalogAt(row);
    hit.Media = model_->MediaAt(row);
    hit.Folder = model_->PathAt(row);
    hit.Name = model_->NameAt(row);
    hit.IsFolder = model_->IsFolderAt(row);
    hits.push_back(std::move(hit));
  }
  return dorv::HitsDragData(context_, *locator_, this, *node_, hits);
}

}  // namespace dorv
