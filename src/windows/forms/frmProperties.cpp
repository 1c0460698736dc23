/*
 * Builds a dialog of five tabs once and fills it from one media's stored record as often as
 * needed. The constructor makes named, empty labels and calls RetranslateUi, which finds the
 * captions by object name and gives them their English texts. ShowMediaProperties lets
 * FillMediaProperties read the record and set the values, the kind breakdown and the unread list,
 * then runs the dialog modally. Filling comes before showing because showEvent takes the width
 * from the size hints of the tabs and the filled header. Archives and Messages are optional and
 * must be set before filling.
 */
#include "windows/forms/frmProperties.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "engine/kinds/kxKindBreakdown.h"
#include "engine/search/kxCatalogSearch.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxCatalogs.h"
#include "engine/store/kxDates.h"
#include "engine/store/kxMediaBase.h"
#include "engine/store/kxUnreadItems.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/KindBreakdownPage.h"

namespace dorv {

// Divides in floating point, so fractions survive: 1610612736 bytes give 1.50 in an English
// locale.
QString GigabyteText(int64_t bytes) {
  return QLocale().toString(double(bytes) / 1048576.0 / 1024.0, 'f', 2);
}

// Shows no decimals: 1572864 bytes are 1.5 and give "2", and 2621440 bytes are 2.5 and also give
// "2".
QString MegabyteCount(int64_t bytes) {
  // nearbyint rounds in the current rounding mode, round-half-to-even by default.
  return QString::number(static_cast<long long>(std::nearbyint(double(bytes) / 1048576.0)));
}

QString GroupedText(int64_t value) { return GroupedNumber(value); }

namespace {

// The width is a lower limit that showEvent may exceed; the height stays as it is.
constexpr int kClientWidth = 357;
constexpr int kClientHeight = 508;

// Name must equal a control's object name exactly, including case, or the text finds no control.
struct TCaption {
  const char* Name;
  const char* Text;
};

// English texts of the controls, by object name (the language file's keys).
const TCaption kCaptions[] = {
    {"lblPropertiesOf", "Properties of Media:"},
    {"gbInMedia", "IN MEDIA"},
    {"lblLabelCaption", "Label:"},
    {"lblSerialCaption", "Serial:"},
    {"lblFilesCaption", "Total Files:"},
    {"lblDirsCaption", "Total Directories:"},
    {"lblFreeCaption", "Media Free Space:"},
    {"lblSizeCaption", "Total Files size:"},
    {"gbInCatalog", "IN CATALOG"},
    {"lblCatalogCaption", "Media Is Catalogued In"},
    {"lblMediaSizeInCatalogCaption", "Media Size in Catalog:"},
    {"lblDateCaption", "Media Was Catalogued in"},
    {"lblTypeCaption", "Media Type:"},
    {"lblCommentsCaption", "Media Short Comments:"},
    {"lblPropertiesOfZip", "Properties of Media:"},
    {"gbZipContents", "Zip Contents"},
    {"lblTotalZipCaption", "Total Zip Files:"},
    {"lblTotalFilesZipCaption", "Total Files in all zips:"},
    {"lblTotalDirsZipCaption", "Total Directories in all zips :"},
    {"lblTotalSizeZipCompressedCaption", "Total Size in all zips (Compressed):"},
    {"lblTotalSizeZipUncompressedCaption", "Total Size in all zips (Uncompressed):"},
    {"gbMediaTotals", "Media Totals Considering Zip Contents"},
    {"lblTotaMedialFilesZipCaption", "Media Total Files:"},
    {"lblTotalMediaDirsZipCaption", "Media Total Directories:"},
    {"lblTotalMediaSizeZipCompressedCaption",
     "Media total size with all zips compressed (Real Media files Size):"},
    {"lblTotalMediaSizeZipUnCompressedCaption", "Media total size with all zips Uncompressed:"},
    {"lblMediaStartCaption", "Media Start:"},
    {"lblMediaEndCaption", "Media End:"},
    {"lblMediaTreeStartCaption", "Media Tree Start:"},
    {"lblMediaTreeEndCaption", "Media Tree End:"},
    {"btnClose", "&Close"},
};

// The label starts without text. Its parent owns it, and the name is what RetranslateUi later
// searches for.
QLabel* NamedLabel(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

// A caption and its value label in the next row of a group; wide captions
// put the value on a line of its own.
QLabel* AddRow(QGroupBox* group, QGridLayout* grid, const char* valueName, bool ownLine = false) {
  const QString name = QString::fromLatin1(valueName);
  // The caption's name is derived from the value's: "lblFiles" gets the caption "lblFilesCaption".
  // A new row therefore needs a kCaptions entry with that suffix, or its caption stays empty.
  QLabel* caption = NamedLabel(group, name + QStringLiteral("Caption"));
  QLabel* value = NamedLabel(group, name);
  // Lets the user select a value with the mouse and copy it.
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Minimum keeps the caption at least as wide as its size hint, so a long value beside it cannot
  // squeeze it.
  caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  // rowCount is read afresh for each row, so a row placed after an ownLine pair starts below both
  // of its lines. An empty QGridLayout already reports 1, so the first caption goes into row 1 and
  // row 0 stays empty.
  const int row = grid->rowCount();
  if (ownLine) {
    caption->setWordWrap(true);
    // Caption and value both span the two columns: with row 5 the caption is in row 5 and the
    // value in row 6.
    grid->addWidget(caption, row, 0, 1, 2);
    grid->addWidget(value, row + 1, 0, 1, 2);
  } else {
    grid->addWidget(caption, row, 0);
    grid->addWidget(value, row, 1);
  }
  return value;
}

// Hands the new grid back through the reference. The constructor uses one grid variable for all
// its groups, so a group's rows must be added before the next call replaces it.
QGroupBox* Group(QWidget* parent, const char* name, QGridLayout*& grid) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(QString::fromLatin1(name));
  grid = new QGridLayout(group);
  // Column 1, which holds the values, takes the spare width.
  grid->setColumnStretch(1, 1);
  return group;
}

// Makes the line at the top of a page: picture, caption and the media's name in bold. The name
// label is returned through the reference without an object name; the caller has to set one.
QWidget* Header(QWidget* page, const QPixmap& picture, const char* captionName, QLabel*& name) {
  auto* header = new QWidget(page);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  auto* image = new QLabel(header);
  image->setPixmap(picture);
  row->addWidget(image);
  row->addWidget(NamedLabel(header, QString::fromLatin1(captionName)));
  name = NamedLabel(header, QString());
  QFont f = name->font();
  f.setBold(true);
  f.setPointSize(10);
  name->setFont(f);
  // The stretch gives the name the remaining width. Its size hint also counts in the page's hint,
  // from which showEvent works out the dialog's width.
  row->addWidget(name, 1);
  return header;
}

}  // namespace

// The pages are created without a parent and pass to PageControl1 with addTab. The order of the
// addTab calls fixes the indexes 0 to 4 that RetranslateUi uses, so a tab added or moved here must
// be changed there too.
TFormProperties::TFormProperties(TkxMediaBase& mediaBase, IDialogs& dialogs, TFormImages& images,
                                 QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mediaBase_(mediaBase),
      dialogs_(dialogs),
      images_(images) {
  setObjectName(QStringLiteral("FormProperties"));
  setFixedSize(kClientWidth, kClientHeight);
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1);
  const QPixmap picture = images_.ToolBarBitmap(tbiMediaProperties);

  // "Properties"
  auto* page1 = new QWidget;
  page1->setObjectName(QStringLiteral("TabSheet1"));
  auto* v1 = new QVBoxLayout(page1);
  v1->addWidget(Header(page1, picture, "lblPropertiesOf", lblName));
  lblName->setObjectName(QStringLiteral("lblName"));
  QGridLayout* grid = nullptr;
  QGroupBox* inMedia = Group(page1, "gbInMedia", grid);
  lblLabel = AddRow(inMedia, grid, "lblLabel");
  lblSerial = AddRow(inMedia, grid, "lblSerial");
  lblFiles = AddRow(inMedia, grid, "lblFiles");
  lblDirs = AddRow(inMedia, grid, "lblDirs");
  // Free space and size get a line of their own, since their values hold both a byte count and a
  // scaled size.
  lblFree = AddRow(inMedia, grid, "lblFree", true);
  lblSize = AddRow(inMedia, grid, "lblSize", true);
  v1->setSpacing(2);
  v1->addWidget(inMedia);
  QGroupBox* inCatalog = Group(page1, "gbInCatalog", grid);
  lblCatalog = AddRow(inCatalog, grid, "lblCatalog");
  lblMediaSizeInCatalog = AddRow(inCatalog, grid, "lblMediaSizeInCatalog");
  lblDate = AddRow(inCatalog, grid, "lblDate", true);
  lblType = AddRow(inCatalog, grid, "lblType");
  // Added by hand because the value below is a text box and not a label; the name still follows
  // the "Caption" pattern, so RetranslateUi finds it.
  grid->addWidget(NamedLabel(inCatalog, QStringLiteral("lblCommentsCaption")), grid->rowCount(), 0,
                  1, 2);
  txtComments = new QPlainTextEdit(inCatalog);
  txtComments->setObjectName(QStringLiteral("txtComments"));
  txtComments->setReadOnly(true);
  txtComments->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtComments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtComments->setMinimumHeight(52);
  grid->addWidget(txtComments, grid->rowCount(), 0, 1, 2);
  // The stretch of 1 gives this group, and with it the comments box, the spare height of the page.
  v1->addWidget(inCatalog, 1);
  PageControl1->addTab(page1, QString());

  // "Zip Info"
  auto* page2 = new QWidget;
  page2->setObjectName(QStringLiteral("TabSheet2"));
  auto* v2 = new QVBoxLayout(page2);
  v2->addWidget(Header(page2, picture, "lblPropertiesOfZip", lblNameZip));
  lblNameZip->setObjectName(QStringLiteral("lblNameZip"));
  QGroupBox* zip = Group(page2, "gbZipContents", grid);
  lblTotalZip = AddRow(zip, grid, "lblTotalZip");
  lblTotalFilesZip = AddRow(zip, grid, "lblTotalFilesZip");
  lblTotalDirsZip = AddRow(zip, grid, "lblTotalDirsZip");
  lblTotalSizeZipCompressed = AddRow(zip, grid, "lblTotalSizeZipCompressed", true);
  lblTotalSizeZipUncompressed = AddRow(zip, grid, "lblTotalSizeZipUncompressed", true);
  v2->addWidget(zip);
  QGroupBox* totals = Group(page2, "gbMediaTotals", grid);
  lblTotaMedialFilesZip = AddRow(totals, grid, "lblTotaMedialFilesZip");
  lblTotalMediaDirsZip = AddRow(totals, grid, "lblTotalMediaDirsZip");
  lblTotalMediaSizeZipCompressed = AddRow(totals, grid, "lblTotalMediaSizeZipCompressed", true);
  lblTotalMediaSizeZipUnCompressed = AddRow(totals, grid, "lblTotalMediaSizeZipUnCompressed", true);
  v2->addWidget(totals);
  // Takes up the spare height so that the groups keep to the top.
  v2->addStretch(1);
  PageControl1->addTab(page2, QString());

  // "Cat File"
  auto* page3 = new QWidget;
  page3->setObjectName(QStringLiteral("TabSheet3"));
  auto* v3 = new QVBoxLayout(page3);
  QGroupBox* cat = Group(page3, "gbCatFile", grid);
  lblMediaStart = AddRow(cat, grid, "lblMediaStart");
  lblMediaEnd = AddRow(cat, grid, "lblMediaEnd");
  lblMediaTreeStart = AddRow(cat, grid, "lblMediaTreeStart");
  lblMediaTreeEnd = AddRow(cat, grid, "lblMediaTreeEnd");
  v3->addWidget(cat);
  v3->addStretch(1);
  PageControl1->addTab(page3, QString());
  TabKinds = new TKindBreakdownPage;
  PageControl1->addTab(TabKinds, QString());
  // What the add or the last update could not read (shown when there is any).
  TabUnread = new QWidget;
  TabUnread->setObjectName(QStringLiteral("TabUnread"));
  auto* v5 = new QVBoxLayout(TabUnread);
  txtUnread = new QPlainTextEdit(TabUnread);
  txtUnread->setObjectName(QStringLiteral("txtUnread"));
  txtUnread->setReadOnly(true);
  txtUnread->setLineWrapMode(QPlainTextEdit::NoWrap);
  v5->addWidget(txtUnread);
  PageControl1->addTab(TabUnread, QString());

  btnClose = new QPushButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);  // Enter; Esc closes every dialog
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(btnClose, 0, Qt::AlignHCenter);
  // Comes last because it needs the five tabs and searches the dialog's children; a page not yet
  // added to PageControl1 would not be found.
  RetranslateUi();
}

