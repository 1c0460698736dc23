#include "windows/common/LocaleDatesQt.h"

#include <QLocale>

namespace dorv {

namespace {

QLocale DateLocale() {
  const QLocale locale;
  // The C locale's dates are no language's; the program's own is English.
  return locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : locale;
}

// The short date format with a two-digit year made whole: "1/2/27" reads as
// three guesses.
QString WholeYear(QString format) {
  const qsizetype at = format.indexOf(QLatin1String("yy"));
  if (at >= 0 && !format.mid(at).startsWith(QLatin1String("yyyy")))
    format.replace(at, 2, QStringLiteral("yyyy"));
  return format;
}

}  // namespace

QString LocaleDateTimeText(const QDateTime& when, bool withSeconds) {
  const QLocale locale = DateLocale();
  QString time = locale.timeFormat(QLocale::ShortFormat);
  if (withSeconds && !time.contains(QLatin1Char('s'))) {
    const qsizetype minutes = time.lastIndexOf(QLatin1String("mm"));
    if (minutes >= 0) time.insert(minutes + 2, QStringLiteral(":ss"));
  }
  return locale.toString(when.date(), WholeYear(locale.dateFormat(QLocale::ShortFormat))) +
         QLatin1Char(' ') + locale.toString(when.time(), time);
}

QString CatalogDateText(const QString& text) {
  const QDateTime when = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm"));
  return when.isValid() ? LocaleDateTimeText(when) : text;
}

}  // namespace dorv
