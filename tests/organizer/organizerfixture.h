#pragma once
// Helpers for the organizer's tests: moments written as text, plan rows, and a database of
// the current layout opened on a data module without a main window.
#include "core/clock.h"
#include "core/oledate.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "organizer/plans.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

// Moments print as text in failures.
inline void PrintTo(const QDateTime &dt, std::ostream *os)
{
    *os << dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}
inline void PrintTo(const QDate &d, std::ostream *os) { *os << d.toString(Qt::ISODate).toStdString(); }

namespace kp::test {

// "2008-03-05 10:00" (seconds and milliseconds optional: "10:00:00.001").
inline QDateTime at(const char *text)
{
    const QString s = QString::fromLatin1(text);
    for (const char *format : {"yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
        if (dt.isValid())
            return dt;
    }
    ADD_FAILURE() << "bad moment in a test: " << text;
    return {};
}
inline double ole(const char *text) { return oledate::fromDateTime(at(text)); }
inline QDate day(const char *text) { return QDate::fromString(QString::fromLatin1(text), Qt::ISODate); }

inline organizer::PlanRow plan(qint64 id, const char *start, const char *end, int color = 0,
                               const QString &rule = QString(), const QString &text = QStringLiteral("Plan\r\n"),
                               const QString &subject = QString())
{
    organizer::PlanRow r;
    r.id = id;
    r.key = organizer::newPlanKey();
    r.startTime = ole(start);
    r.endTime = ole(end);
    r.notes = text;
    r.subject = subject;
    r.color = color;
    r.recurrency = rule;
    r.minTime = r.startTime;
    r.maxTime = r.endTime;
    return r;
}

// Appends a plan row to an open Plans table the way another program might have written it;
// returns its ID.
inline qint64 writePlanRow(engine::Table &t, const organizer::PlanRow &r)
{
    t.insert();
    t.setText(QStringLiteral("Key"), r.key);
    t.setDateTime(QStringLiteral("StartTime"), r.startTime);
    t.setDateTime(QStringLiteral("EndTime"), r.endTime);
    t.setBlob(QStringLiteral("Notes"), r.notes.toUtf8());
    t.setText(QStringLiteral("Subject"), r.subject);
    t.setInteger(QStringLiteral("Color"), r.color);
    t.setText(QStringLiteral("Recurrency"), r.recurrency);
    t.setDateTime(QStringLiteral("MinTime"), r.minTime);
    t.setDateTime(QStringLiteral("MaxTime"), r.maxTime);
    t.post();
    return t.integer(QStringLiteral("ID"));
}

// A fresh database file of the current layout, connected on dm with Plans open.
class PlansDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = home.filePath(QStringLiteral("organizer.mdb"));
        TDM().CreateDatabase(path);
        dm.Connection.setConnectionString(connectionStringFor(path));
        dm.Connection.open();
        dm.PlansTable.open();
    }
    // Appends a row the way another program might have written it.
    qint64 addRow(const organizer::PlanRow &r) { return writePlanRow(dm.PlansTable, r); }
    organizer::PlanRow row(qint64 id)
    {
        const QVector<organizer::PlanRow> all = organizer::readAllPlans(dm.Connection);
        for (const organizer::PlanRow &r : all)
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no plan row " << id;
        return {};
    }
    int rowCount() { return int(organizer::readAllPlans(dm.Connection).size()); }

    TempHome home;
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    QString path;
    TDM dm;
};

} // namespace kp::test
