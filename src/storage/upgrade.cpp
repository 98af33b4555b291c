/*
 * Brings a database of the older layout up to the present one in two separate steps: a copy of the
 * file, then the conversion of its tables. The copy goes to the first free name beside the
 * database, through vacuumInto or an installed writer, and must come before a transaction begins,
 * since SQLite refuses VACUUM inside one. The conversion extends the schema first, because Plans
 * must exist before it can be opened, then walks Alarms once; the kind convertReminderTimes
 * returns for a row decides which fields its plan gets.
 */
#include "storage/upgrade.h"

#include "core/clock.h"
#include "core/inifile.h"
#include "core/oledate.h"
#include "storage/datamodule.h"
#include "storage/schema.h"
#include "storage/statement.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>

#include <cmath>

namespace kp {
namespace {

// The Contacts columns files of the older layout lack, in the order they are added.
constexpr const char *addedContactsColumns =
    "NamePrefix text(32), NameSuffix text(32), BirthdayFlag yesno, PersonalCity text(64), "
    "PersonalState text(64), PersonalZIP text(32), PersonalCountry text(64), "
    "BusinessCity text(64), BusinessState text(64), BusinessZIP text(32), "
    "BusinessCountry text(64), Personal03 text(255), Personal04 text(255), "
    "Personal03Type integer, Personal04Type integer, Business03 text(255), "
    "Business04 text(255), Business03Type integer, Business04Type integer, "
    "ContactType integer, Spouse text(128), Children text(128), Anniversary date";

void vacuumInto(engine::Connection &connection, const QString &target)
{
    // VACUUM INTO refuses a target that exists with content, so a name taken meanwhile is
    // never written over. The name is bound, never pasted into the statement.
    engine::Statement s(connection.handle(), QStringLiteral("VACUUM INTO ?1"),
                        QStringLiteral("Cannot make the safety copy \"%1\"").arg(target));
    s.bind(1, target);
    s.run();
}

SafetyCopyWriter installedWriter = nullptr;

bool nameTaken(const QString &path)
{
    // exists() follows a link and is false when its target is gone; isSymLink() catches that case.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Truncating toward zero and dropping the sign fits OLE dates before day 0, whose fraction still
// counts forward: -1.25 gives 0.25, which is 06:00.
double timeOfDay(double oleTime) { return std::fabs(oleTime - std::trunc(oleTime)); }

double at(QDate date, int hour) { return oledate::fromDateTime(QDateTime(date, QTime(hour, 0))); }

QDate dateOf(double oleDate) { return oledate::toDateTime(oleDate).date(); }

QString memoText(const QVariant &memo)
{
    if (memo.typeId() == QMetaType::QString)
        return memo.toString();
    return decodeText(memo.toByteArray());
}

} // namespace

QString safetyCopyName(const QString &path)
{
    QString name = path + QStringLiteral(".bak");
    // The number is put after the plain path each time, not after the last try: with .bak and
    // .bak2 taken the result is .bak3. The name is only tested, not reserved.
    for (int n = 2; nameTaken(name); ++n)
        name = path + QStringLiteral(".bak") + QString::number(n);
    return name;
}

void installSafetyCopyWriter(SafetyCopyWriter writer) { installedWriter = writer; }

QString makeSafetyCopy(engine::Connection &connection)
{
    const QString target = safetyCopyName(QFileInfo(connection.dataSource()).absoluteFilePath());
    try {
        (installedWriter ? installedWriter : &vacuumInto)(connection, target);
    } catch (...) {
        // The name was free a moment ago: what is there now is this attempt's.
        QFile::remove(target);
        throw;
    }
    // A writer can return without throwing and still leave no file, or a folder; neither passes as
    // a copy.
    if (!QFileInfo(target).isFile())
        throw engine::EngineError(QStringLiteral("Cannot make the safety copy \"%1\"").arg(target));
    return target;
}

ConvertedTimes convertReminderTimes(const OldReminderTimes &times, QDate today)
{
    // Only whole days count as a date: an empty column, or one holding just a time such as 0.75,
    // is no date.
    const bool hasStart = std::trunc(times.startDate) != 0;
    const bool hasFinish = std::trunc(times.finishDate) != 0;
    ConvertedTimes result;
    if (hasStart && hasFinish)
        return result;
    if (hasStart) {
        // Only the day of startDate is used; its time and startTime are ignored. -1 is 29 December
        // 1899 and becomes 29 December 2000.
        QDate date = dateOf(times.startDate);
        // A day before 30 December 1899 is moved to 2000, a leap year, so 29 February stays.
        if (std::trunc(times.startDate) < 0)
            date = QDate(2000, date.month(), date.day());
        result.kind = ConvertedTimes::Yearly;
        result.start = at(date, 8);
        result.end = at(date, 10);
        return result;
    }
    double startTime = timeOfDay(times.startTime);
    double finishTime = timeOfDay(times.finishTime);
    // Without a start time the finish time is replaced too, even if the row has one: the plan runs
    // 08:00 to 10:00. A start of 09:00 without a finish ends at 20:00.
    if (startTime == 0) {
        startTime = 8.0 / 24;
        finishTime = 10.0 / 24;
    }
    if (finishTime == 0)
        finishTime = 20.0 / 24;
    const double day = oledate::fromDateTime(QDateTime(today, QTime(0, 0)));
    result.kind = ConvertedTimes::Today;
    result.start = day + startTime;
    result.end = day + finishTime;
    return result;
}

void upgradeOlderLayout(TDM &dm)
{
    dm.execute(QStringLiteral("alter table Contacts add ") + QLatin1String(addedContactsColumns));
    dm.execute(schema::createTableStatement(QStringLiteral("Plans")));
    dm.execute(schema::primaryIndexStatement(QStringLiteral("Plans")));

    engine::Table &alarms = dm.AlarmsTable;
    engine::Table &plans = dm.PlansTable;
    alarms.setFiltered(false);
    alarms.open();
    alarms.first();
    plans.setFiltered(false);
    plans.open();
    plans.first();
    // Read once, so a run that passes midnight gives all plans the same day.
    const QDate today = Clock::current().now().date();
    const QLocale locale;
    // Ends at eof() or after as many steps as there were rows at the start, whichever comes first.
    for (int n = alarms.recordCount(); n > 0 && !alarms.eof(); --n, alarms.next()) {
        // If anything before post() throws, the guard cancels the half-filled row.
        engine::RowEdit row(plans, engine::RowEdit::Insert);
        row.set(QStringLiteral("ID"), alarms.integer(QStringLiteral("ID")));
        row.set(QStringLiteral("OwnerID"), alarms.integer(QStringLiteral("OwnerID")));
        row.set(QStringLiteral("Key"), QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
        const OldReminderTimes times{alarms.dateTime(QStringLiteral("StartDate")),
                                     alarms.dateTime(QStringLiteral("StartTime")),
                                     alarms.dateTime(QStringLiteral("FinishDate")),
                                     alarms.dateTime(QStringLiteral("FinishTime"))};
        const ConvertedTimes converted = convertReminderTimes(times, today);
        if (converted.kind != ConvertedTimes::KeyOnly) {
            row.set(QStringLiteral("StartTime"), converted.start);
            row.set(QStringLiteral("MinTime"), converted.start);
            row.set(QStringLiteral("EndTime"), converted.end);
            row.set(QStringLiteral("MaxTime"), converted.end);
        }
        // Fetched as a raw value, so a Today plan takes it over unchanged; only a Yearly one
        // decodes it to put the date in front.
        const QVariant memo = alarms.value(QStringLiteral("Memo"));
        if (converted.kind == ConvertedTimes::Yearly) {
            row.set(QStringLiteral("Recurrency"), QStringLiteral("RRULE:FREQ=YEARLY"));
            // The date as the row held it, even when the plan moved to 2000.
            const QString notes = locale.toString(dateOf(times.startDate), QLocale::ShortFormat)
                + QStringLiteral(": ") + memoText(memo);
            row.set(QStringLiteral("Notes"), notes.toUtf8());
        } else if (converted.kind == ConvertedTimes::Today) {
            row.set(QStringLiteral("Notes"), memo);
        }
        row.post();
    }
}

} // namespace kp
