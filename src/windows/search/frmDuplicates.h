// TFormDuplicates: the duplicates window (Search > Duplicates...). Over the
// catalog or catalog folder it was opened on, finds the files that are the
// same by name and size (or name, size and modified time) at or above a
// minimum size, and lists them group after group, the groups that would free
// the most bytes first. Any column sorts; Explore and Open go from a row to
// the media explorer or the real file as the search window does; Export
// writes the rows as CSV or tab-separated text.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "windows/acquisition/MediaLocatorQt.h"
#include "windows/search/frmMatches.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace dorv {

class TDuplicatesModel;
class TkxCatalog;
class TkxMedia;

class TFormDuplicates : public QDialog {
  Q_OBJECT

 public:
  explicit TFormDuplicates(const TSearchWindowContext& context, QWidget* parent = nullptr);
  ~TFormDuplicates() override;

  // The main window's entry: a new window over node, modal, freed when it
  // closes.
  static int OpenDuplicates(const TSearchWindowContext& context, TkxCatalog& node, QWidget* parent);
  void SetNode(TkxCatalog& node);

  // Finds the duplicates with the rule and minimum size chosen. A minimum
  // size that is no size is told and nothing is searched; a damaged catalog
  // is told and the list keeps what it showed.
  void FindClick();
  void ExploreSelected();
  void OpenSelected();
  void ExportResults();

  // Replaced by tests; by default the media explorer.
  // name: the hit's entry in folder, to select there; empty for a hit
  // explored from inside.
  std::function<void(TkxMedia& media, const std::string& folder, const std::string& name)>
      OnExplore;

  TDuplicatesModel& Model() { return *model_; }
  int CurrentRow() const;

  // Controls, named as the translation files name them.
  QLabel* lblNode;
  QLabel* lblNodeName;
  QLabel* lblRule;
  QComboBox* cbRule;
  QLabel* lblMinSize;
  QLineEdit* edMinSize;
  QPushButton* BtnFind;
  QTableView* lvDuplicates;
  QPushButton* BtnExplore;
  QPushButton* BtnOpen;
  QPushButton* BtnExport;
  QPushButton* BtnClose;
  QLabel* lblTotals;

  void RetranslateUi();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowTotals();
  bool FindRow(int row, TkxCatalog*& catalog, TkxMedia*& media);

  TSearchWindowContext context_;
  std::unique_ptr<IMediaLocator> ownLocator_;
  IMediaLocator* locator_;
  TkxCatalog* node_ = nullptr;
  TDuplicatesModel* model_;
  bool searched_ = false;
  size_t notHashed_ = 0;  // by content: the files left out for want of a hash
};

}  // namespace dorv
