/*
 * Presents a duplicate report as table rows while the report's own lines stay where they are.
 * SetReport stores the report with a permutation that starts as 0, 1, 2 and so on. A cell is read
 * by going from the row through LineOf to a report line, whose fields are split on the spot, and
 * from that line to its group for the sizes. sort builds a new permutation and puts it in place
 * between the two layout signals.
 */
#include "windows/search/DuplicatesModelQt.h"

#include <algorithm>
#include <numeric>

#include "engine/store/kxCatalogLines.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

TDuplicatesModel::TDuplicatesModel(QObject* parent) : QAbstractTableModel(parent) {
  // The titles stand in the order of TColumn, since headerData uses the column number as the index
  // here.
  titles_ = {QStringLiteral("Group"),      QStringLiteral("Name"), QStringLiteral("Size"),
             QStringLiteral("In Media"),   QStringLiteral("Path"), QStringLiteral("Catalog"),
             QStringLiteral("Reclaimable")};
}

void TDuplicatesModel::SetReport(TDuplicateReport report) {
  // The reset makes attached views drop their indexes before the rows change. order_ must have
  // exactly one entry per report line, as rowCount takes its size and LineOf reads from it.
  beginResetModel();
  report_ = std::move(report);
  order_.resize(report_.Lines.size());
  std::iota(order_.begin(), order_.end(), 0u);
  endResetModel();
}

int TDuplicatesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(order_.size());
}

int TDuplicatesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : cColumnCount;
}

int TDuplicatesModel::GroupAt(int row) const { return int(report_.GroupOfLine(LineOf(row))) + 1; }

// The row is not checked, so it must be below rowCount(). IsFolder is not filled in here.
TSearchHit TDuplicatesModel::HitAt(int row) const {
  TkxResultFields f;
  SplitResultLine(report_.Lines[LineOf(row)], f);
  TSearchHit hit;
  hit.Catalog = std::string(f.Catalog);
  hit.Media = std::string(f.Media);
  hit.Folder = std::string(f.Folder);
  hit.Name = std::string(f.Name);
  return hit;
}

// Size and reclaimable bytes belong to the group, so the rows of one group show the same figures;
// the other texts come from the row's own line. GroupAt counts from 1, hence the 1 taken off for
// the index.
QString TDuplicatesModel::Text(int row, int column) const {
  const TDuplicateGroup& g = report_.Groups[size_t(GroupAt(row) - 1)];
  TkxResultFields f;
  SplitResultLine(report_.Lines[LineOf(row)], f);
  switch (column) {
    case cGroup:
      return QString::number(GroupAt(row));
    case cName:
      return FromCatalogText(f.Name);
    case cSize:
      return ByteSizeText(g.Size);
    case cMedia:
      return FromCatalogText(f.Media);
    case cPath:
      return FromCatalogText(f.Folder);
    case cCatalog:
      return FromCatalogText(f.Catalog);
    case cReclaimable:
      return ByteSizeText(g.Reclaimable);
    default:
      return {};
  }
}

QString TDuplicatesModel::ExportText(int row, int column) const {
  const TDuplicateGroup& g = report_.Groups[size_t(GroupAt(row) - 1)];
  if (column == cSize) return QString::number(g.Size);
  if (column == cReclaimable) return QString::number(g.Reclaimable);
  return Text(row, column);
}

QVariant TDuplicatesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return Text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) {
    const int c = index.column();
    if (c == cGroup || c == cSize || c == cReclaimable)
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant TDuplicatesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section >= 0 && section < titles_.size() ? titles_[section] : QVariant();
}

bool TDuplicatesModel::setHeaderData(int section, Qt::Orientation orientation,
                                     const QVariant& value, int role) {
  // Only EditRole is accepted, which is the default role of Qt's setHeaderData; headerData then
  // gives the new title out under DisplayRole.
  if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 ||
      section >= titles_.size())
    return false;
  titles_[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

void TDuplicatesModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= cColumnCount) return;
  emit layoutAboutToBeChanged();
  const size_t n = report_.Lines.size();
  // Keys made once: a million rows are compared some twenty million times.
  std::vector<uint32_t> group(n);
  for (size_t g = 0; g < report_.Groups.size(); ++g) {
    const TDuplicateGroup& d = report_.Groups[g];
    for (uint32_t i = d.First; i < d.First + d.Count; ++i) group[i] = uint32_t(g);
  }
  auto field = [&](uint32_t line) {
    TkxResultFields f;
    SplitResultLine(report_.Lines[line], f);
    switch (column) {
      case cName:
        return CopyNameKey(f.Name);
      case cMedia:
        return CopyNameKey(f.Media);
      case cPath:
        return CopyNameKey(f.Folder);
      case cCatalog:
        return CopyNameKey(f.Catalog);
      default:
        return std::string();
    }
  };
  std::vector<uint32_t> lines(n);
  std::iota(lines.begin(), lines.end(), 0u);
  // The group number is negated because the comparison below puts larger values first: groups 0
  // and 2 become 0 and -2, so group 0 leads.
  auto numeric = [&](uint32_t line) -> int64_t {
    const TDuplicateGroup& g = report_.Groups[group[line]];
    return column == cSize          ? g.Size
           : column == cReclaimable ? g.Reclaimable
                                    : -int64_t(group[line]);
  };
  if (column == cGroup || column == cSize || column == cReclaimable) {
    // Larger first reads as "ascending by importance" for bytes; the group
    // number ascends with the report's order.
    std::stable_sort(lines.begin(), lines.end(),
                     [&](uint32_t a, uint32_t b) { return numeric(a) > numeric(b); });
  } else {
    // Keys are indexed by report line, not by shown row, so the outcome does not depend on the
    // sort before it.
    std::vector<std::string> keys(n);
    for (size_t i = 0; i < n; ++i) keys[i] = field(uint32_t(i));
    std::stable_sort(lines.begin(), lines.end(),
                     [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  }
  // Reversing the whole list also reverses lines with equal keys, so those stand in the opposite
  // of report order when descending.
  if (order == Qt::DescendingOrder) std::reverse(lines.begin(), lines.end());
  order_ = std::move(lines);
  emit layoutChanged();
}

}  // namespace dorv
