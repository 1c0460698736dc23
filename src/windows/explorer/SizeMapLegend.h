// TSizeMapLegend: the key under the explorer's size map, and the colours the
// map paints in: one swatch in the colour of each kind of file and of folders, each
// with its name, and a line of how the map is used. The texts are set by the
// window that shows it, in its language (lblLegend0 .. lblLegend5 in the
// order of TkxFileKind, lblLegendFolder, lblSizeMapHint).
#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

#include "engine/kinds/kxFileKinds.h"

class QLabel;

namespace dorv {

class TSizeMapLegend : public QWidget {
  Q_OBJECT

 public:
  explicit TSizeMapLegend(QWidget* parent = nullptr);
  // kindNames: one per TkxFileKind, then the name of folders.
  void SetTexts(const QStringList& kindNames, const QString& hint);

  // The colour of files of a kind, and of folders at a depth (deeper ones
  // lighter, so the nesting reads at a glance).
  static QColor KindColor(TkxFileKind kind);
  static QColor FolderColor(int depth);

  QLabel* Names[kFileKindCount + 1];  // the kinds, then folders
  QLabel* Hint;
};

}  // namespace dorv
