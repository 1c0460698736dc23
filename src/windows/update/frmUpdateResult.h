// TFormUpdateResult ("Media Updated"): what an update of a media changed:
// the five totals, and the list of changes in catalog order, which a filter
// narrows to one kind of change and Export writes to a text file (one line
// per change, "+ path", "- path" or "~ path", names joined by '/', a folder's
// path ending with '/'; the lines the filter shows).
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

#include "engine/update/kxMediaComparison.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace dorv {

class IDialogs;

// The changes one filter lets through, as a table: change, path, size before,
// size after, modified.
class TUpdateChangesModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TUpdateChangesModel(const TkxMediaComparison& comparison, QObject* parent = nullptr);
  // -1: every change; else only those of that TkxChangeKind.
  void SetFilter(int kind);
  // The texts of the change column, by TkxChangeKind.
  void SetKindTexts(const QStringList& texts);
  const TkxMediaChange& Change(int row) const { return comparison_.Changes[rows_[size_t(row)]]; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role) override;

 private:
  const TkxMediaComparison& comparison_;
  std::vector<size_t> rows_;
  QStringList headers_;
  QStringList kindTexts_;
};

class TFormUpdateResult : public QDialog {
  Q_OBJECT

 public:
  // dialogs and comparison must outlive the window.
  TFormUpdateResult(IDialogs& dialogs, const TkxMediaComparison& comparison,
                    QWidget* parent = nullptr);

  QLabel* Label1;  // "Files added:"
  QLabel* lblFilesAdded;
  QLabel* Label2;  // "Files removed:"
  QLabel* lblFilesRemoved;
  QLabel* Label3;  // "Files changed:"
  QLabel* lblFilesChanged;
  QLabel* Label4;  // "Folders added:"
  QLabel* lblFoldersAdded;
  QLabel* Label5;  // "Folders removed:"
  QLabel* lblFoldersRemoved;
  // How many folders kept their listing (ShowNotRelisted); hidden when none.
  QLabel* lblNotRelisted;
  QLabel* Label6;        // "Show:"
  QComboBox* cboFilter;  // all changes, then one item per TkxChangeKind
  QTableView* lvChanges;
  QPushButton* btnExport;
  QPushButton* btnClose;
  TUpdateChangesModel* Changes;

  void RetranslateUi();
  // Tells, above the list, that the folders whose time had not changed were
  // not listed again (text: the message with their number).
  void ShowNotRelisted(const QString& text);
  // Asks for a file and writes the listed changes to it.
  void btnExportClick();
  // The listed changes as Export writes them.
  QByteArray ListedText() const;

 private:
  IDialogs& dialogs_;
};

}  // namespace dorv
