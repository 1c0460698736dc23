#include "windows/common/FactsTextQt.h"

#include <QDateTime>
#include <QStringList>

#include "engine/settings/kxMessages.h"
#include "windows/common/LocaleDatesQt.h"
#include "windows/common/TextQt.h"

namespace dorv {

QString FactLabel(const TkxMessages* messages, const TkxFactKey& key) {
  if (messages != nullptr) {
    // The labels in the order of FactKeys(), one text for all of them.
    const QStringList labels = MessageText(messages, msg::SFactLabels).split(QLatin1Char('|'));
    const auto keys = FactKeys();
    for (size_t i = 0; i < keys.size() && i < size_t(labels.size()); ++i) {
      if (&keys[i] == &key) return labels[qsizetype(i)];
    }
  }
  return QString::fromUtf8(key.Label);
}

QString FactValueShown(const TkxFact& fact) {
  // Facts are read from files: their texts are UTF-8 whatever the catalog's
  // own encoding.
  QString value = QString::fromStdString(FactValueText(fact.Value));
  if (fact.Key == "duration") return value + QStringLiteral(" s");
  if (fact.Key == "bitrate") return value + QStringLiteral(" kbit/s");
  if (fact.Key == "fps") return value + QStringLiteral(" fps");
  if (fact.Key == "width" || fact.Key == "height") return value + QStringLiteral(" px");
  if (fact.Key == "taken") {
    // Stored as ISO 8601 local time; shown as every other date of the windows.
    const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
    if (when.isValid()) return LocaleDateTimeText(when, true);
  }
  return value;
}

QString FactsTable(const TkxMessages* messages, const TkxFactList& facts) {
  if (facts.empty()) return {};
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
  for (const TkxFact& fact : facts) {
    const TkxFactKey* key = FindFactKey(fact.Key);
    const QString label = key ? FactLabel(messages, *key) : QString::fromStdString(fact.Key);
    html += QStringLiteral("<tr><td><b>") + label.toHtmlEscaped() +
            QStringLiteral(":</b>&nbsp;</td><td>") + FactValueShown(fact).toHtmlEscaped() +
            QStringLiteral("</td></tr>");
  }
  return html + QStringLiteral("</table>");
}

}  // namespace dorv
