#include "windows/acquisition/FactsReportQt.h"

#include "engine/settings/kxMessages.h"
#include "windows/common/TextQt.h"

namespace dorv {

namespace {
// A report box holds a screenful; the command line lists every file.
constexpr size_t kMaxListed = 30;
}  // namespace

QString FactsReportText(const TkxMessages& messages, const std::vector<TkxFactsProblem>& problems,
                        const std::string& storeError) {
  QString text;
  if (!problems.empty()) {
    text = FromCatalogText(messages.Text(msg::SFactsNotRead));
    for (size_t i = 0; i < problems.size() && i < kMaxListed; ++i) {
      // The libraries name the file in their messages too: once is enough.
      std::string reason = problems[i].Reason;
      for (size_t at; (at = reason.find(problems[i].Path + ": ")) != std::string::npos;)
        reason.erase(at, problems[i].Path.size() + 2);
      text += QStringLiteral("\n") + FromCatalogText(problems[i].Path) + QStringLiteral(": ") +
              FromCatalogText(reason);
    }
    if (problems.size() > kMaxListed)
      text += QStringLiteral("\n(+") + QString::number(problems.size() - kMaxListed) +
              QStringLiteral(")");
  }
  if (!storeError.empty()) {
    if (!text.isEmpty()) text += QStringLiteral("\n\n");
    text += FromCatalogText(FormatMessageText(messages.Text(msg::SFactsNotKept), {storeError}));
  }
  return text;
}

}  // namespace dorv
