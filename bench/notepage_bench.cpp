// The note page with a 1 MB note (formatted text, a 60-row table, pictures) in a real database
// row: loading it into the editor (reading the row included), showing the page (layout and the
// first paint), and storing it (the body written into the row and posted).
#include "benchmain.h"
#include "benchpictures.h"
#include "notes/notebody.h"
#include "notes/ui/notesform.h"
#include "storage/datamodule.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// About 1 MB as stored: text in formatted runs, a table in the middle, pictures.
QByteArray noteBody()
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QRandomGenerator rng(7);
    const char *words[] = {"note", "plan", "meeting", "garden", "letter", "budget", "travel", "the", "and", "of"};
    int pictures = 0;
    for (int para = 0; doc.characterCount() < 110000; ++para) {
        if (para == 300) {
            QTextTableFormat tf;
            tf.setBorder(1);
            QTextTable *t = c.insertTable(60, 4, tf);
            for (int r = 0; r < 60; ++r)
                for (int col = 0; col < 4; ++col)
                    t->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("cell %1.%2").arg(r).arg(col));
            c.movePosition(QTextCursor::End);
        }
        if (para % 150 == 75 && pictures < 6) {
            const QByteArray bytes = kp::bench::noisePicture(220, "JPEG", quint32(pictures));
            c.insertImage(kp::notebody::imageName(bytes, "image/jpeg"));
            ++pictures;
        }
        for (int s = 0; s < 30; ++s) {
            QTextCharFormat f;
            f.setFontWeight(rng.bounded(5) == 0 ? QFont::Bold : QFont::Normal);
            f.setFontItalic(rng.bounded(7) == 0);
            f.setFontPointSize(10 + rng.bounded(3) * 2);
            c.insertText(QString::fromLatin1(words[rng.bounded(10)]) + QLatin1Char(' '), f);
        }
        c.insertBlock();
    }
    return kp::notebody::store(doc);
}

struct Fixture {
    Fixture()
    {
        path = dir.filePath(QStringLiteral("bench.mdb"));
        kp::TDM().CreateDatabase(path);
        dm.Connection.setConnectionString(kp::connectionStringFor(path));
        dm.Connection.open();
        body = noteBody();
        dm.Connection.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1, 1, ?)"), {body});
        dm.NotesTable.open();
        dm.NotesTable.locate(1);
        page.setTable(&dm.NotesTable);
        page.resize(900, 700);
        record.Title = QStringLiteral("Big");
    }
    QTemporaryDir dir;
    QString path;
    kp::TDM dm;
    kp::TNotesForm page;
    kp::TItemRecord record;
    QByteArray body;
};

Fixture &fixture()
{
    // Made at first use and gone before the application: a page destroyed after it crashes.
    static std::unique_ptr<Fixture> f;
    if (!f) {
        f = std::make_unique<Fixture>();
        kp::bench::beforeExit().push_back([] { f.reset(); });
    }
    return *f;
}

void BM_PageLoadNote(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        f.dm.NotesTable.locate(1);
        f.page.loadFromRow(f.record);
    }
    state.counters["body_bytes"] = double(f.body.size());
}
BENCHMARK(BM_PageLoadNote)->Unit(benchmark::kMillisecond);

void BM_PageShowNote(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.page.hidePage();
        f.page.loadFromRow(f.record);
        state.ResumeTiming();
        f.page.showPage();
        benchmark::DoNotOptimize(f.page.grab()); // layout of the first screen and its paint
    }
}
BENCHMARK(BM_PageShowNote)->Unit(benchmark::kMillisecond);

void BM_PageStoreNote(benchmark::State &state)
{
    Fixture &f = fixture();
    f.page.loadFromRow(f.record);
    for (auto _ : state) {
        f.page.DBRichViewEdit->document()->setModified(true);
        f.page.flushToRow();
        f.dm.NotesTable.post();
    }
}
BENCHMARK(BM_PageStoreNote)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QApplication>(argc, argv);
}
