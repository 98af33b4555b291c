/*
 * Moves plan rows between the Plans table and the value types PlanRow and Appointment. Reads come
 * either from the table's current row or from a separate query over all the rows, and both pass
 * Notes through the same decoding. Changes to an existing row share one helper that finds it by
 * ID, edits, posts and returns to the earlier row, while inserts stay on the new row. Every write
 * of Notes goes through notesFromText and is stored as UTF-8, and a failure between starting an
 * edit or insert and posting it cancels the pending row before the exception travels on.
 */
#include "organizer/plans.h"

#include "core/inifile.h"
#include "storage/engine.h"

#include <QUuid>

namespace kp::organizer {
namespace {

const QString ID = QStringLiteral("ID");
const QString Key = QStringLiteral("Key");
const QString StartTime = QStringLiteral("StartTime");
const QString EndTime = QStringLiteral("EndTime");
const QString Notes = QStringLiteral("Notes");
const QString Subject = QStringLiteral("Subject");
const QString Color = QStringLiteral("Color");
const QString Recurrency = QStringLiteral("Recurrency");
const QString MinTime = QStringLiteral("MinTime");
const QString MaxTime = QStringLiteral("MaxTime");

// Notes is a longbinary column: our rows hold UTF-8, rows written elsewhere may hold ANSI text.
QString notesText(const QVariant &value)
{
    // The variant's type decides: bytes need decoding, while anything else is converted by
    // QVariant, so a null value gives an empty string.
    if (value.typeId() == QMetaType::QByteArray)
        return decodeText(value.toByteArray());
    return value.toString();
}

// The ID of the table's current row, or -1 when it has none.
qint64 currentId(const engine::Table &plans)
{
    // Being at both ends at once means the table has no rows, so there is no ID to read.
    if (!plans.isOpen() || (plans.bof() && plans.eof()))
        return -1;
    try {
        return plans.integer(ID);
    } catch (const engine::EngineError &) {
        // An unreadable ID counts as no row; changeRow then merely skips the return step.
        return -1;
    }
}

// Runs `change` on the row `id` in the editing state and stores it; the table then goes back
// to the row it was on.
template <typename Change>
bool changeRow(engine::Table &plans, qint64 id, Change change)
{
    plans.open();
    // Must be taken before locate moves the table, or the row to return to is lost.
    const qint64 previous = currentId(plans);
    if (!plans.locate(id))
        return false;
    plans.edit();
    try {
        change();
        plans.post();
    } catch (...) {
        plans.cancel();
        throw;
    }
    // Nothing to do when there was no earlier row (-1) or when the edited row was already the
    // current one.
    if (previous >= 0 && previous != id)
        plans.locate(previous);
    return true;
}

} // namespace

PlanRow readPlanRow(const engine::Table &plans)
{
    PlanRow row;
    row.id = plans.integer(ID);
    row.key = plans.text(Key);
    row.startTime = plans.dateTime(StartTime);
    row.endTime = plans.dateTime(EndTime);
    row.notes = notesText(plans.value(Notes));
    row.subject = plans.text(Subject);
    row.color = int(plans.integer(Color));
    row.recurrency = plans.text(Recurrency);
    row.minTime = plans.dateTime(MinTime);
    row.maxTime = plans.dateTime(MaxTime);
    return row;
}

QVector<PlanRow> readAllPlans(engine::Connection &connection)
{
    QVector<PlanRow> rows;
    if (!connection.tableNames().contains(QStringLiteral("Plans")))
        return rows;
    engine::Query q(connection);
    // The numeric indexes below follow this column order, so a column added or moved here must be
    // matched in the loop.
    q.setSql(QStringLiteral("SELECT [ID], [Key], [StartTime], [EndTime], [Notes], [Subject], [Color], "
                            "[Recurrency], [MinTime], [MaxTime] FROM [Plans] ORDER BY [ID]"));
    q.open();
    while (!q.eof()) {
        PlanRow row;
        row.id = q.integer(0);
        row.key = q.text(1);
        row.startTime = q.value(2).toDouble();
        row.endTime = q.value(3).toDouble();
        row.notes = notesText(q.value(4));
        row.subject = q.text(5);
        row.color = int(q.integer(6));
        row.recurrency = q.text(7);
        row.minTime = q.value(8).toDouble();
        row.maxTime = q.value(9).toDouble();
        rows.append(row);
        q.next();
    }
    return rows;
}

QString newPlanKey() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

QString notesFromText(const QString &text)
{
    QString lines = text;
    // Pairs are folded first so that one CR LF does not become two line ends. "a\r\nb\rc" becomes
    // "a\nb\nc" and is stored as "a\r\nb\r\nc\r\n"; empty text is stored as a single CR LF.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return lines + QStringLiteral("\r\n");
}

QString textFromNotes(const QString &notes)
{
    QString text = notes;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Only the one line end that notesFromText appends is removed, so blank lines the user left at
    // the end survive: "a\r\n\r\n" gives "a\n".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString firstLine(const QString &notes)
{
    const QString text = textFromNotes(notes);
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

qint64 insertPlan(engine::Table &plans, double startTime, double endTime, const QString &text)
{
    plans.open();
    plans.insert(); // the insertion hook: Caption false, Color 0
    try {
        plans.setText(Key, newPlanKey());
        plans.setDateTime(StartTime, startTime);
        plans.setDateTime(EndTime, endTime);
        plans.setText(Subject, QString());
        plans.setBlob(Notes, notesFromText(text).toUtf8());
        plans.post();
    } catch (...) {
        plans.cancel();
        throw;
    }
    return plans.integer(ID);
}

bool writeAppointment(engine::Table &plans, qint64 id, const Appointment &a)
{
    // A rule recurrenceFromRule does not recognise counts as None here, making the range just the
    // first start and end, yet its text is still stored as given. A yearly plan on 1 March 2024,
    // 09:00 to 10:00, gets a MaxTime of 1 March 2124, 10:00.
    const PlanRange range = planRange(a.startTime, a.endTime,
                                      recurrenceFromRule(a.recurrency).value_or(Recurrence::None));
    return changeRow(plans, id, [&] {
        plans.setDateTime(StartTime, a.startTime);
        plans.setDateTime(EndTime, a.endTime);
        plans.setBlob(Notes, notesFromText(a.text).toUtf8());
        plans.setText(Recurrency, a.recurrency);
        plans.setDateTime(MinTime, range.minTime);
        plans.setDateTime(MaxTime, range.maxTime);
    });
}

bool writeReminder(engine::Table &plans, qint64 id, int reminderIndex)
{
    return changeRow(plans, id, [&] { plans.setInteger(Color, reminderIndex); });
}

qint64 insertAppointment(engine::Table &plans, const Appointment &a, int reminderIndex)
{
    const PlanRange range = planRange(a.startTime, a.endTime,
                                      recurrenceFromRule(a.recurrency).value_or(Recurrence::None));
    plans.open();
    plans.insert(); // the insertion hook: Caption false, Color 0
    try {
        plans.setText(Key, newPlanKey());
        plans.setDateTime(StartTime, a.startTime);
        plans.setDateTime(EndTime, a.endTime);
        plans.setText(Subject, QString());
        plans.setBlob(Notes, notesFromText(a.text).toUtf8());
        plans.setText(Recurrency, a.recurrency);
        plans.setDateTime(MinTime, range.minTime);
        plans.setDateTime(MaxTime, range.maxTime);
        // Zero is what the insertion hook has already put there, so only a real choice needs
        // writing.
        if (reminderIndex != 0)
            plans.setInteger(Color, reminderIndex);
        plans.post();
    } catch (...) {
        plans.cancel();
        throw;
    }
    // The ID is never set above, so it is read back from the row after the post.
    return plans.integer(ID);
}

bool deletePlan(engine::Table &plans, qint64 id)
{
    plans.open();
    // Unlike changeRow, the table is not returned to the row it was on before.
    if (!plans.locate(id))
        return false;
    plans.remove();
    return true;
}

} // namespace kp::organizer