// Touches only titles and captions. The value labels are not in kCaptions, so calling it again
// leaves a filled media in place.
void TFormProperties::RetranslateUi() {
  setWindowTitle(QStringLiteral("Properties"));
  PageControl1->setTabText(0, QStringLiteral("Properties"));
  PageControl1->setTabText(1, QStringLiteral("Zip Info"));
  PageControl1->setTabText(2, QStringLiteral("Cat File"));
  PageControl1->setTabText(3, QStringLiteral("By Kind"));
  PageControl1->setTabText(4, QStringLiteral("Not Read"));
  TabKinds->RetranslateUi();
  for (const TCaption& c : kCaptions) {
    // findChild searches through all levels below the dialog and returns null for an unknown name.
    // qobject_cast passes null on, so such an entry is skipped, and otherwise the cast that fits
    // the control picks setText or setTitle.
    QWidget* w = findChild<QWidget*>(QString::fromLatin1(c.Name));
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(QString::fromUtf8(c.Text));
    if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(QString::fromUtf8(c.Text));
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setText(QString::fromUtf8(c.Text));
  }
}

// Overwrites the values of the media shown before, since the object is reused. mediaBase_ must
// already point at this media's catalog, because the record is looked up by media.Index alone.
void TFormProperties::FillMediaProperties(TkxMedia& media) {
  media_ = &media;
  // Read before the first label is changed, so a failed read leaves the displayed values as they
  // were.
  const MediaRecord r = mediaBase_.ReadRecord(media.Index);
  lblName->setText(FromCatalogText(r.Name));
  lblNameZip->setText(FromCatalogText(r.Name));
  lblLabel->setText(FromCatalogText(r.VolumeLabel));
  lblSerial->setText(FromCatalogText(r.SerialNumber));
  lblFiles->setText(GroupedText(r.Files));
  lblDirs->setText(GroupedText(r.Folders));
  // The unit fits the count: a free space of some KB is no "0.00 GB".
  lblFree->setText(BytesAndSize(r.FreeBytes, 3));
  lblSize->setText(BytesAndSize(r.Size, 3));
  // The path as the tree shows it: its root by the name the tree gives it.
  const QString catalogPath =
      media.Catalog ? ShownCatalogPath(Messages, media.Catalog->GetPathName()) : QString();
  lblCatalog->setText(catalogPath);
  lblCatalog->setToolTip(catalogPath);
  // CatEnd is the last byte of the media's range and not the one after it, hence the + 1: 100 to
  // 149 is 50 bytes. The cast makes the subtraction run in 64 bits.
  lblMediaSizeInCatalog->setText(GroupedText(int64_t(r.CatEnd) - r.CatStart + 1) +
                                 QStringLiteral(" Bytes"));
  // The stored date is split into parts and rebuilt as a QDateTime so that it can be written in
  // the user's locale.
  const TDateParts d = PartsFromDateTime(r.DateAdded);
  const QDateTime added(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
  lblDate->setText(LocaleDateTimeText(added, true));
  lblType->setText(FromCatalogText(r.MediaTypeText));
  txtComments->setPlainText(FromCatalogText(r.Comments));
  // The box does not wrap lines, so the tooltip offers a second way to read long comments.
  txtComments->setToolTip(txtComments->toPlainText());

  lblTotalZip->setText(GroupedText(r.Archives));
  lblTotalFilesZip->setText(GroupedText(r.FilesInArchives));
  lblTotalDirsZip->setText(GroupedText(r.FoldersInArchives));
  lblTotalSizeZipCompressed->setText(BytesAndSize(r.ArchiveBytes, 3));
  lblTotalSizeZipUncompressed->setText(BytesAndSize(r.BytesInArchives, 3));
  // Widened before adding, so that two large counters cannot overflow a narrower type.
  lblTotaMedialFilesZip->setText(GroupedText(int64_t(r.Files) + r.FilesInArchives));
  lblTotalMediaDirsZip->setText(GroupedText(int64_t(r.Folders) + r.FoldersInArchives));
  // The size of the files on the media already counts archives as they are stored, so the text is
  // reused; lblSize must be set before this line.
  lblTotalMediaSizeZipCompressed->setText(lblSize->text());
  // Replaces the archives' stored size by that of their contents. With Size 1000, ArchiveBytes 300
  // and BytesInArchives 800 the result is 1500; without the subtraction the archives would count
  // twice.
  const int64_t u = r.Size + r.BytesInArchives - r.ArchiveBytes;
  lblTotalMediaSizeZipUnCompressed->setText(BytesAndSize(u));

  lblMediaStart->setText(GroupedText(r.CatStart));
  lblMediaEnd->setText(GroupedText(r.CatEnd));
  lblMediaTreeStart->setText(GroupedText(r.TreStart));
  lblMediaTreeEnd->setText(GroupedText(r.TreEnd));
  // The breakdown needs both a classifier and a catalog whose file can be read. If either is
  // missing, the tab is hidden and its old content stays unseen.
  const bool kinds = Archives != nullptr && media.Catalog != nullptr;
  // The index is looked up from the page. A hidden tab keeps its place, so the fixed indexes in
  // RetranslateUi stay valid.
  PageControl1->setTabVisible(PageControl1->indexOf(TabKinds), kinds);
  if (kinds) {
    const std::string catFile = VerifyCatalogFiles(media.Catalog->GetNativePath()).CatFile;
    // Covers the same CatStart to CatEnd range as the size in catalog above.
    TabKinds->ShowBreakdown(KindBreakdown(catFile, r.CatStart, r.CatEnd, false, *Archives));
  }
  QString unread;
  if (media.Catalog != nullptr) {
    // Without a catalog the loop is not reached and unread stays empty, which clears the notes of
    // the media shown before and hides the tab.
    for (const TkxUnreadNote& note : UnreadItemsOf(media.Catalog->GetNativePath(), r)) {
      // The break goes before each note but the first, so the text has no empty last line.
      if (!unread.isEmpty()) unread += QLatin1Char('\n');
      unread += FromCatalogText(note.Path) + QStringLiteral(": ") + FromCatalogText(note.Reason);
    }
  }
  txtUnread->setPlainText(unread);
  PageControl1->setTabVisible(PageControl1->indexOf(TabUnread), !unread.isEmpty());
  // The dialog would otherwise open on the tab the user left last time.
  PageControl1->setCurrentIndex(0);
}

// An exception while filling leaves this method before Exec, so a partly filled dialog is not
// shown.
void TFormProperties::ShowMediaProperties(TkxMedia& media) {
  FillMediaProperties(media);
  dialogs_.Exec(*this);
}

void TFormProperties::showEvent(QShowEvent* event) {
  // Every tab's title and the header's media name show whole in any
  // language: the dialog widens for them (never narrower than its own width).
  const QMargins margins = layout()->contentsMargins();
  // Measured at each showing, because the hint depends on the language and on which tabs are
  // visible.
  const int tabs = PageControl1->tabBar()->sizeHint().width() + 8;
  const int header = PageControl1->widget(0)->sizeHint().width();
  // Tabs of 408 (a hint of 400 plus 8), a header of 350 and side margins of 9 each give 408 + 18 +
  // 8 = 434.
  const int wanted = std::max(tabs, header) + margins.left() + margins.right() + 8;
  const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 4096, 4096);
  // std::clamp requires its lower bound not to exceed the upper one; the inner max ensures this on
  // a screen narrower than kClientWidth. A wanted width of 300 becomes 357.
  setFixedWidth(std::clamp(wanted, kClientWidth, std::max(kClientWidth, screenArea.width())));
  // Must follow setFixedWidth, since rect() has to hold the final width for the centre to be
  // right.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace dorv
