/*
 * Holds the map's colours and builds the key that explains them. The two colour functions are
 * static, so the map paints with the same values the swatches show, without needing a key widget.
 * The constructor makes a swatch and an empty label for each kind and a last pair for folders;
 * SetTexts fills the labels later, by position.
 */
#include "windows/explorer/SizeMapLegend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace dorv {

QColor TSizeMapLegend::KindColor(TkxFileKind kind) {
  switch (kind) {
    case TkxFileKind::Image:
      return QColor(0x4C, 0xAF, 0x50);
    case TkxFileKind::Audio:
      return QColor(0xFF, 0x98, 0x00);
    case TkxFileKind::Video:
      return QColor(0xE5, 0x39, 0x35);
    case TkxFileKind::Document:
      return QColor(0x1E, 0x88, 0xE5);
    case TkxFileKind::Archive:
      return QColor(0x8E, 0x24, 0xAA);
    case TkxFileKind::Other:
      break;
  }
  return QColor(0x9E, 0x9E, 0x9E);
}

// QColor::lighter takes a percentage: depth 0 gives 100, which leaves the base grey as it is, and
// depth 2 gives 130.
QColor TSizeMapLegend::FolderColor(int depth) {
  return QColor(0x55, 0x5F, 0x6B).lighter(100 + 15 * depth);
}

TSizeMapLegend::TSizeMapLegend(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SizeMapLegend"));
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(6, 3, 6, 3);
  rows->setSpacing(2);
  auto* row = new QHBoxLayout();
  rows->addLayout(row);
  row->setSpacing(4);
  const int side = fontMetrics().height() - 2;
  for (int k = 0; k <= kFileKindCount; ++k) {
    QPixmap swatch(side, side);
    // The loop runs one past the last kind; that extra index stands for folders.
    swatch.fill(k < kFileKindCount ? KindColor(TkxFileKind(k)) : FolderColor(0));
    {
      // Framed, so the grey of other files stands out from a grey window.
      QPainter frame(&swatch);
      frame.setPen(palette().color(QPalette::WindowText));
      frame.drawRect(0, 0, side - 1, side - 1);
    }
    auto* box = new QLabel(this);
    box->setPixmap(swatch);
    row->addWidget(box);
    Names[k] = new QLabel(this);
    Names[k]->setObjectName(k < kFileKindCount ? QStringLiteral("lblLegend%1").arg(k)
                                               : QStringLiteral("lblLegendFolder"));
    row->addWidget(Names[k]);
    row->addSpacing(8);
  }
  row->addStretch(1);
  // A line of its own: the names of the kinds take the width of a small
  // window already.
  Hint = new QLabel(this);
  Hint->setObjectName(QStringLiteral("lblSizeMapHint"));
  Hint->setWordWrap(true);
  rows->addWidget(Hint);
}

void TSizeMapLegend::SetTexts(const QStringList& kindNames, const QString& hint) {
  // Stops at the end of the shorter side, so a short kindNames leaves the remaining labels
  // unchanged.
  for (int k = 0; k <= kFileKindCount && k < kindNames.size(); ++k) Names[k]->setText(kindNames[k]);
  Hint->setText(hint);
}

}  // namespace dorv
