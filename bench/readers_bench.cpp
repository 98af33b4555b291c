// The note readers on hostile shapes of input, each at n and 4n: time must grow about fourfold
// (linear), never sixteenfold. "heapMB" is the heap the finished document (and, for the
// imports, its stored body) holds.
#include "benchmain.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/rtf/rtf.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

using Maker = QByteArray (*)(int n);

QByteArray rtfTableRows(int n)
{
    QByteArray r = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        r += "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row\n";
    return r + "\\pard end\\par}";
}

// One row of n cells, as a damaged or generated file has them (more than a row definition
// allows).
QByteArray rtfTableCells(int n)
{
    QByteArray r = "{\\rtf1\\ansi \\trowd\\cellx1000\\cellx2000\\intbl ";
    for (int i = 0; i < n; ++i)
        r += "x\\cell ";
    return r + "\\row\\pard end\\par}";
}

QByteArray rtfListTable(int n)
{
    QByteArray r = "{\\rtf1\\ansi {\\*\\listtable";
    for (int i = 1; i <= n; ++i)
        r += "{\\list\\listtemplateid" + QByteArray::number(i) + "{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid"
             + QByteArray::number(i) + "}";
    r += "}{\\*\\listoverridetable";
    for (int i = 1; i <= n; ++i)
        r += "{\\listoverride\\listid" + QByteArray::number(i) + "\\ls" + QByteArray::number(i) + "}";
    r += "}";
    for (int i = 1; i <= n; ++i)
        r += "\\pard\\ls" + QByteArray::number(i) + " item\\par\n";
    return r + "}";
}

QByteArray rtfLevelText(int n)
{
    QByteArray r = "{\\rtf1\\ansi {\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext ";
    r += QByteArray(n, 'o');
    r += ";}}\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    for (int i = 0; i < n / 16; ++i)
        r += "\\pard\\ls1 item\\par\n";
    return r + "}";
}

QByteArray rtfFonts(int n)
{
    QByteArray r = "{\\rtf1\\ansi {\\fonttbl";
    for (int i = 0; i < n; ++i)
        r += "{\\f" + QByteArray::number(i) + " Font" + QByteArray::number(i) + ";}";
    r += "}";
    for (int i = 0; i < n; ++i)
        r += "{\\f" + QByteArray::number(i) + " word }";
    return r + "}";
}

QByteArray rtfPars(int n)
{
    return "{\\rtf1\\ansi " + QByteArray(n, ' ').replace(" ", "\\par\n") + "}";
}

QByteArray htmlDivs(int n)
{
    QByteArray h = "<html><body>";
    for (int i = 0; i < n; ++i)
        h += "<div>";
    h += "deep";
    for (int i = 0; i < n; ++i)
        h += "</div>";
    return h + "</body></html>";
}

QByteArray textEmptyLines(int n) { return QByteArray(n, '\n'); }

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd); // small blocks and mapped large ones
}

void report(benchmark::State &state, const QByteArray &input, qint64 heap)
{
    state.counters["inputKB"] = double(input.size()) / 1024.0;
    state.counters["heapMB"] = double(heap) / (1024.0 * 1024.0);
}

void readRtf(benchmark::State &state, Maker make)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        QTextDocument doc;
        kp::rtf::read(input, doc);
        heap = heapInUse() - before;
        benchmark::DoNotOptimize(doc.characterCount());
    }
    report(state, input, heap);
}

// An HTML or text file as import-note takes it: read into a document, then stored as a body.
void importFile(benchmark::State &state, Maker make, bool html)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        kp::notefiles::NoteDocument doc;
        if (html)
            kp::notefiles::readHtml(input, QStringLiteral("/nonexistent"), doc);
        else
            doc.setPlainText(QString::fromUtf8(input));
        const QByteArray body = kp::notebody::store(doc);
        heap = heapInUse() - before;
        benchmark::DoNotOptimize(body.size());
    }
    report(state, input, heap);
}

void BM_RtfTableRows(benchmark::State &s) { readRtf(s, rtfTableRows); }
void BM_RtfTableCells(benchmark::State &s) { readRtf(s, rtfTableCells); }
void BM_RtfListTable(benchmark::State &s) { readRtf(s, rtfListTable); }
void BM_RtfLevelText(benchmark::State &s) { readRtf(s, rtfLevelText); }
void BM_RtfFonts(benchmark::State &s) { readRtf(s, rtfFonts); }
void BM_RtfPars(benchmark::State &s) { readRtf(s, rtfPars); }
void BM_HtmlDivs(benchmark::State &s) { importFile(s, htmlDivs, true); }
void BM_TextEmptyLines(benchmark::State &s) { importFile(s, textEmptyLines, false); }

// n and 4n for every shape.
BENCHMARK(BM_RtfTableRows)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfTableCells)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfListTable)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfLevelText)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfFonts)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfPars)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlDivs)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextEmptyLines)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
