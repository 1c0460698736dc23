// Dates as the windows show them: the chosen language's short date with the
// whole year, then its time of day (English 6/15/2024 12:30 PM, German
// 15.06.2024 12:30, Portuguese 15/06/2024 12:30), from QLocale's default,
// which the language layer sets. Files written for other programs keep the
// catalog's own form and do not use these.
#pragma once

#include <QDateTime>
#include <QString>

namespace dorv {

// The date and time (to the minute; with seconds when withSeconds is set).
QString LocaleDateTimeText(const QDateTime& when, bool withSeconds = false);
// A date the catalog lines carry as "dd/mm/yyyy hh:mm" (MoxTable.h's
// DosDateTimeText) in that form; a text of another form is shown as it is.
QString CatalogDateText(const QString& text);

}  // namespace dorv
