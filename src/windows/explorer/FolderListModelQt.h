// The explorer's list of one folder's entries as a virtual Qt table: the rows
// are the lines of a TMoxTable, read when the view asks for them; only the row
// count is set when a folder is shown.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <string>
#include <vector>

#include "engine/search/MoxTable.h"

namespace dorv {

class TkxImages;
class TMediaFacts;
struct TkxFactKey;

// The list's columns, in order; the chosen fact columns follow them.
enum TMediaListColumn { mlcName = 0, mlcSize = 1, mlcType = 2, mlcModified = 3, mlcFirstFact = 4 };

class TFolderListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // table and images must outlive the model.
  TFolderListModel(TMoxTable& table, TkxImages& images, QObject* parent = nullptr);

  // Runs change (which attaches new lines to the table) inside a reset of
  // the model; the rows shown are then the table's rows.
  void Reload(const std::function<void()>& change);
  // The table's display order changed (a column sort): rows keep their numbers.
  void Resorted();
  // Large icons for the icon view.
  void SetLargeIcons(bool large);
  // Where the facts of the rows come from (null: none) and the folder the
  // rows are in (a path within the media, components joined by '\').
  void SetFacts(TMediaFacts* facts, std::string folder);
  // The fact columns after the four of every list, in order.
  void SetFactColumns(std::vector<const TkxFactKey*> keys);
  const std::vector<const TkxFactKey*>& FactColumns() const { return factColumns_; }
  // A fact column's caption (the language layer's label of the key).
  std::function<QString(const TkxFactKey&)> FactTitle;
  // Thumbnails in place of the icons, for the rows that have one.
  void SetThumbnails(bool shown);
  bool ThumbnailsShown() const { return thumbnails_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // A column caption, as the language layer sets it.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;
  // Type-ahead find: the first row from start on (wrapping around when the
  // flags ask for it) whose name begins with the text, both passed through
  // FastUpperCase. Other roles and columns use the default search.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                              Qt::MatchWrap)) const override;

  // The row's name as stored (catalog bytes) and its size text ("<DIR>" or digits).
  std::string Caption(int row) const;
  std::string SizeText(int row) const;
  bool IsFolder(int row) const { return SizeText(row) == "<DIR>"; }
  // Row of the type-ahead find, or -1.
  int FindRow(const std::string& text, int start, bool wrap) const;

  QStringList Titles;  // "Name", "File Size", "Type", "Modified"

  // Rows are dragged out with what DragData makes of them; unset: no drag.
  std::function<QMimeData*(const QModelIndexList&)> DragData;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  TMoxTable& table_;
  // The path within the media of a row's file.
  std::string PathOf(int row) const;

  TkxImages& images_;
  int count_ = 0;
  bool large_ = false;
  TMediaFacts* facts_ = nullptr;
  std::string folder_;
  std::vector<const TkxFactKey*> factColumns_;
  bool thumbnails_ = false;
};

}  // namespace dorv
