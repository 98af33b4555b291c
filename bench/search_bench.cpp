// The search over a generated database of 100 000 items (60 000 notes of about 2 KB of formatted
// RTF, 30 000 contacts, 10 000 bookmarks): a word found in 1 % of the items and one found in none,
// through the index; the same read from the tables, loading every note as a document, as a file
// without a current index is searched (on a tenth of the data); and the index's size beside the
// notes' plain text.
#include "benchmain.h"
#include "search/index.h"
#include "search/search.h"
#include "storage/datamodule.h"
#include "storage/statement.h"
#include "storage/transaction.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <map>
#include <memory>

namespace {

using namespace kp;

const char *const found = "quokka";   // in 1 % of the items
const char *const absent = "zyzzyva"; // in none

// Words of two to four syllables that never make either word looked for.
QByteArray word(QRandomGenerator &rng)
{
    static const char *const syllables[] = {"ba", "re", "ti", "mo", "lu", "sen", "dar", "vel", "pi", "nor",
                                            "ca", "fe", "gri", "hol", "jun", "mar", "sto", "wen", "el", "ad"};
    QByteArray w;
    const int n = 2 + int(rng.bounded(3));
    for (int i = 0; i < n; ++i)
        w += syllables[rng.bounded(int(std::size(syllables)))];
    return w;
}

QByteArray words(QRandomGenerator &rng, int n)
{
    QByteArray text;
    for (int i = 0; i < n; ++i) {
        if (i)
            text += ' ';
        text += word(rng);
    }
    return text;
}

// About 2 KB of RTF: paragraphs of plain runs, bold runs and coloured runs, a table now and then,
// the word looked for where asked.
QByteArray noteRtf(QRandomGenerator &rng, bool withTable, bool withWord)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
                     "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green120\\blue0;}\\f0\\fs20 ";
    while (rtf.size() < 1900) {
        rtf += words(rng, 6) + " {\\b " + words(rng, 3) + "} " + words(rng, 5) + " {\\cf" +
               QByteArray::number(1 + rng.bounded(2)) + " " + words(rng, 3) + "} {\\i\\f1 " + words(rng, 2) + "}\\par\n";
        if (withTable) {
            rtf += "\\trowd\\cellx2000\\cellx4000\\cellx6000 " + word(rng) + "\\cell " + word(rng) + "\\cell " +
                   word(rng) + "\\cell\\row\\pard ";
            withTable = false;
        }
    }
    if (withWord)
        rtf += "{\\b " + words(rng, 2) + " Quokka " + words(rng, 2) + "}\\par";
    return rtf + '}';
}

struct Made {
    QString path;
    qint64 notesTextBytes = 0; // the notes' plain text, in UTF-8
    qint64 indexBytes = 0;     // every page of the MSys tables and their indexes
};

