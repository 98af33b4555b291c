#pragma once
// Plan rows of the Plans table: what the organizer reads from them and how it writes them.
// The organizer window and the command-line tool share this; neither touches the columns
// directly.
#include "organizer/recurrence.h"

#include <QString>
#include <QVector>

namespace kp::engine {
class Connection;
class Table;
} // namespace kp::engine

namespace kp::organizer {

// The columns of one plan row that the organizer uses (Image, Caption, Resource and OwnerID
// are never read).
struct PlanRow {
    qint64 id = 0;
    QString key;
    double startTime = 0; // OLE dates
    double endTime = 0;
    QString notes; // as stored: lines ended by CR LF
    QString subject;
    int color = 0;
    QString recurrency;
    double minTime = 0;
    double maxTime = 0;
};

// The current row of an open Plans table.
PlanRow readPlanRow(const engine::Table &plans);
// Every row of Plans, in table order (by ID), read in one pass over the connection without
// moving any table's current row. An empty list when the file has no Plans table.
QVector<PlanRow> readAllPlans(engine::Connection &connection);

// A new key: a GUID in its registry form, "{" + 8-4-4-4-12 upper-case hex digits + "}".
QString newPlanKey();

// Notes hold plain text with every line ended by CR LF; the editor and the view work with
// '\n'-separated text without a final line end.
QString notesFromText(const QString &text);
QString textFromNotes(const QString &notes);
// The first line of the text (for lists and notifications).
QString firstLine(const QString &notes);

// What the view writes back to a plan row.
struct Appointment {
    double startTime = 0;
    double endTime = 0;
    QString text; // '\n'-separated
    QString recurrency;
};

// Makes a plan row as the organizer does: the insertion hook's values, a new Key, the times,
// an empty Subject and the text; the row is stored. Returns the new row's ID. The table is
// left on the new row.
qint64 insertPlan(engine::Table &plans, double startTime, double endTime, const QString &text);
// Writes an appointment to its row: StartTime, EndTime, Notes, Recurrency and the range
// MinTime-MaxTime; Subject and Color are carried through unchanged. The table keeps its
// current row. Returns false when the row no longer exists.
bool writeAppointment(engine::Table &plans, qint64 id, const Appointment &appointment);
// Stores the reminder choice (Color) of a row; nothing else changes. False when it is gone.
bool writeReminder(engine::Table &plans, qint64 id, int reminderIndex);
// A new row holding the appointment and the reminder choice, as insertPlan, writeAppointment
// and writeReminder in turn leave it, in one post (an import of thousands). Returns its ID.
qint64 insertAppointment(engine::Table &plans, const Appointment &appointment, int reminderIndex);
// Deletes the row; false when it is gone already.
bool deletePlan(engine::Table &plans, qint64 id);

} // namespace kp::organizer
