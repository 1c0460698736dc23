// The search window's result list as a Qt model: seven columns over a
// TMoxTable of result lines, every cell built when a view asks for it, so a
// million results cost no more than their lines and the table's indexes.
//
// Sorting builds the new index on another thread: the model hands out a
// fresh table over the same lines (StartSort), a worker sorts it, and
// FinishSort swaps it in. The lines must stay unchanged meanwhile; they are
// shared with the worker, and a new search attaches a new set of lines.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/search/MoxLines.h"
#include "engine/search/MoxTable.h"

namespace dorv {

class TkxImages;

class TSearchResultsModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { cName = 0, cSize, cType, cMedia, cPath, cModified, cCatalog, kColumnCount };

  explicit TSearchResultsModel(TkxImages& images, QObject* parent = nullptr);
  ~TSearchResultsModel() override;

  // Attaches new result lines (unsorted). Null shows nothing.
  void SetLines(std::shared_ptr<const TMoxLines> lines);
  const std::shared_ptr<const TMoxLines>& Lines() const { return lines_; }
  TMoxTable& Table() { return *table_; }

  // The tooltip of a row's name when the window has more to show than the
  // name (a hit's thumbnail); empty keeps the name. Asked only when the
  // tooltip is shown.
  std::function<QString(int row)> NameTip;

  // Headers, in column order (translated by the window).
  void SetHeaders(const QStringList& headers);
  // Large icons for the large-icon view style.
  void SetLargeIcons(bool large);

  // ---- sorting off the window's thread ----
  struct TSortJob {
    std::shared_ptr<const TMoxLines> Lines;
    std::unique_ptr<TMoxTable> Table;  // over Lines, sort field and order as now
    int Column = -1;
  };
  // What a click on column asks for: a reversal of the current sort is done
  // at once (returns null); any other column gives a job to run with RunSort
  // on any thread and to hand back with FinishSort.
  std::unique_ptr<TSortJob> StartSort(int column);
  static void RunSort(TSortJob& job);
  // Sorting by type needs the type name of every extension of the lines
  // first: the worker collects the extensions (any thread), the window's
  // thread names them (CacheTypeNames), then the sort may start.
  static std::vector<std::string> TypeKeysOf(const TMoxLines& lines);
  void CacheTypeNames(const std::vector<std::string>& keys);
  bool NeedsTypeNames(int column) const { return column == cType && table_->SortField() != cType; }
  // Swaps the sorted table in, unless other lines were attached meanwhile.
  void FinishSort(TSortJob& job);

  // ---- reading every row off the window's thread (export) ----
  struct TRowsSnapshot {
    std::shared_ptr<const TMoxLines> Lines;
    std::vector<size_t> Order;         // the line of each row, in the order shown
    std::unique_ptr<TMoxTable> Table;  // over Lines unsorted: row i is line i
    // The text of a field of the line (GetFieldText of the unsorted table).
    std::string Field(int column, size_t line) { return Table->GetFieldText(column, int(line)); }
  };
  // A snapshot that any one thread may read while the window goes on; the
  // type column names only the extensions that CacheTypeNames has named.
  std::unique_ptr<TRowsSnapshot> Snapshot() const;

  // The texts of a row as shown.
  std::string NameAt(int row) const;
  std::string SizeTextAt(int row) const;  // "<DIR>" or the size in bytes
  bool IsFolderAt(int row) const { return SizeTextAt(row) == "<DIR>"; }
  // A collection's entry no longer in the catalogs (kxCollectionHits.h).
  bool IsGoneAt(int row) const;
  std::string MediaAt(int row) const;
  std::string PathAt(int row) const;
  std::string CatalogAt(int row) const;
  QString DisplayText(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // A column caption, as the language layer sets it.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;

  // Rows are dragged out with what DragData makes of them; unset: no drag.
  std::function<QMimeData*(const QModelIndexList&)> DragData;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  // The type name shown for a row: the desktop's name of its extension.
  // Cached by extension so the sort keys and the shown names agree.
  const std::string& TypeNameOf(std::string_view name, bool folder) const;

  std::unique_ptr<TMoxTable> MakeTable(
      std::shared_ptr<const QHash<QString, std::string>> typeNames) const;

  TkxImages& images_;
  std::shared_ptr<const TMoxLines> lines_;
  std::unique_ptr<TMoxTable> table_;
  QStringList headers_;
  bool large_ = false;
  // Extension (as stored, with its '.'; "/" for folders) -> type name.
  mutable std::shared_ptr<QHash<QString, std::string>> typeNames_;
};

}  // namespace dorv
