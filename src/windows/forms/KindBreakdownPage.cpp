/*
 * Shows one grid row per kind of file, with its file count, its byte size and a bar for its share
 * of the bytes. The constructor creates the widgets and sets the fixed texts; ShowBreakdown can
 * then be called repeatedly and changes only numbers, tooltips and bars. Caption labels are not
 * kept as members but found again by object name, so the names in the constructor and in
 * RetranslateUi must match.
 */
#include "windows/forms/KindBreakdownPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include "windows/common/LocaleNumbersQt.h"

namespace dorv {

namespace {

// Indexed like the counts given to ShowBreakdown, so both must keep the same order of kinds.
const char* const kKindTexts[kFileKindCount] = {"Images",    "Audio",    "Video",
                                                "Documents", "Archives", "Other files"};

QLabel* Label(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

TKindBreakdownPage::TKindBreakdownPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabKinds"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label(this, QStringLiteral("lblKindTitle")), 0, 0);
  grid->addWidget(Label(this, QStringLiteral("lblKindFilesTitle")), 0, 1, Qt::AlignRight);
  grid->addWidget(Label(this, QStringLiteral("lblKindBytesTitle")), 0, 2, Qt::AlignRight);
  for (int k = 0; k < kFileKindCount; ++k) {
    grid->addWidget(Label(this, QStringLiteral("lblKind%1").arg(k)), k + 1, 0);
    Files[k] = Label(this, QStringLiteral("lblKindFiles%1").arg(k));
    Bytes[k] = Label(this, QStringLiteral("lblKindBytes%1").arg(k));
    Shares[k] = new QProgressBar(this);
    Shares[k]->setObjectName(QStringLiteral("pbKindShare%1").arg(k));
    // The bar counts in thousandths of the total.
    Shares[k]->setRange(0, 1000);
    Shares[k]->setTextVisible(false);
    Shares[k]->setMaximumHeight(12);
    grid->addWidget(Files[k], k + 1, 1, Qt::AlignRight);
    grid->addWidget(Bytes[k], k + 1, 2, Qt::AlignRight);
    grid->addWidget(Shares[k], k + 1, 3);
  }
  grid->setColumnStretch(3, 1);
  // The empty row below the last kind takes the spare height, which keeps the others together at
  // the top.
  grid->setRowStretch(kFileKindCount + 1, 1);
  RetranslateUi();
}

void TKindBreakdownPage::RetranslateUi() {
  findChild<QLabel*>(QStringLiteral("lblKindTitle"))->setText(QStringLiteral("Kind"));
  findChild<QLabel*>(QStringLiteral("lblKindFilesTitle"))->setText(QStringLiteral("Files"));
  findChild<QLabel*>(QStringLiteral("lblKindBytesTitle"))->setText(QStringLiteral("Bytes"));
  for (int k = 0; k < kFileKindCount; ++k) {
    findChild<QLabel*>(QStringLiteral("lblKind%1").arg(k))
        ->setText(QString::fromLatin1(kKindTexts[k]));
  }
}

void TKindBreakdownPage::ShowBreakdown(const TkxKindBreakdown& counts) {
  // The sum stops at INT64_MAX. The test comes before the addition because signed overflow is
  // undefined.
  int64_t total = 0;
  for (const TkxKindCount& c : counts)
    total = c.Bytes > INT64_MAX - total ? INT64_MAX : total + c.Bytes;
  for (int k = 0; k < kFileKindCount; ++k) {
    const TkxKindCount& c = counts[size_t(k)];
    Files[k]->setText(GroupedNumber(c.Files));
    Bytes[k]->setText(ByteSizeText(c.Bytes));
    Bytes[k]->setToolTip(GroupedNumber(c.Bytes) + QStringLiteral(" Bytes"));
    // The product is formed in 128 bits, since Bytes * 1000 can exceed 64. 300 of 1200 bytes give
    // 300000 / 1200 = 250, a quarter of the bar; fractions are cut off, and a total of 0 leaves
    // the bar empty.
    Shares[k]->setValue(total > 0 ? int(static_cast<__int128>(c.Bytes) * 1000 / total) : 0);
  }
}

}  // namespace dorv
