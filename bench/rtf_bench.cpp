// A 1 MB note (formatted text, a table and pictures): loading it from its stored body, laying
// it out and painting the first screen, storing it; and reading RTF of about 1 MB, with text
// alone at three sizes to show the reader's time grows in step with its input.
#include "benchmain.h"
#include "benchpictures.h"
#include "notes/notebody.h"
#include "notes/rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <benchmark/benchmark.h>

namespace {

// About textBytes of formatted text in paragraphs of a few sentences, a 60-row table in the
// middle, and pictures; pictures = false leaves both table and pictures out.
void buildNote(QTextDocument &doc, int textBytes, bool pictures)
{
    doc.clear();
    QTextCursor c(&doc);
    QRandomGenerator rng(7);
    const char *words[] = {"note", "meeting", "Korvel", "plan", "tomorrow", "budget", "ideas", "list",
                           "draft", "call", "review", "garden", "train", "letter", "project"};
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("DejaVu Sans")});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat red = plain;
    red.setForeground(Qt::red);
    int written = 0;
    int paragraph = 0;
    while (written < textBytes) {
        if (paragraph)
            c.insertBlock();
        for (int w = 0; w < 60; ++w) {
            const QString word = QString::fromLatin1(words[rng.bounded(int(std::size(words)))]) + QLatin1Char(' ');
            const int kind = int(rng.bounded(10));
            c.insertText(word, kind == 0 ? bold : kind == 1 ? red : plain);
            written += int(word.size());
        }
        ++paragraph;
        if (pictures && paragraph == 100) {
            QTextTableFormat tf;
            tf.setBorder(1);
            QTextTable *table = c.insertTable(60, 4, tf);
            for (int r = 0; r < 60; ++r)
                for (int col = 0; col < 4; ++col)
                    table->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("cell %1.%2").arg(r).arg(col), plain);
            c.movePosition(QTextCursor::End);
        }
        if (pictures && (paragraph == 50 || paragraph == 400)) {
            QTextImageFormat f;
            f.setName(kp::notebody::imageName(kp::bench::noisePicture(paragraph == 50 ? 240 : 200, paragraph == 50 ? "PNG" : "JPEG", paragraph),
                                              paragraph == 50 ? "image/png" : "image/jpeg"));
            c.insertImage(f);
        }
    }
}

struct Note {
    QByteArray stored;
    QByteArray rtf;
    // Sizes chosen so the stored body and the RTF file each come to about 1 MB (RTF spends
    // fewer bytes on formatting than Qt's HTML does).
    Note()
    {
        QTextDocument doc;
        buildNote(doc, 150 * 1024, true);
        stored = kp::notebody::store(doc);
        buildNote(doc, 480 * 1024, true);
        rtf = kp::rtf::write(doc);
    }
};

const Note &note()
{
    static const Note n;
    return n;
}

void BM_LoadNote(benchmark::State &state)
{
    const QByteArray &body = note().stored;
    for (auto _ : state) {
        QTextDocument doc;
        kp::notebody::load(body, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_LoadNote)->Unit(benchmark::kMillisecond);

// The same note through Qt's HTML import alone, for comparison with the quick path above.
void BM_LoadNoteThroughQtImport(benchmark::State &state)
{
    const QByteArray &body = note().stored;
    for (auto _ : state) {
        QTextDocument doc;
        kp::notebody::loadThroughQtImport(body, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_LoadNoteThroughQtImport)->Unit(benchmark::kMillisecond);

// Laying the whole note out at a window's width and painting its first screen.
void BM_ShowNote(benchmark::State &state)
{
    const QByteArray &body = note().stored;
    QImage screen(900, 700, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        QTextDocument doc;
        kp::notebody::load(body, doc);
        state.ResumeTiming();
        doc.setTextWidth(880);
        benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
        QPainter p(&screen);
        doc.drawContents(&p, QRectF(0, 0, 900, 700));
    }
}
BENCHMARK(BM_ShowNote)->Unit(benchmark::kMillisecond);

void BM_StoreNote(benchmark::State &state)
{
    QTextDocument doc;
    kp::notebody::load(note().stored, doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(kp::notebody::store(doc));
}
BENCHMARK(BM_StoreNote)->Unit(benchmark::kMillisecond);

void BM_ReadRtf(benchmark::State &state)
{
    const QByteArray &rtf = note().rtf;
    for (auto _ : state) {
        QTextDocument doc;
        kp::rtf::read(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["bytes"] = double(rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond);

void BM_WriteRtf(benchmark::State &state)
{
    QTextDocument doc;
    kp::rtf::read(note().rtf, doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(kp::rtf::write(doc));
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond);

// Formatted text alone, by RTF size in KiB.
void BM_ReadRtfText(benchmark::State &state)
{
    QTextDocument source;
    buildNote(source, int(state.range(0)) * 1024 / 2, false);
    const QByteArray rtf = kp::rtf::write(source);
    for (auto _ : state) {
        QTextDocument doc;
        kp::rtf::read(rtf, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.counters["bytes"] = double(rtf.size());
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ReadRtfText)->Arg(kp::bench::size(256, 1))->Arg(kp::bench::size(512, 1))->Arg(kp::bench::size(1024, 1))->Arg(kp::bench::size(2048, 1))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QGuiApplication>(argc, argv);
}
