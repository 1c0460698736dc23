// TFormProperties: the media properties dialog. Shows everything the media
// table stores about one media on three tabs: "Properties" (what was found on
// the media and where it is catalogued), "Zip Info" (archive counters and the
// media's totals with archive contents) and "Cat File" (its byte ranges in
// the catalog files). Read-only; one object is reused for every media.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace dorv {

class TkxMessages;

class IDialogs;
class IkxArchiveClassifier;
class TKindBreakdownPage;
class TFormImages;
class TkxMedia;
class TkxMediaBase;

// "##,#0.00" of bytes / 1024^3 in the current QLocale (its group and decimal
// separators).
QString GigabyteText(int64_t bytes);
// bytes / 1024^2 rounded to the nearest integer, halves to the even neighbour.
QString MegabyteCount(int64_t bytes);
// GroupThousands of a decimal number ('.' every three digits, any locale).
QString GroupedText(int64_t value);

class TFormProperties : public QDialog {
  Q_OBJECT

 public:
  // Sets the English texts; the language layer applies the chosen language.
  void RetranslateUi();
  // mediaBase reads the media's record; it must point at the media's catalog
  // when ShowMediaProperties runs. All must outlive the dialog.
  TFormProperties(TkxMediaBase& mediaBase, IDialogs& dialogs, TFormImages& images,
                  QWidget* parent = nullptr);

  // Reads the media's record (I/O errors propagate and nothing is shown),
  // fills every tab and shows the dialog modally.
  void ShowMediaProperties(TkxMedia& media);
  // The filling part of ShowMediaProperties.
  void FillMediaProperties(TkxMedia& media);

  QTabWidget* PageControl1;
  QLabel* lblName;
  QLabel* lblLabel;
  QLabel* lblSerial;
  QLabel* lblFiles;
  QLabel* lblDirs;
  QLabel* lblFree;
  QLabel* lblSize;
  QLabel* lblCatalog;
  QLabel* lblMediaSizeInCatalog;
  QLabel* lblDate;
  QLabel* lblType;
  QPlainTextEdit* txtComments;
  QLabel* lblNameZip;
  QLabel* lblTotalZip;
  QLabel* lblTotalFilesZip;
  QLabel* lblTotalDirsZip;
  QLabel* lblTotalSizeZipCompressed;
  QLabel* lblTotalSizeZipUncompressed;
  QLabel* lblTotaMedialFilesZip;
  QLabel* lblTotalMediaDirsZip;
  QLabel* lblTotalMediaSizeZipCompressed;
  QLabel* lblTotalMediaSizeZipUnCompressed;
  QLabel* lblMediaStart;
  QLabel* lblMediaEnd;
  QLabel* lblMediaTreeStart;
  QLabel* lblMediaTreeEnd;
  QPushButton* btnClose;
  TKindBreakdownPage* TabKinds;  // files and bytes per kind of file
  // What the add or the last update could not read, one "path: reason" a
  // line (kxUnreadItems.h); the tab is shown only when there is any.
  QWidget* TabUnread;
  QPlainTextEdit* txtUnread;
  // Tells archives from files for the breakdown by kind; null leaves the
  // breakdown's tab out.
  const IkxArchiveClassifier* Archives = nullptr;
  // The chosen language's texts (the catalog path's root as the tree names
  // it); null: English.
  const TkxMessages* Messages = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TkxMediaBase& mediaBase_;
  IDialogs& dialogs_;
  TFormImages& images_;
  TkxMedia* media_ = nullptr;
};

}  // namespace dorv
