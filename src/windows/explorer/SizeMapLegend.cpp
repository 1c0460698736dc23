#include "windows/explorer/SizeMapLegend.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "windows/explorer/SizeMapView.h"

namespace dorv {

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
    swatch.fill(k < kFileKindCount ? TSizeMapView::KindColor(TkxFileKind(k))
                                   : TSizeMapView::FolderColor(0));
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
  for (int k = 0; k <= kFileKindCount && k < kindNames.size(); ++k) Names[k]->setText(kindNames[k]);
  Hint->setText(hint);
}

}  // namespace dorv
