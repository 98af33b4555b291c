// Compacting a database of about 200 MB (notes of 10 KB, one in five deleted) against copying the
// file: compaction writes a new file, syncs it to the disk, checks it in full and renames it over
// the old one, where the copy only writes. The goal is within twice the copy's time. Each
// iteration works on a fresh copy of the same generated file, made outside the timing.
#include "benchmain.h"
#include "storage/compaction.h"
#include "storage/datamodule.h"
#include "storage/engine.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <unistd.h>

using namespace kp;

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// Made once: a file of about that many megabytes of notes, a fifth of them deleted again.
QString generated(int megabytes)
{
    static QString path;
    if (!path.isEmpty())
        return path;
    path = folder().filePath(QStringLiteral("source.mdb"));
    TDM().CreateDatabase(path);
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    const int notes = megabytes * 1024 / 10;
    QByteArray body(10 * 1024, 'x');
    engine::Transaction t(c);
    for (int i = 1; i <= notes; ++i) {
        body[i % body.size()] = char('a' + i % 26);
        c.execute(QStringLiteral("insert into Items (Title, Mode, OwnerID, LinkID, Flags) values (?, 1, 0, ?, ?)"),
                  {QStringLiteral("Note %1").arg(i), i, i});
        c.execute(QStringLiteral("insert into Notes (ID, Memo, OwnerID) values (?, ?, ?)"), {i, body, i});
    }
    c.execute(QStringLiteral("delete from Notes where ID % 5 = 0"));
    c.execute(QStringLiteral("delete from Items where ID % 5 = 0"));
    t.commit();
    c.close();
    return path;
}

void freshCopy(const QString &from, const QString &to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s", qPrintable(from));
}

void CopyFile(benchmark::State &state)
{
    const QString source = generated(bench::size(200, 2));
    const QString target = folder().filePath(QStringLiteral("copy.mdb"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        if (!QFile::copy(source, target))
            state.SkipWithError("copy failed");
    }
    state.counters["fileMB"] = double(QFileInfo(source).size()) / (1024.0 * 1024.0);
}

// The copy made durable, as compaction makes its copy before the rename.
void CopyFileSynced(benchmark::State &state)
{
    const QString source = generated(bench::size(200, 2));
    const QString target = folder().filePath(QStringLiteral("copy.mdb"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
        QFile out(target);
        if (!QFile::copy(source, target) || !out.open(QIODevice::ReadWrite) || ::fsync(out.handle()) != 0)
            state.SkipWithError("copy failed");
    }
}

// The compacted copy alone (VACUUM INTO), without the sync, the check and the rename.
void VacuumIntoOnly(benchmark::State &state)
{
    const QString source = generated(bench::size(200, 2));
    const QString target = folder().filePath(QStringLiteral("vacuumed.mdb"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        engine::Connection c;
        c.setConnectionString(connectionStringFor(source));
        c.open(); // VACUUM INTO counts as a write to SQLite
        state.ResumeTiming();
        c.execute(QStringLiteral("VACUUM INTO ?"), {target});
    }
}

void CompactFile(benchmark::State &state)
{
    const QString source = generated(bench::size(200, 2));
    const QString work = folder().filePath(QStringLiteral("work.mdb"));
    CompactionSizes sizes;
    for (auto _ : state) {
        state.PauseTiming();
        freshCopy(source, work);
        state.ResumeTiming();
        try {
            sizes = compactDatabaseFile(work);
        } catch (const Error &e) {
            state.SkipWithError(qPrintable(e.message()));
            break;
        }
    }
    state.counters["fileMB"] = double(sizes.before) / (1024.0 * 1024.0);
    state.counters["compactedMB"] = double(sizes.after) / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK(CopyFile)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5));
BENCHMARK(CopyFileSynced)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5));
BENCHMARK(VacuumIntoOnly)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5));
BENCHMARK(CompactFile)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(5));

int main(int argc, char **argv) { return bench::runBenchmarks<QGuiApplication>(argc, argv); }
