// TSizeMapView: the explorer's size map. One rectangle per entry of the
// folder shown, its area by the entry's bytes, folders and catalogued
// archives opened a few levels deep, coloured by kind of file. The name and
// size of the entry under the mouse show as a tooltip and through Hovered; a
// click on a folder asks, through FolderClicked, to go into it.
//
// The layout is made when the folder or the widget's size changes, not on
// every repaint, so a repaint only fills rectangles.
#pragma once

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

#include "engine/explorer/kxSizeMap.h"

namespace dorv {

class TSizeMapView : public QWidget {
  Q_OBJECT

 public:
  // Levels below the folder's own entries that are opened.
  static constexpr int kLevels = 3;

  explicit TSizeMapView(QWidget* parent = nullptr);

  // Reads the folder (kxSizeMap.h) and draws it. Raises what Build raises;
  // the map is then empty.
  void ShowFolder(TkxMediaTree& tree, const TkxCatalogBase& base, const std::string& folderPath);
  void Clear();

  const TkxSizeMap& Map() const { return map_; }
  // The rectangle of an entry in widget coordinates (laid out first when the
  // folder or the size changed).
  QRectF EntryRect(int entry);
  // The tooltip text of an entry: its name and size.
  QString EntryText(int entry) const;
  static QColor KindColor(TkxFileKind kind);

 signals:
  // The mouse is over an entry (its name and size), or over none ("").
  void Hovered(const QString& text);
  // A click on a folder or catalogued archive: its path on the media.
  void FolderClicked(const std::string& path);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void EnsureLayout();

  TkxSizeMap map_;
  bool laidOut_ = false;
  int hovered_ = -1;
};

}  // namespace dorv
