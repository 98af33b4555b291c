#pragma once
// Bringing a file of the older layout (no Plans table) up to ours: a safety copy beside it,
// the Contacts columns it lacks, the Plans table, and every old reminder (Alarms row) as a
// plan. The migration (migration.h) makes the copy before its transaction and runs the
// conversion inside it, so a failure anywhere leaves the file exactly as it was and the copy.
#include <QDate>
#include <QString>

namespace kp {
class TDM;
namespace engine {
class Connection;
}

// The name of the safety copy of the database at path: path + ".bak", or, when something has
// that name (a file, a folder, a link, even one leading nowhere), ".bak2", ".bak3", ...
QString safetyCopyName(const QString &path);

// Copies the open file, consistently (VACUUM INTO, which also reads what the journal holds),
// to safetyCopyName of its path and returns that name. Throws engine::EngineError naming the
// copy when it fails; a partly written copy is removed again.
QString makeSafetyCopy(engine::Connection &connection);

// How makeSafetyCopy writes the copy; a test installs one that fails (nullptr: VACUUM INTO).
using SafetyCopyWriter = void (*)(engine::Connection &connection, const QString &target);
void installSafetyCopyWriter(SafetyCopyWriter writer);

// The conversion, run inside the migration's transaction on the open file: adds the Contacts
// columns, creates Plans with its primary index and appends one plan per Alarms row through
// the data module's tables (their insertion and store hooks run). Alarms is only read.
void upgradeOlderLayout(TDM &dm);

// One old reminder's times (OLE dates; an empty column reads 0), and what its plan gets.
struct OldReminderTimes {
    double startDate = 0, startTime = 0, finishDate = 0, finishTime = 0;
};
struct ConvertedTimes {
    enum Kind {
        Yearly,   // a date without a finish date: every year on that day, 08:00 to 10:00
        Today,    // no date: today, at its times
        KeyOnly,  // both dates: the plan keeps only its number, owner and key
    } kind = KeyOnly;
    double start = 0, end = 0; // StartTime and MinTime, EndTime and MaxTime
};
ConvertedTimes convertReminderTimes(const OldReminderTimes &times, QDate today);

} // namespace kp
