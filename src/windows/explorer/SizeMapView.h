// TSizeMapView: the explorer's size map, as disk-usage viewers draw one. One
// rectangle per entry of the folder shown, its area by the entry's bytes,
// folders and catalogued archives opened a few levels deep, files coloured by
// kind with a key below (TSizeMapLegend). A rectangle roomy enough names its
// entry and its size; the tooltip always does.
//
// A click zooms one level: on the rectangle of a folder of the folder shown
// (wherever in it, its contents drawn inside included) it asks to go into
// that folder, on a file of the folder shown it asks to choose that file
// (EntryClicked: the window moves its list and tree, and the map follows); a
// double click asks to show the list (OpenInListRequested); Backspace asks to
// go out (UpRequested). The entry chosen in the list is framed (SelectName).
//
// The layout is made when the folder or the widget's size changes, not on
// every repaint; a map of many entries is laid out on a worker thread
// (TBackgroundJobs), the previous picture giving way to a short note
// meanwhile, so the window stays live on a folder of a million files.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/explorer/kxSizeMap.h"

namespace dorv {

class TBackgroundJobs;
class TSizeMapLegend;

class TSizeMapView : public QWidget {
  Q_OBJECT

 public:
  // Levels below the folder's own entries that are opened.
  static constexpr int kLevels = 3;
  // Maps of more entries are laid out on the worker.
  static constexpr size_t kSyncLayoutEntries = 20000;

  explicit TSizeMapView(QWidget* parent = nullptr);
  ~TSizeMapView() override;

  // Reads the folder (kxSizeMap.h) and draws it. Raises what Build raises;
  // the map is then empty.
  void ShowFolder(TkxMediaTree& tree, const TkxCatalogBase& base, const std::string& folderPath);
  void Clear();
  // Frames the entry of the folder shown whose name is name (none: no frame).
  void SelectName(const std::string& name);
  int Selected() const { return selected_; }
  // The texts of the key and the note shown while a layout is made.
  void SetTexts(const QStringList& kindNames, const QString& hint, const QString& layingOut);

  const TkxSizeMap& Map() const { return *map_; }
  TSizeMapLegend* Legend() const { return legend_; }
  // The rectangle of an entry in widget coordinates (laid out here and now
  // when the layout is not ready).
  QRectF EntryRect(int entry);
  // The tooltip text of an entry: its name and size.
  QString EntryText(int entry) const;
  // The layout of the current folder and size is drawn.
  bool LaidOut() const { return laidOut_; }
  static QColor KindColor(TkxFileKind kind);
  // Folders nest lighter with depth.
  static QColor FolderColor(int depth);

 signals:
  // The mouse is over an entry (its name and size), or over none ("").
  void Hovered(const QString& text);
  // A click: on a folder or catalogued archive of the folder shown
  // (folderPath its path, name empty), or on a file of it (folderPath the
  // folder shown, name the file).
  void EntryClicked(const std::string& folderPath, const std::string& name);
  void OpenInListRequested();
  void UpRequested();
  // The layout of the current folder and size is ready and drawn.
  void LayoutReady();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  // The map's area: the widget less the key at its bottom.
  TkxMapRect MapArea() const;
  // The room at the top of a folder for its name: a line of the font.
  double LabelRoom() const;
  // Starts the layout for the current folder and size: here for a small map,
  // on the worker for a large one.
  void StartLayout();
  void EnsureLayout();
  void PaintLabels(QPainter& painter);
  // The click's action at a point of the map.
  void ClickAt(const QPointF& at);
  // A press at this point is the second of a double click.
  bool FollowsLastPress(const QPointF& at) const;

  std::shared_ptr<TkxSizeMap> map_;
  std::string folderPath_;
  TSizeMapLegend* legend_ = nullptr;
  TBackgroundJobs* jobs_ = nullptr;
  QString layingOut_;
  bool laidOut_ = false;
  bool layoutStarted_ = false;
  int hovered_ = -1;
  int selected_ = -1;
  QElapsedTimer lastPress_;
  QPointF lastPressAt_;
};

}  // namespace dorv
