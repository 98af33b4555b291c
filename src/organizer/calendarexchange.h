#pragma once
// iCalendar files in and out of the Plans table: the calendar window and korvelpad-cli share
// this. The file's text is read and written by icalendar.h.
#include "organizer/icalendar.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace kp::engine {
class Connection;
class Table;
} // namespace kp::engine

namespace kp::organizer {

// The largest calendar file read, in bytes (or the reading limit of the settings, if lower):
// libical holds a parsed file in memory many times its size.
inline constexpr qint64 CalendarSizeLimit = 32LL * 1024 * 1024;

struct CalendarImport {
    int plans = 0;          // plan rows made
    int expandedEvents = 0; // repeating events written as single plans
    int expandedPlans = 0;  // the plans made from them
    QStringList notices;    // what had no place
    QString error;          // why nothing was imported; empty when it went through
    // The IDs of the rows posted. After a failure none of them is stored any more: whoever
    // follows posted rows (the alarm list) must forget them.
    QVector<qint64> posted;
    bool ok() const { return error.isEmpty(); }
    // "12 plans imported", then how many were expanded and the notices, one a line.
    QString summary() const;
};

// Called after each plan row written with the count so far and the total; false cancels
// the import, which then stores nothing.
using ImportProgress = std::function<bool(int done, int total)>;

// Reads the file and adds a plan row for each plan in it, all in one transaction: on any
// failure (or a cancel) nothing is stored. importDay bounds the expansion of endless rules.
CalendarImport importCalendar(engine::Table &plans, const QString &path, const QDate &importDay,
                              const ImportProgress &progress = {});

struct CalendarExport {
    int plans = 0;
    QStringList notices;
    QString error; // nothing was written
    bool ok() const { return error.isEmpty(); }
};

// Writes every plan, or those with an occurrence on a day from `from` to `to` (both included;
// an invalid date leaves that side open), to a calendar file. Only reads the database.
CalendarExport exportCalendar(engine::Connection &connection, const QString &path, const QDate &from = {},
                              const QDate &to = {});

} // namespace kp::organizer
