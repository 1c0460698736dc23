/*
 * Shows the properties of the selected items in a small fixed-size window: counts and sizes on the
 * first tab, with a breakdown by kind and metadata on two tabs that stay hidden until they are
 * filled. The constructor builds the widgets and gives them object names, and RetranslateUi finds
 * them by those names to set their texts. The optional tabs are filled by their own methods, apart
 * from the statistics, so a caller fills them before ShowContentStats opens the dialog. Tabs are
 * addressed by position, so their order is shared by several methods.
 */
#include "windows/forms/frmMediaProperties.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

#include "engine/explorer/kxMediaTree.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/FormImages.h"
#include "windows/common/LocaleNumbersQt.h"
#include "windows/common/TextQt.h"
#include "windows/forms/KindBreakdownPage.h"
#include "windows/forms/frmProperties.h"

namespace dorv {

namespace {

// The window cannot be resized, so a longer caption or one more row has to fit in this size.
constexpr int kClientWidth = 334;
constexpr int kClientHeight = 412;

struct TCaption {
  // The object name of the widget that gets the text.
  const char* Name;
  const char* Text;
};

// The names must match those set by Group, AddRow and the constructor. RetranslateUi skips a name
// it cannot find, so a misspelt one shows as a missing caption rather than an error.
const TCaption kCaptions[] = {
    {"gbSelectedInfo", "Selected Info"},
    {"lblDirsCaption", "Total Number of Dirs:"},
    {"lblFilesCaption", "Total Number of Files:"},
    {"lblTotalFileBytesCaption", "Total Size:"},
    {"gbArchivesInfo", "Archives Info"},
    {"lblTotalZipsCaption", "Total Number of Zips:"},
    {"lblTotalDirsZipCaption", "Total Number of Dirs inside all Zips:"},
    {"lblTotalFilesZipCaption", "Total Number of Files inside all Zips:"},
    {"lblTotalBytesZipCCaption", "Total Compressed:"},
    {"lblTotalBytesZipUCaption", "Total Uncompressed:"},
    {"btnClose", "&Close"},
};

// A caption and its value in the next row of a group; a long value goes on
// a line of its own below the caption.
QLabel* AddRow(QGroupBox* group, QGridLayout* grid, const char* valueName,
               const QPixmap& picture = {}, bool ownLine = false) {
  const QString name = QString::fromLatin1(valueName);
  // An empty grid already reports one row, so the first entry lands in row 1. A value on its own
  // line takes two rows, and the next call continues below it: in the first group the folders are
  // in row 1, the files in row 2, and the total size in rows 3 and 4.
  const int row = grid->rowCount();
  // Column 0 is for the picture alone; a row without one leaves it empty and its caption still
  // starts in column 1.
  if (!picture.isNull()) {
    auto* image = new QLabel(group);
    image->setPixmap(picture);
    grid->addWidget(image, row, 0);
  }
  auto* caption = new QLabel(group);
  // "lblDirs" gives "lblDirsCaption", the name under which kCaptions holds the text. The caption
  // stays empty until RetranslateUi runs.
  caption->setObjectName(name + QStringLiteral("Caption"));
  auto* value = new QLabel(group);
  value->setObjectName(name);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  if (ownLine) {
    // Both labels span columns 1 and 2, so a long value gets the full width to the right of the
    // picture column.
    grid->addWidget(caption, row, 1, 1, 2);
    grid->addWidget(value, row + 1, 1, 1, 2);
  } else {
    grid->addWidget(caption, row, 1);
    grid->addWidget(value, row, 2);
  }
  return value;
}

QGroupBox* Group(QWidget* parent, const char* name, QGridLayout*& grid) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(QString::fromLatin1(name));
  // The grid goes back to the caller through the reference. The constructor uses one variable for
  // both groups, so the rows of a group must be added before the next Group call replaces it.
  grid = new QGridLayout(group);
  // Keeps room for a 16 pixel picture even in rows without one, so the captions line up.
  grid->setColumnMinimumWidth(0, 16);
  grid->setColumnStretch(2, 1);
  grid->setVerticalSpacing(0);
  grid->setContentsMargins(6, 4, 6, 4);
  return group;
}

}  // namespace

