// Media > Verify Media...: a hashed media read again against its content
// hashes (engine/update/kxMediaVerify.h) on the worker of the progress
// window, and TFormVerifyResult ("Media Verified"), its report shown as an
// update's change list is: the totals, the lines in catalog order ("! path"
// bytes differ or cannot be read, "- path" missing, "+ path" new), a filter
// to one kind, and Export of the lines the filter shows to a text file.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

#include "engine/update/kxMediaVerify.h"
#include "windows/update/frmUpdateMedia.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace dorv {

class IDialogs;
class TkxCatCatalog;
class TkxMessages;

// The lines one filter lets through: sign, path, what was found.
class TVerifyLinesModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // messages: the chosen language's texts; null shows English.
  explicit TVerifyLinesModel(const TkxVerifyResult& result, const TkxMessages* messages = nullptr,
                             QObject* parent = nullptr);
  // -1: every line; else only those of that TkxVerifyKind.
  void SetFilter(int kind);
  const TkxVerifyLine& Line(int row) const { return result_.Lines[rows_[size_t(row)]]; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const TkxVerifyResult& result_;
  QStringList kinds_, columns_;
  std::vector<size_t> rows_;
};

class TFormVerifyResult : public QDialog {
  Q_OBJECT

 public:
  // dialogs, result and messages must outlive the window; null messages
  // show English.
  TFormVerifyResult(IDialogs& dialogs, const TkxVerifyResult& result,
                    const TkxMessages* messages = nullptr, QWidget* parent = nullptr);
  QLabel* lblTotals;  // "12 unchanged, 1 differs, 2 missing, 0 new, 3 not hashed"
  QComboBox* cboFilter;
  TVerifyLinesModel* Lines;
  QTableView* lvLines;
  QPushButton* btnExport;
  QPushButton* btnClose;
  // The lines the filter shows, as Export writes them.
  QByteArray ListedText() const;

 private:
  void btnExportClick();
  IDialogs& dialogs_;
};

// Verifies the media named mediaName of catalog (asking for its folder when
// its volume is not found), then shows the report. False when nothing was
// verified (no hashes, cancelled, failed: the user was told).
bool ShowVerifyMedia(const TUpdateMediaContext& context, TkxCatCatalog& catalog,
                     const std::string& mediaName, QWidget* parent);

}  // namespace dorv
