// TInstantSearchPanel: what the main window shows while the user types in its
// search box. Every change of the text goes to one background job, which looks
// the name up in the name indexes of every catalog (SearchCatalogsIndexed:
// never the sequential pass, so an answer takes milliseconds) and hands back
// the first hits; the answer to a text the user has typed on from is dropped
// unseen. The answers come from the catalogs of the node selected in the
// catalog tree, the same ones Enter in the box (or the panel's button) gives
// the search window; the status line names that node and says how many were
// found and how many of its catalogs have no index yet (those are searched
// only by the search window).
//
// Activating a hit (double click, Enter) opens the media explorer on it: a
// folder or an archive inside, a file in its folder.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "windows/search/SearchWindowContext.h"

class QLabel;
class QPushButton;
class QTableView;

namespace dorv {

class IMediaLocator;

class TBackgroundJobs;
class TFormMain;
class TSearchResultsModel;
class TkxCatalog;

class TInstantSearchPanel : public QWidget {
  Q_OBJECT

 public:
  // How many hits an answer shows at the most.
  static constexpr size_t kMaxHits = 200;

  // root: the node whose catalogs are searched (the catalogs root); it must
  // outlive the panel, as must everything context names.
  TInstantSearchPanel(const TSearchWindowContext& context, TkxCatalog& root,
                      QWidget* parent = nullptr);
  ~TInstantSearchPanel() override;

  // Makes the panel for window's search box over root's catalogs: "Search
  // All..." runs the window's search, Escape goes back to the box, and the
  // panel follows the language when context.Languages is set.
  static TInstantSearchPanel* Install(TFormMain& window, const TSearchWindowContext& context,
                                      TkxCatalog& root);

  // Whether typing should show the panel at all: the name indexes are not
  // switched off in the settings.
  static bool Enabled();

  // Looks text up (answered later, on the window's thread). A text shorter
  // than an index can narrow asks for more letters instead.
  void Search(const QString& text);
  // Moves the focus to the first hit; false when there is none.
  bool FocusResults();

  // Opens the search window with the text typed (the box's Enter does too).
  std::function<void(const QString& text)> OnSearchAll;
  // Escape in the list: the focus goes back to the search box.
  std::function<void()> OnLeave;
  // Called with the number of hits shown each time an answer arrives.
  std::function<void(int hits)> OnAnswered;
  // The node whose catalogs are searched; unset or null: the root.
  std::function<TkxCatalog*()> Scope;

  void RetranslateUi();

  QTableView* ResultsView() const { return view_; }
  TSearchResultsModel* Model() const { return model_; }
  QString StatusText() const;
  // The text the answer shown is for.
  const QString& AnsweredText() const { return answered_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TAnswer;
  void Show(uint64_t generation, const std::shared_ptr<TAnswer>& answer);
  void ExploreRow(int row);
  void SetStatus(const QString& text);

  TSearchWindowContext context_;
  TkxCatalog& root_;
  QTableView* view_ = nullptr;
  TSearchResultsModel* model_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QPushButton* BtnSearchAll = nullptr;
  QString text_;
  QString answered_;
  QString scopeName_;  // of the search under way
  uint64_t generation_ = 0;
  TBackgroundJobs* jobs_;
  // Finds the medias of dragged hits (never asking for one).
  std::unique_ptr<IMediaLocator> ownLocator_;
  IMediaLocator* locator_ = nullptr;
};

}  // namespace dorv
