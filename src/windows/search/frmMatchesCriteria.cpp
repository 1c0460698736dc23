// The search window's criteria: the options as typed, the three actions
// that make, widen or narrow the lists of criteria, and the tree showing them.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "engine/search/kxSearchCommand.h"
#include "engine/search/kxSizeText.h"
#include "engine/settings/kxMessages.h"
#include "engine/store/kxErrors.h"
#include "windows/common/DialogsQt.h"
#include "windows/common/SearchHistoryQt.h"
#include "windows/common/TextQt.h"
#include "windows/search/frmMatches.h"

namespace dorv {

// Reads the search page only; the limits keep their defaults until ActionInput fills them. A combo
// box with nothing chosen reports -1, which the cast to uint8_t would turn into 255, hence the max
// with 0.
TSearchOptions TFormMatches::Options() const {
  TSearchOptions o;
  o.Dirs = chkDirs->isChecked();
  o.Files = chkFiles->isChecked();
  o.Dont = chkDont->isChecked();
  o.Position = static_cast<uint8_t>(std::max(0, cbPos->currentIndex()));
  o.Field = rbPath->isChecked() ? sfPath : rbMedia->isChecked() ? sfMedia : sfName;
  o.MultiWords = static_cast<uint8_t>(std::max(0, cbMultiWords->currentIndex()));
  o.MatchAccents = chkAccents->isChecked();
  return o;
}

// Gives the index in lists_ of the list the selection belongs to, or -1 for none. A child counts
// as its parent, and the indexes agree because RebuildFilterTree adds one top item per list, in
// order.
int TFormMatches::SelectedList() const {
  QTreeWidgetItem* item = tvFilters->currentItem();
  if (item == nullptr || !item->isSelected()) return -1;
  if (item->parent() != nullptr) item = item->parent();
  return tvFilters->indexOfTopLevelItem(item);
}

void TFormMatches::RebuildFilterTree(int selectList) {
  tvFilters->clear();
  // A message that cannot be read becomes an empty text, so the tree is still built.
  TMessageLookup lookup = [this](const char* name) -> std::string {
    try {
      return context_.Messages.Text(name);
    } catch (const std::exception&) {
      return {};
    }
  };
  // The first criterion is the top item's own text, so a list of three shows as one top item with
  // two children. front() needs each list to hold at least one criterion.
  for (size_t i = 0; i < lists_.size(); ++i) {
    const TSearchParametersList& list = lists_[i];
    auto* top = new QTreeWidgetItem(tvFilters);
    top->setText(0, FromCatalogText(Describe(list.front(), lookup)));
    top->setToolTip(0, top->text(0));
    top->setToolTip(0, top->text(0));
    top->setIcon(0, listIcon_);
    for (size_t j = 1; j < list.size(); ++j) {
      auto* child = new QTreeWidgetItem(top);
      child->setText(0, FromCatalogText(Describe(list[j], lookup)));
      child->setToolTip(0, child->text(0));
      child->setToolTip(0, child->text(0));
      child->setIcon(0, criterionIcon_);
    }
  }
  tvFilters->expandAll();
  // Clearing the tree dropped the selection; -1 or an index past the end leaves it so.
  if (selectList >= 0 && selectList < tvFilters->topLevelItemCount()) {
    tvFilters->setCurrentItem(tvFilters->topLevelItem(selectList));
  }
}

void TFormMatches::UpdateButtons() {
  // Limits alone make a search; a pattern needs its text.
  const bool limits = !edMinSize->text().trimmed().isEmpty() ||
                      !edMaxSize->text().trimmed().isEmpty() || chkFromDate->isChecked() ||
                      chkToDate->isChecked() || cbKind->currentIndex() > 0 || FactRowsFilled();
  // With an empty search box, a minimum size of 10 enables Search; ticking chkRegex then disables
  // it until text is typed.
  const bool text = !edSearch->text().isEmpty() || (limits && !chkRegex->isChecked());
  const bool idle = !Searching();
  // The click handlers test these enabled states themselves, since Enter in a criteria box calls
  // them directly. The states must therefore be refreshed whenever a search starts or ends.
  BtnSearch->setEnabled(text && idle);
  BtnAdd->setEnabled(text && idle);
  BtnFilter->setEnabled(text && idle && tvFilters->topLevelItemCount() > 0);
  BtnStop->setEnabled(!idle);
}

// Returns false only after an error was told and the box at fault focused. The options may be half
// filled then, so callers drop them.
bool TFormMatches::ActionInput(TSearchOptions& options, std::string& text) {
  options = Options();
  text = ToCatalogText(edSearch->text());
  TEntryLimits& limits = options.Limits;
  for (auto [edit, limit] : {std::pair{edMinSize, &limits.MinSize}, {edMaxSize, &limits.MaxSize}}) {
    const std::string typed = ToCatalogText(edit->text().trimmed());
    if (typed.empty()) continue;
    *limit = ParseSizeWithSuffix(typed);
    if (!*limit) {
      context_.Dialogs.Error(this, windowTitle(), edit->toolTip());
      PageControl1->setCurrentWidget(TabAdvanced);
      edit->setFocus();
      edit->selectAll();
      return false;
    }
  }
  auto day = [](const QDate& d) { return TDateParts{d.year(), d.month(), d.day(), 0, 0, 0}; };
  if (chkFromDate->isChecked()) limits.From = day(dtFromDate->date());
  if (chkToDate->isChecked()) limits.To = day(dtToDate->date());
  if (cbKind->currentIndex() > 0) {
    // Entry 0 is "Any", so entry 1 takes kKindKeys[0], "image", and entry 6 takes "folder".
    limits.Kind = SearchKindFromKey(kKindKeys[size_t(cbKind->currentIndex() - 1)]);
  }
  for (int i = 0; i < kFactRows; ++i) {
    const std::string value = ToCatalogText(edFact[i]->text().trimmed());
    const int key = cbFact[i]->currentIndex() - 1;
    // Entry 0 means no key and gives -1 here. A half-filled row is skipped without a message, by
    // the same test as FactRowsFilled.
    if (key < 0 || value.empty()) continue;
    // The row is one term: a text value may hold blanks, which the words
    // of the search box could not.
    const std::string word = std::string(FactKeys()[size_t(key)].Name) + ":" + value;
    try {
      // An EkxError from the parser stops the whole action, with the row's value selected for
      // retyping.
      if (std::optional<TkxFactTerm> term = ParseFactTerm(word, options.MatchAccents)) {
        limits.Facts.push_back(std::move(*term));
      }
    } catch (const EkxError& e) {
      context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
      PageControl1->setCurrentWidget(TabAdvanced);
      edFact[i]->setFocus();
      edFact[i]->selectAll();
      return false;
    }
  }
  if (chkRegex->isChecked()) {
    // The text is handed over as the pattern and then emptied, so it is not also taken as search
    // words.
    limits.Pattern = text;
    text.clear();
  }
  return true;
}

bool TFormMatches::FactRowsFilled() const {
  for (int i = 0; i < kFactRows; ++i) {
    if (cbFact[i]->currentIndex() > 0 && !edFact[i]->text().trimmed().isEmpty()) return true;
  }
  return false;
}

bool TFormMatches::TryAction(const std::function<TSearchActionResult()>& action,
                             TSearchActionResult& result) {
  try {
    // The result is assigned only when the action returns, so after a failure it keeps its old
    // value. Exceptions other than EkxError pass through.
    result = action();
    return true;
  } catch (const EkxError& e) {
    context_.Dialogs.Error(this, windowTitle(), FromCatalogText(e.what()));
    edSearch->setFocus();
    return false;
  }
}

void TFormMatches::BtnSearchClick() {
  if (!BtnSearch->isEnabled()) return;
  // A search started by hand cancels the automatic one if that is still waiting.
  startTimer_->stop();
  TSearchOptions options;
  std::string text;
  TSearchActionResult r;
  if (!ActionInput(options, text)) return;
  // A pattern that does not compile leaves the criteria as they were.
  TSearchParametersLists before = lists_;
  if (!TryAction([&] { return NewSearch(lists_, text, options); }, r)) {
    lists_ = std::move(before);
    return;
  }
  // The criteria are accepted from here on: the tree follows lists_, and only now is the text
  // remembered.
  RebuildFilterTree(r.SelectedList);
  SearchHistory->Remember(edSearch->text());
  RunSearch();
  UpdateButtons();
}

void TFormMatches::BtnAddClick() {
  if (!BtnAdd->isEnabled()) return;
  TSearchOptions options;
  std::string text;
  TSearchActionResult r;
  if (!ActionInput(options, text)) return;
  if (!TryAction([&] { return AddSearch(lists_, text, options); }, r)) return;
  RebuildFilterTree(r.SelectedList);
  UpdateButtons();
  edSearch->selectAll();
  RunSearch();
  // Repeated because RunSearch may have changed what Searching() reports.
  UpdateButtons();
}

void TFormMatches::BtnFilterClick() {
  if (!BtnFilter->isEnabled()) return;
  // Read before RebuildFilterTree clears the tree and the selection with it. The same index is
  // selected again afterwards; -1 leaves nothing selected.
  int selected = SelectedList();
  TSearchOptions options;
  std::string text;
  TSearchActionResult r;
  if (!ActionInput(options, text)) return;
  if (!TryAction([&] { return FilterSearch(lists_, selected, text, options); }, r)) return;
  RebuildFilterTree(selected);
  UpdateButtons();
  edSearch->selectAll();
  RunSearch();
  UpdateButtons();
}

}  // namespace dorv
