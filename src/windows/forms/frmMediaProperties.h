// TFormMediaProperties: the contents properties dialog. Shows the counters
// the media explorer computed for a folder, an archive or a selection
// (ContentStats, in their text form). Read-only; one object is reused.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "engine/kinds/kxKindBreakdown.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace dorv {

class IDialogs;
class TFormImages;
class TKindBreakdownPage;

class TFormMediaProperties : public QDialog {
  Q_OBJECT

 public:
  // Sets the English texts; the language layer applies the chosen language.
  void RetranslateUi();
  TFormMediaProperties(IDialogs& dialogs, TFormImages& images, QWidget* parent = nullptr);

  // Shows the eight counters of stats (ContentStatsText form), the name and
  // a copy of the icon, modally.
  void ShowContentStats(const QString& stats, const QString& name, const QIcon& icon);
  // The filling part of ShowContentStats.
  void FillContentStats(const QString& stats, const QString& name, const QIcon& icon);

  QTabWidget* PageControl1;
  QLabel* Image1;
  QLabel* lblSelected;
  QLabel* lblDirs;
  QLabel* lblFiles;
  QLabel* lblTotalFileBytes;
  QLabel* lblTotalZips;
  QLabel* lblTotalDirsZip;
  QLabel* lblTotalFilesZip;
  QLabel* lblTotalBytesZipC;
  QLabel* lblTotalBytesZipU;
  QPushButton* btnClose;
  TKindBreakdownPage* TabKinds;  // files and bytes per kind of file

  // The breakdown by kind the next ShowContentStats shows; null leaves its
  // tab out (a selection of rows has none).
  void FillKindBreakdown(const TkxKindBreakdown* counts);

  // The "Metadata" tab of one file: its thumbnail and its facts as a table
  // (FactsTable of FactsTextQt.h). Both empty leave the tab out; a folder
  // or a selection of rows has none.
  void FillFacts(const QPixmap& thumbnail, const QString& factsTable);
  QWidget* TabFacts;
  QLabel* imgThumbnail;
  QLabel* lblFacts;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  IDialogs& dialogs_;
  TFormImages& images_;
};

}  // namespace dorv