TFormMediaProperties::TFormMediaProperties(IDialogs& dialogs, TFormImages& images, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      dialogs_(dialogs),
      images_(images) {
  setObjectName(QStringLiteral("FormMediaProperties"));
  setFixedSize(kClientWidth, kClientHeight);
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(PageControl1);

  // Created without a parent; addTab gives it to the tab widget, which then owns it.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet1"));
  auto* v = new QVBoxLayout(page);
  v->setSpacing(4);
  v->setContentsMargins(6, 6, 6, 6);
  auto* header = new QHBoxLayout;
  Image1 = new QLabel(page);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setFixedSize(32, 32);
  header->addWidget(Image1);
  lblSelected = new QLabel(page);
  lblSelected->setObjectName(QStringLiteral("lblSelected"));
  lblSelected->setWordWrap(true);
  // The font is copied, changed and set again, so only this label turns bold.
  QFont bold = lblSelected->font();
  bold.setBold(true);
  lblSelected->setFont(bold);
  header->addWidget(lblSelected, 1);
  v->addLayout(header);
  auto* line = new QFrame(page);
  line->setObjectName(QStringLiteral("Bevel1"));
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  v->addWidget(line);

  // The toolbar pictures are scaled down to the 16 pixels that Group reserves for column 0.
  const QPixmap folder = images_.ToolBarImages.Pixmap(tbiFolder).scaled(16, 16, Qt::KeepAspectRatio,
                                                                        Qt::SmoothTransformation);
  const QPixmap file = images_.ToolBarImages.Pixmap(tbiFile).scaled(16, 16, Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation);
  QGridLayout* grid = nullptr;
  QGroupBox* selected = Group(page, "gbSelectedInfo", grid);
  lblDirs = AddRow(selected, grid, "lblDirs", folder);
  lblFiles = AddRow(selected, grid, "lblFiles", file);
  lblTotalFileBytes = AddRow(selected, grid, "lblTotalFileBytes", {}, true);
  // Changes the text colour in a copy of the label's palette, so the other values keep the normal
  // colour.
  QPalette navy = lblTotalFileBytes->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  lblTotalFileBytes->setPalette(navy);
  v->addWidget(selected);
  QGroupBox* archives = Group(page, "gbArchivesInfo", grid);
  lblTotalZips = AddRow(archives, grid, "lblTotalZips");
  lblTotalDirsZip = AddRow(archives, grid, "lblTotalDirsZip", folder);
  lblTotalFilesZip = AddRow(archives, grid, "lblTotalFilesZip", file);
  lblTotalBytesZipC = AddRow(archives, grid, "lblTotalBytesZipC", {}, true);
  lblTotalBytesZipU = AddRow(archives, grid, "lblTotalBytesZipU", {}, true);
  v->addWidget(archives);
  // The order of the addTab calls fixes the positions: 0 for the properties, 1 for the kinds, 2
  // for the metadata. RetranslateUi and the Fill methods use these numbers. The titles are empty
  // here and set by RetranslateUi.
  PageControl1->addTab(page, QString());
  TabKinds = new TKindBreakdownPage;
  PageControl1->addTab(TabKinds, QString());
  // Hiding a tab keeps its position, so the metadata tab is still number 2 while this one is
  // hidden.
  PageControl1->setTabVisible(1, false);
  TabFacts = new QWidget;
  TabFacts->setObjectName(QStringLiteral("TabFacts"));
  auto* facts = new QVBoxLayout(TabFacts);
  imgThumbnail = new QLabel(TabFacts);
  imgThumbnail->setObjectName(QStringLiteral("imgThumbnail"));
  imgThumbnail->setAlignment(Qt::AlignCenter);
  facts->addWidget(imgThumbnail);
  lblFacts = new QLabel(TabFacts);
  lblFacts->setObjectName(QStringLiteral("lblFacts"));
  // Set explicitly so that the table given to FillFacts is drawn as markup and not left to Qt's
  // guess about the text.
  lblFacts->setTextFormat(Qt::RichText);
  lblFacts->setWordWrap(true);
  lblFacts->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblFacts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  facts->addWidget(lblFacts, 1);
  PageControl1->addTab(TabFacts, QString());
  PageControl1->setTabVisible(2, false);

  btnClose = new QPushButton(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(btnClose, 0, Qt::AlignHCenter);
  // Must come last: it looks the widgets up among the dialog's children, so they have to exist and
  // be part of the window by now.
  RetranslateUi();
}

void TFormMediaProperties::RetranslateUi() {
  setWindowTitle(QStringLiteral("Properties"));
  PageControl1->setTabText(0, QStringLiteral("Properties"));
  PageControl1->setTabText(1, QStringLiteral("By Kind"));
  PageControl1->setTabText(2, QStringLiteral("Metadata"));
  TabKinds->RetranslateUi();
  // Overwrites the name set by FillContentStats, so after a later call the statistics have to be
  // filled in again.
  lblSelected->setText(QStringLiteral("Multiple..."));
  for (const TCaption& c : kCaptions) {
    // For an unknown name this is null, and the casts below then give null too. For a found widget
    // only the cast to its own type succeeds, so one table serves labels, groups and the button.
    QWidget* w = findChild<QWidget*>(QString::fromLatin1(c.Name));
    if (auto* label = qobject_cast<QLabel*>(w)) label->setText(QString::fromUtf8(c.Text));
    if (auto* group = qobject_cast<QGroupBox*>(w)) group->setTitle(QString::fromUtf8(c.Text));
    if (auto* button = qobject_cast<QPushButton*>(w)) button->setText(QString::fromUtf8(c.Text));
  }
}

void TFormMediaProperties::FillKindBreakdown(const TkxKindBreakdown* counts) {
  // Null hides the tab, so a breakdown from an earlier selection cannot remain in view.
  PageControl1->setTabVisible(1, counts != nullptr);
  if (counts) TabKinds->ShowBreakdown(*counts);
}

void TFormMediaProperties::FillFacts(const QPixmap& thumbnail, const QString& factsTable) {
  // Either a picture or a table is enough to show the tab; with neither it is hidden.
  const bool any = !thumbnail.isNull() || !factsTable.isEmpty();
  PageControl1->setTabVisible(2, any);
  imgThumbnail->setPixmap(thumbnail);
  // A hidden label takes no room in the layout, so without a picture the table starts at the top.
  imgThumbnail->setVisible(!thumbnail.isNull());
  lblFacts->setText(factsTable);
}

void TFormMediaProperties::FillContentStats(const QString& stats, const QString& name,
                                            const QIcon& icon) {
  // The statistics arrive as one text and are parsed here into numbers. Every value label is then
  // set again, so nothing of an earlier selection is left when the window is reused.
  const ContentStats s = ContentStatsFromText(ToCatalogText(stats));
  Image1->setPixmap(icon.pixmap(32, 32));
  lblSelected->setText(name);
  lblDirs->setText(GroupedText(s.Folders));
  lblFiles->setText(GroupedText(s.Files));
  lblTotalFileBytes->setText(BytesAndSize(s.Bytes));
  lblTotalZips->setText(GroupedText(s.Archives));
  lblTotalDirsZip->setText(GroupedText(s.FoldersInArchives));
  lblTotalFilesZip->setText(GroupedText(s.FilesInArchives));
  lblTotalBytesZipC->setText(BytesAndSize(s.ArchiveBytes));
  lblTotalBytesZipU->setText(BytesAndSize(s.BytesInArchives));
}

void TFormMediaProperties::ShowContentStats(const QString& stats, const QString& name,
                                            const QIcon& icon) {
  // Filled before the dialog opens. The other two tabs are not touched, so they show what
  // FillKindBreakdown and FillFacts last set.
  FillContentStats(stats, name, icon);
  dialogs_.Exec(*this);
}

void TFormMediaProperties::showEvent(QShowEvent* event) {
  // Centres the window each time it is shown, within the part of the screen that panels leave
  // free. With 1920 x 1040 free from 0,0 the centre is 959,519; minus the window's own centre
  // 166,205 this puts it at 793,314. Without a screen it stays where it is.
  if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

}  // namespace dorv
