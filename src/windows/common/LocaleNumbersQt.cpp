/*
 * Formats numbers and byte sizes for the current default locale, with English standing in for C.
 */
#include "windows/common/LocaleNumbersQt.h"

#include <QLocale>

#include "engine/store/kxDisplayText.h"

namespace dorv {

namespace {

QLocale NumberLocale() {
  QLocale locale;
  // The C locale groups nothing; the program's own language is English.
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  // Clears options carried over from the default locale, such as one that omits group separators.
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale;
}

}  // namespace

QString GroupedNumber(int64_t value) { return NumberLocale().toString(qlonglong(value)); }

QString ByteSizeText(int64_t bytes) {
  const QString point = NumberLocale().decimalPoint();
  // FormatByteSize is given a single char, so a decimal point that is longer or not ASCII falls
  // back to '.'.
  const char separator =
      point.size() == 1 && point[0].unicode() < 0x80 ? char(point[0].unicode()) : '.';
  return QString::fromStdString(FormatByteSize(bytes, separator));
}

QString BytesAndSize(int64_t bytes, int gap) {
  QString text = GroupedNumber(bytes) + QStringLiteral(" Bytes");
  // Exactly 1024 still shows the plain count alone; the size in parentheses starts at 1025.
  if (bytes > 1024)
    text +=
        QString(gap, QLatin1Char(' ')) + QLatin1Char('(') + ByteSizeText(bytes) + QLatin1Char(')');
  return text;
}

}  // namespace dorv
