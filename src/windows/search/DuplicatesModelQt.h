// TDuplicatesModel: the rows of the duplicates window over a duplicate
// report (kxDuplicates.h): one row per file, its group's number, size and
// reclaimable bytes beside it. Sorting reorders a permutation of the rows;
// the report's own order (largest reclaimable first) is the start.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "engine/search/kxDuplicates.h"
#include "windows/search/SearchHitActions.h"

namespace dorv {

class TDuplicatesModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn { cGroup, cName, cSize, cMedia, cPath, cCatalog, cReclaimable, cColumnCount };

  explicit TDuplicatesModel(QObject* parent = nullptr);

  void SetReport(TDuplicateReport report);
  const TDuplicateReport& Report() const { return report_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role) override;
  void sort(int column, Qt::SortOrder order) override;

  // The report's line of a row, and its fields.
  size_t LineOf(int row) const { return order_[size_t(row)]; }
  TSearchHit HitAt(int row) const;
  int GroupAt(int row) const;  // 1-based, as shown
  // A cell as written to an export: sizes as plain byte counts.
  QString ExportText(int row, int column) const;

 private:
  QString Text(int row, int column) const;

  TDuplicateReport report_;
  std::vector<uint32_t> order_;
  QStringList titles_;
};

}  // namespace dorv