void exec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The database with n items (6/10 notes, 3/10 contacts, 1/10 bookmarks), written in one
// transaction with prepared statements; indexed unless told not to.
const Made &database(int n, bool indexed)
{
    static QTemporaryDir dir;
    // KP_BENCH_KEEP set: the databases stay, for a look with other tools.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("KP_BENCH_KEEP"));
    static std::map<std::pair<int, bool>, Made> made;
    if (const auto it = made.find({n, indexed}); it != made.end())
        return it->second;
    Made m;
    m.path = dir.filePath(QStringLiteral("search%1-%2.mdb").arg(n).arg(indexed));
    TDM().CreateDatabase(m.path);
    engine::Connection c;
    c.setConnectionString(connectionStringFor(m.path));
    c.open();
    sqlite3 *db = c.handle();
    exec(db, "BEGIN");
    sqlite3_stmt *item = nullptr, *note = nullptr, *contact = nullptr, *link = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Items (ID, OwnerID, Mode, Flags, Title, LinkID) VALUES (?1, 0, ?2, ?1, ?3, ?1)",
                       -1, &item, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Notes (ID, Memo, OwnerID) VALUES (?1, ?2, ?1)", -1, &note, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Contacts (ID, FirstName, LastName, PersonalEmail, PersonalPhone, Company, "
                           "PersonalCity, Memo, BirthdayFlag, OwnerID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?1)",
                       -1, &contact, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Links (ID, Link, Memo, OwnerID) VALUES (?1, ?2, ?3, ?1)", -1, &link, nullptr);
    QRandomGenerator rng(2323);
    const auto text = [](sqlite3_stmt *s, int i, const QByteArray &v) {
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    for (int id = 1; id <= n; ++id) {
        const int kind = id % 10; // 0-5 notes, 6-8 contacts, 9 bookmarks
        const bool withWord = (id / 10) % 100 == 0;
        const int mode = kind < 6 ? 1 : kind < 9 ? 2 : 4;
        sqlite3_bind_int(item, 1, id);
        sqlite3_bind_int(item, 2, mode);
        text(item, 3, words(rng, 2));
        sqlite3_step(item);
        sqlite3_reset(item);
        if (mode == 1) {
            const QByteArray rtf = noteRtf(rng, id % 7 == 0, withWord);
            sqlite3_bind_int(note, 1, id);
            sqlite3_bind_blob(note, 2, rtf.constData(), int(rtf.size()), SQLITE_TRANSIENT);
            sqlite3_step(note);
            sqlite3_reset(note);
        } else if (mode == 2) {
            sqlite3_bind_int(contact, 1, id);
            text(contact, 2, word(rng));
            text(contact, 3, word(rng));
            text(contact, 4, word(rng) + '@' + (withWord ? QByteArray(found) : word(rng)) + ".example");
            text(contact, 5, "+44 20 " + QByteArray::number(1000000 + id));
            text(contact, 6, words(rng, 2));
            text(contact, 7, word(rng));
            const QByteArray memo = words(rng, 12);
            sqlite3_bind_blob(contact, 8, memo.constData(), int(memo.size()), SQLITE_TRANSIENT);
            sqlite3_step(contact);
            sqlite3_reset(contact);
        } else {
            sqlite3_bind_int(link, 1, id);
            text(link, 2, "https://www." + word(rng) + ".example/" + word(rng) + ".html");
            const QByteArray memo = words(rng, 8) + (withWord ? " quokka" : "");
            sqlite3_bind_blob(link, 3, memo.constData(), int(memo.size()), SQLITE_TRANSIENT);
            sqlite3_step(link);
            sqlite3_reset(link);
        }
    }
    for (sqlite3_stmt *s : {item, note, contact, link})
        sqlite3_finalize(s);
    exec(db, "COMMIT");
    if (indexed) {
        search::index::rebuild(c);
        engine::Statement notes(db, QStringLiteral("SELECT total(length(CAST(Text AS BLOB))) FROM MSysSearchText "
                                                   "WHERE Source = 1"),
                                QString());
        m.notesTextBytes = notes.step() ? notes.integer(0) : 0;
        engine::Statement size(db, QStringLiteral("SELECT total(pgsize) FROM dbstat WHERE name LIKE 'MSys%'"), QString());
        m.indexBytes = size.step() ? size.integer(0) : 0;
    }
    c.close();
    return made[{n, indexed}] = m;
}

struct Open {
    TDM dm;
    explicit Open(const QString &path)
    {
        dm.Connection.setConnectionString(connectionStringFor(path));
        dm.Connection.open(engine::Access::ReadOnly);
    }
};

void search(benchmark::State &state, int n, bool indexed, const char *text)
{
    const Made &m = database(n, indexed);
    Open open(m.path);
    if (indexed != search::index::isCurrent(open.dm.Connection)) {
        state.SkipWithError("the index is not as it should be");
        return;
    }
    qint64 results = 0;
    for (auto _ : state)
        results = search::find(open.dm, QString::fromLatin1(text)).size();
    state.counters["items"] = n;
    state.counters["results"] = double(results);
    if (indexed) {
        state.counters["notesTextMB"] = double(m.notesTextBytes) / 1e6;
        state.counters["indexMB"] = double(m.indexBytes) / 1e6;
        state.counters["indexPerText"] = m.notesTextBytes ? double(m.indexBytes) / double(m.notesTextBytes) : 0;
    }
}

const int all = kp::bench::size(100000, 100);

void BM_SearchIndexFound(benchmark::State &state) { search(state, all, true, found); }
BENCHMARK(BM_SearchIndexFound)->Unit(benchmark::kMillisecond);

void BM_SearchIndexAbsent(benchmark::State &state) { search(state, all, true, absent); }
BENCHMARK(BM_SearchIndexAbsent)->Unit(benchmark::kMillisecond);

// Two letters: too short for trigrams, a look at every index row.
void BM_SearchIndexShort(benchmark::State &state) { search(state, all, true, "qz"); }
BENCHMARK(BM_SearchIndexShort)->Unit(benchmark::kMillisecond);

// The specified search: every row read, every note loaded as a document; on a tenth.
void BM_SearchTablesFoundTenth(benchmark::State &state) { search(state, all / 10, false, found); }
BENCHMARK(BM_SearchTablesFoundTenth)->Unit(benchmark::kMillisecond)->Iterations(kp::bench::iterations(2));

// The look at opening that decides whether the index can be used.
void BM_IndexIsCurrent(benchmark::State &state)
{
    Open open(database(all, true).path);
    for (auto _ : state)
        benchmark::DoNotOptimize(search::index::isCurrent(open.dm.Connection));
}
BENCHMARK(BM_IndexIsCurrent)->Unit(benchmark::kMillisecond);

// Building the index afresh, as opening a file of the previous layout does; on a tenth.
void BM_IndexRebuildTenth(benchmark::State &state)
{
    const Made &m = database(all / 10, false);
    engine::Connection c;
    c.setConnectionString(connectionStringFor(m.path));
    c.open();
    for (auto _ : state) {
        engine::Transaction undone(c);
        search::index::rebuild(c);
    }
}
BENCHMARK(BM_IndexRebuildTenth)->Unit(benchmark::kMillisecond)->Iterations(kp::bench::iterations(1));

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
