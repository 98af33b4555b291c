// Backing up and restoring a large database, against copying its file: the backup reads the
// database once into a compacted copy, then deflates and encrypts that into the archive.
#include "benchmain.h"
#include "storage/backup.h"
#include "storage/connection.h"
#include "storage/datamodule.h"
#include "storage/transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using namespace kp;

// A database of about megabytes MB: notes of 8 KB, text that deflates about as a real note's
// body does (words from a small vocabulary), and one item per note.
QString makeDatabase(const QTemporaryDir &dir, int megabytes)
{
    const QString path = dir.filePath(QStringLiteral("big%1.mdb").arg(megabytes));
    // The name carries only the size, so the benchmarks share one database per size: the first to
    // run builds it, before its timed loop, and the others reuse the file.
    if (QFile::exists(path))
        return path;
    TDM().CreateDatabase(path);
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    static const char *words[] = {"meeting", "garden", "invoice", "the", "a", "of", "and", "tomorrow", "call",
                                  "Anna", "project", "notes", "draft", "letter", "berlin", "price", "door"};
    // A fixed seed gives the same text in every run, so figures from different runs can be
    // compared.
    QRandomGenerator random(7);
    // At 8 KB a note, 200 MB makes 200 * 1024 / 8 = 25600 notes, and the 1 MB of a check run makes
    // 128.
    const int notes = megabytes * 1024 / 8;
    engine::Transaction t(c);
    for (int i = 1; i <= notes; ++i) {
        QByteArray body;
        body.reserve(8300);
        // The last word may overshoot: at most 8191 bytes plus "tomorrow" and a two-byte ending is
        // 8201, within the 8300 reserved.
        while (body.size() < 8192) {
            body += words[random.bounded(int(std::size(words)))];
            body += random.bounded(12) == 0 ? ".\n" : " ";
        }
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (?, ?, ?)"), {i, i, body});
        // ID, Flags and LinkID are all i, so item 5 points to note 5 and no two items share a
        // position.
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (?, 0, 1, 0, ?, ?, '', ?)"),
                  {i, i, QStringLiteral("Note %1").arg(i), i});
    }
    t.commit();
    c.close();
    return path;
}

QTemporaryDir &workFolder()
{
    // Made at first use and kept until the program exits, so files built by one benchmark are
    // still there for the next.
    static QTemporaryDir dir;
    return dir;
}

int megabytes(const benchmark::State &state)
{
    // A check run ignores the registered argument.
    return bench::checkRun() ? 1 : int(state.range(0));
}

void BM_CopyFile(benchmark::State &state)
{
    const QString db = makeDatabase(workFolder(), megabytes(state));
    const QString copy = workFolder().filePath(QStringLiteral("copy.mdb"));
    for (auto _ : state) {
        // QFile::copy refuses to overwrite, so without this every iteration after the first would
        // fail. The removal is part of the measured time.
        QFile::remove(copy);
        if (!QFile::copy(db, copy))
            state.SkipWithError("cannot copy");
    }
    state.counters["MB"] = double(QFile(db).size()) / (1 << 20);
}

void BM_Backup(benchmark::State &state)
{
    const QString db = makeDatabase(workFolder(), megabytes(state));
    const QString archive = workFolder().filePath(QStringLiteral("backup.zip"));
    // An empty result means success; any text is taken as a failure.
    for (auto _ : state)
        if (!backup::backupToArchive(db, archive, QStringLiteral("QORLUMBEX")).isEmpty())
            state.SkipWithError("the backup failed");
    state.counters["MB"] = double(QFile(db).size()) / (1 << 20);
    state.counters["archive MB"] = double(QFile(archive).size()) / (1 << 20);
}

void BM_Restore(benchmark::State &state)
{
    const QString db = makeDatabase(workFolder(), megabytes(state));
    const QString archive = workFolder().filePath(QStringLiteral("restore.zip"));
    const QString target = workFolder().filePath(QStringLiteral("restored.mdb"));
    // The archive is made once, outside the timing, and the loop is never entered without it.
    if (!backup::backupToArchive(db, archive, QStringLiteral("QORLUMBEX")).isEmpty()) {
        state.SkipWithError("the backup failed");
        return;
    }
    for (auto _ : state) {
        QFile::remove(target);
        if (backup::restoreArchive(archive, target, QStringLiteral("QORLUMBEX")).failure != backup::RestoreFailure::None)
            state.SkipWithError("the restore failed");
    }
}

// The argument is the size in MB that megabytes() reads back through range(0).
BENCHMARK(BM_CopyFile)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));
BENCHMARK(BM_Backup)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));
BENCHMARK(BM_Restore)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(3));

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QCoreApplication>(argc, argv);
}
