// The note readers on hostile shapes of input, each at n, 4n and 16n: time must grow about
// fourfold a step (linear), never sixteenfold. "heapMB" is the heap the finished document (and,
// for the imports, its stored body) holds; "peakMB" the most heap the step held at any moment
// (Release builds only), and "peakPerInputByte" is held against the ceiling in
// docs/performance.md.
#include "benchmain.h"
#include "benchworkspace.h"
#include "heappeak.h"
#include "bookmarks/favorites.h"
#include "bookmarks/shortcutfile.h"
#include "contacts/csvimport.h"
#include "contacts/vcard.h"
#include "contacts/vcardexchange.h"
#include "core/inifile.h"
#include "notes/linewrap.h"
#include "notes/notebody.h"
#include "notes/notefiles.h"
#include "notes/outlineimport.h"
#include "app/ui/importform.h"
#include "notes/rtf/rtf.h"
#include "notes/ui/noteeditorpanel.h"
#include "organizer/icalendar.h"
#include "search/index.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QClipboard>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <tuple>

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

// n rows of three cells, the first two merged across.
QByteArray rtfMergedRows(int n)
{
    QByteArray r = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        r += "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl a\\cell b\\cell c\\cell\\row\n";
    return r + "\\pard end\\par}";
}

// n rows of two cells, the first column merged down in pairs of rows.
QByteArray rtfMergedPairs(int n)
{
    QByteArray r = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        r += QByteArray(i % 2 ? "\\trowd\\clvmrg" : "\\trowd\\clvmgf")
             + "\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\n";
    return r + "\\pard end\\par}";
}

// n rows of two cells, the whole first column one merged cell.
QByteArray rtfMergedColumn(int n)
{
    QByteArray r = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        r += QByteArray(i ? "\\trowd\\clvmrg" : "\\trowd\\clvmgf") + "\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\n";
    return r + "\\pard end\\par}";
}

// n rows of two cells, the middle one of n cells: Qt's grid would make every row that wide.
QByteArray rtfWideRow(int n)
{
    QByteArray r = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i) {
        r += "\\trowd\\cellx1000\\cellx2000\\intbl ";
        for (int c = 0; c < (i == n / 2 ? n : 2); ++c)
            r += "x\\cell ";
        r += "\\row\n";
    }
    return r + "\\pard end\\par}";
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

// n distinct pictures of 5 700 x 5 700 pixels that compress to a few dozen kilobytes each:
// decoded, each takes 130 MB.
QByteArray rtfLargePictures(int n)
{
    QByteArray r = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i) {
        QImage image(5700, 5700, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(i, i, qRgb(i, 0, 0)); // each one its own
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        r += "{\\pict\\pngblip\\picw5700\\pich5700 " + png.toHex() + "}\\par\n";
    }
    return r + "}";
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

QByteArray htmlTables(int n)
{
    QByteArray h = "<html><body>";
    for (int i = 0; i < n; ++i)
        h += "<table><tr><td>x";
    for (int i = 0; i < n; ++i)
        h += "</td></tr></table>";
    return h + "</body></html>";
}

QByteArray htmlLists(int n)
{
    QByteArray h = "<html><body>";
    for (int i = 0; i < n; ++i)
        h += "<ul><li>x";
    for (int i = 0; i < n; ++i)
        h += "</li></ul>";
    return h + "</body></html>";
}

// A table of n rows whose first cell spans two rows and whose second spans two columns.
QByteArray htmlSpans(int n)
{
    QByteArray h = "<html><body><table>";
    for (int i = 0; i < n; ++i)
        h += i % 2 ? "<tr><td colspan=2>b</td></tr>" : "<tr><td rowspan=2>a</td><td colspan=2>b</td></tr>";
    return h + "</table></body></html>";
}

// n rows, each with a cell spanning 20 000 columns (as far as Qt lets a span reach).
QByteArray htmlWideSpans(int n)
{
    QByteArray h = "<html><body><table>";
    for (int i = 0; i < n; ++i)
        h += "<tr><td colspan=20000>x</td><td>y</td></tr>";
    return h + "</table></body></html>";
}

// n style rules for classes and n spans, each of one class.
QByteArray htmlClassSpans(int n)
{
    QByteArray h = "<html><head><style>";
    for (int i = 0; i < n; ++i)
        h += ".c" + QByteArray::number(i) + " { color: #" + QByteArray::number(0x100000 + i, 16) + "; }\n";
    h += "</style></head><body><p>";
    for (int i = 0; i < n; ++i)
        h += "<span class=\"c" + QByteArray::number(i) + "\">w</span> ";
    return h + "</p></body></html>";
}

// n pictures whose files are not there.
QByteArray htmlMissingPictures(int n)
{
    QByteArray h = "<html><body><p>";
    for (int i = 0; i < n; ++i)
        h += "<img src=\"missing" + QByteArray::number(i) + ".png\"> ";
    return h + "</p></body></html>";
}

// n cells, each spanning 64 columns and 100 000 rows: the rows a span asks for are no rows.
QByteArray htmlRowSpans(int n)
{
    QByteArray h = "<html><body><table>";
    for (int i = 0; i < n; ++i)
        h += "<tr><td colspan=64 rowspan=100000>x</td></tr>";
    return h + "</table></body></html>";
}

// Plain paragraphs, n of them.
QByteArray htmlParagraphs(int n)
{
    QByteArray h = "<html><body>";
    for (int i = 0; i < n; ++i)
        h += "<p>A plain paragraph of text.</p>\n";
    return h + "</body></html>";
}

// The shortest plain paragraphs of words.
QByteArray htmlWordParagraphs(int n)
{
    QByteArray h = "<html><body>";
    for (int i = 0; i < n; ++i)
        h += "<p>word word</p>\n";
    return h + "</body></html>";
}

// The same text as HtmlParagraphs, as RTF and as plain text.
QByteArray rtfParagraphs(int n)
{
    QByteArray r = "{\\rtf1\\ansi ";
    for (int i = 0; i < n; ++i)
        r += "\\pard A plain paragraph of text.\\par\n";
    return r + "}";
}

QByteArray textParagraphs(int n)
{
    QByteArray t;
    for (int i = 0; i < n; ++i)
        t += "A plain paragraph of text.\n";
    return t;
}

QByteArray textEmptyLines(int n) { return QByteArray(n, '\n'); }

qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd); // small blocks and mapped large ones
}

void report(benchmark::State &state, const QByteArray &input, qint64 heap, qint64 peak)
{
    const double bytes = double(qMax<qsizetype>(1, input.size()));
    state.counters["inputKB"] = double(input.size()) / 1024.0;
    state.counters["heapMB"] = double(heap) / (1024.0 * 1024.0);
    state.counters["heapPerInputByte"] = double(heap) / bytes;
    state.counters["peakMB"] = double(peak) / (1024.0 * 1024.0);
    state.counters["peakPerInputByte"] = double(peak) / bytes;
}

void readRtf(benchmark::State &state, Maker make)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0, peak = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        QTextDocument doc;
        kp::rtf::read(input, doc);
        heap = heapInUse() - before;
        peak = kp::bench::heap::peakSince(started);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    report(state, input, heap, peak);
}

// An HTML file as import-note takes it: read into a document, then stored as a body.
void importHtml(benchmark::State &state, Maker make)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0, peak = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        kp::notefiles::NoteDocument doc;
        kp::notefiles::readHtml(input, QStringLiteral("/nonexistent"), doc);
        const QByteArray body = kp::notebody::store(doc);
        heap = heapInUse() - before;
        peak = kp::bench::heap::peakSince(started);
        benchmark::DoNotOptimize(body.size());
    }
    report(state, input, heap, peak);
}

// A text file as import-note takes it (decoded and stored without a document), or as the
// note page shows it (a document).
void importText(benchmark::State &state, Maker make, bool shown)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0, peak = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        if (shown) {
            QTextDocument doc;
            doc.setPlainText(kp::decodeText(input));
            heap = heapInUse() - before;
            benchmark::DoNotOptimize(doc.characterCount());
        } else {
            const QByteArray body = kp::notebody::storeText(kp::decodeText(input));
            heap = heapInUse() - before;
            benchmark::DoNotOptimize(body.size());
        }
        peak = kp::bench::heap::peakSince(started);
    }
    report(state, input, heap, peak);
}

// A note of one unbroken line as the note page shows it: loaded into the page's editor at a
// window's width, wrapping as the page chooses, and laid out whole.
struct LongLineNote {
    explicit LongLineNote(qsizetype n) : body(n, 'x'), editor(nullptr)
    {
        editor.resize(800, 600);
        editor.show();
    }
    void load()
    {
        editor.setWordWrapMode(QTextOption::WrapAnywhere);
        kp::notebody::load(body, *editor.document());
        editor.setWordWrapMode(kp::linewrap::wrapModeFor(*editor.document()));
        benchmark::DoNotOptimize(editor.document()->documentLayout()->documentSize());
    }
    // A key typed into the editor as from the keyboard, then the caret shown.
    void type(bool atEnd)
    {
        QTextCursor c = editor.textCursor();
        if (atEnd)
            c.movePosition(QTextCursor::End);
        else
            c.setPosition(int(body.size() / 2));
        editor.setTextCursor(c);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
        QApplication::sendEvent(&editor, &key);
        benchmark::DoNotOptimize(editor.document()->documentLayout()->documentSize());
        benchmark::DoNotOptimize(editor.viewport()->grab());
    }
    QByteArray body;
    kp::TNoteEditor editor;
};

void finishLongLine(benchmark::State &state)
{
    state.counters["inputKB"] = double(state.range(0)) / 1024.0;
    state.SetComplexityN(state.range(0));
}

void showLongLine(benchmark::State &state)
{
    LongLineNote note(state.range(0));
    for (auto _ : state)
        note.load();
    finishLongLine(state);
}

// Scrolled from the top to the end and drawn there.
void scrollLongLine(benchmark::State &state)
{
    LongLineNote note(state.range(0));
    note.load();
    QScrollBar *bar = note.editor.verticalScrollBar();
    for (auto _ : state) {
        state.PauseTiming();
        bar->setValue(0);
        benchmark::DoNotOptimize(note.editor.viewport()->grab());
        state.ResumeTiming();
        bar->setValue(bar->maximum());
        benchmark::DoNotOptimize(note.editor.viewport()->grab());
    }
    finishLongLine(state);
}

void typeIntoLongLine(benchmark::State &state, bool atEnd)
{
    LongLineNote note(state.range(0));
    note.load();
    for (auto _ : state)
        note.type(atEnd);
    finishLongLine(state);
}

// Pasted as plain text into an ordinary note wrapped at words: the editor switches to wrapping
// anywhere before laying the paste out.
void pasteLongLine(benchmark::State &state)
{
    const QString line(state.range(0), QLatin1Char('x'));
    for (auto _ : state) {
        state.PauseTiming();
        LongLineNote note(0);
        kp::notebody::load("A few words of an ordinary note.", *note.editor.document());
        note.editor.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        note.editor.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(line);
        state.ResumeTiming();
        note.editor.paste();
        benchmark::DoNotOptimize(note.editor.document()->documentLayout()->documentSize());
        benchmark::DoNotOptimize(note.editor.viewport()->grab());
        state.PauseTiming();
        if (note.editor.wordWrapMode() != QTextOption::WrapAnywhere)
            state.SkipWithError("the paste left the editor wrapping at words");
        state.ResumeTiming();
    }
    finishLongLine(state);
}

// Stored as the Memo column keeps it, or written to a file as the window's Save and
// export-note write it.
void exportLongLine(benchmark::State &state, const char *extension)
{
    LongLineNote note(state.range(0));
    note.load();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note") + QLatin1String(extension));
    for (auto _ : state) {
        if (*extension)
            benchmark::DoNotOptimize(kp::notefiles::writeFile(*note.editor.document(), path));
        else
            benchmark::DoNotOptimize(kp::notebody::store(*note.editor.document()).size());
    }
    finishLongLine(state);
}

// export-note: the body loaded into a document of its own (no editor, no layout) and written.
void exportNoteLongLine(benchmark::State &state, const char *extension)
{
    const QByteArray body(state.range(0), 'x');
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("note") + QLatin1String(extension));
    for (auto _ : state) {
        kp::notefiles::NoteDocument doc;
        kp::notebody::load(body, doc);
        benchmark::DoNotOptimize(kp::notefiles::writeFile(doc, path));
    }
    finishLongLine(state);
}

// A settings file of n sections of one key each, read as the program reads it at start-up.
void readSettingsSections(benchmark::State &state)
{
    QByteArray input;
    for (int i = 0; i < state.range(0); ++i)
        input += "[Section" + QByteArray::number(i) + "]\nKey=Value " + QByteArray::number(i) + "\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KorvelPad.ini"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(input);
    }
    qint64 heap = 0, peak = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        const kp::IniFile ini(path);
        heap = heapInUse() - before;
        peak = kp::bench::heap::peakSince(started);
        benchmark::DoNotOptimize(ini.readString(QStringLiteral("Section7"), QStringLiteral("Key")));
    }
    report(state, input, heap, peak);
    state.SetComplexityN(state.range(0));
}

// A shortcut file whose URL comes after n keys of other sections, as a damaged or generated
// file may have them.
QByteArray shortcutManyKeys(int n)
{
    QByteArray r = "\xEF\xBB\xBF[DEFAULT]\r\n";
    for (int i = 0; i < n; ++i)
        r += "Key" + QByteArray::number(i) + "=https://example.org/" + QByteArray::number(i) + "\r\n";
    return r + "[InternetShortcut]\r\nURL=https://example.org/\r\n";
}

void readShortcutShape(benchmark::State &state, Maker make)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0, peak = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        const QString address = kp::bookmarks::readShortcut(input);
        heap = heapInUse() - before;
        peak = kp::bench::heap::peakSince(started);
        benchmark::DoNotOptimize(address.size());
    }
    report(state, input, heap, peak);
    state.SetComplexityN(state.range(0));
}

// A favorites folder of n shortcuts, ten to a folder in folders ten to a folder, imported
// into an empty database: every item written in one transaction and added to the tree.
void importFavoritesTree(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Favorites"));
    QByteArray input;
    for (int i = 0; i < n; ++i) {
        const QString sub = folder + QStringLiteral("/Group %1/Folder %2").arg(i / 100).arg(i / 10);
        QDir().mkpath(sub);
        QFile file(sub + QStringLiteral("/Site %1.url").arg(i));
        file.open(QIODevice::WriteOnly);
        const QByteArray bytes = "[InternetShortcut]\r\nURL=https://example.org/" + QByteArray::number(i) + "\r\n";
        file.write(bytes);
        input += bytes;
    }
    const QString empty = dir.filePath(QStringLiteral("Empty.mdb"));
    kp::TDM().CreateDatabase(empty);
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<kp::bench::Opened>(empty, true);
        const auto started = kp::bench::heap::start();
        state.ResumeTiming();
        const auto result = kp::bookmarks::importFavorites(opened->ws, folder);
        state.PauseTiming();
        peak = kp::bench::heap::peakSince(started);
        if (!result.ok() || result.bookmarks != n)
            state.SkipWithError("the import did not take every shortcut");
        opened.reset();
        state.ResumeTiming();
    }
    report(state, input, 0, peak);
    state.counters["shortcuts"] = n;
    state.SetComplexityN(n);
}

// Calendar files: n events each in a zone of the file, with an alarm; one rule of n
// occurrences with n EXDATEs and n overrides (matched by hash, not by pairs).
QByteArray icsEvents(int n)
{
    QByteArray r = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//b//EN\r\nBEGIN:VTIMEZONE\r\nTZID:Z\r\nBEGIN:STANDARD\r\n"
                   "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    for (int i = 0; i < n; ++i)
        r += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "\r\nDTSTART;TZID=Z:2026031" + QByteArray::number(i % 10)
             + "T100000\r\nDTEND;TZID=Z:2026031" + QByteArray::number(i % 10)
             + "T110000\r\nSUMMARY:Event\r\nDESCRIPTION:a second line\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
               "TRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
    return r + "END:VCALENDAR\r\n";
}

QByteArray icsExceptions(int n)
{
    QByteArray r = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//b//EN\r\nBEGIN:VEVENT\r\nUID:r\r\n"
                   "DTSTART:20000101T100000Z\r\nRRULE:FREQ=DAILY;COUNT=" + QByteArray::number(2 * n) + "\r\nSUMMARY:R\r\n";
    const QDateTime first(QDate(2000, 1, 1), QTime(10, 0), Qt::UTC);
    for (int i = 0; i < n; ++i)
        r += "EXDATE:" + first.addDays(2 * i).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() + "\r\n";
    r += "END:VEVENT\r\n";
    for (int i = 0; i < n; ++i)
        r += "BEGIN:VEVENT\r\nUID:r\r\nRECURRENCE-ID:" + first.addDays(2 * i + 1).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1()
             + "\r\nDTSTART:" + first.addDays(2 * i + 1).toString(QStringLiteral("yyyyMMdd'T'120000'Z'")).toLatin1()
             + "\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n";
    return r + "END:VCALENDAR\r\n";
}

void readIcsShape(benchmark::State &state, Maker make)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0, peak = 0, plans = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        const kp::organizer::CalendarRead read = kp::organizer::readCalendar(input, QDate(2026, 6, 15));
        heap = heapInUse() - before;
        peak = kp::bench::heap::peakSince(started);
        plans = read.plans.size();
    }
    report(state, input, heap, peak);
    state.counters["plans"] = double(plans);
    state.SetComplexityN(state.range(0));
}

// An address book's export of n contacts: a quoted header with a byte-order mark, quoted
// fields, doubled quotes, an address over two lines and a birthday.
QByteArray csvContacts(int n)
{
    QByteArray r = "\xEF\xBB\xBF\"First Name\",\"Last Name\",\"E-mail Address\",\"Home Street\",\"Home City\","
                   "\"Mobile Phone\",\"Company\",\"Birthday\",\"Notes\"\r\n";
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        r += "\"Ann" + k + "\",\"Lee\",\"ann" + k + "@example.org\",\"" + k + " Main St\r\nApt 2\",\"Springfield\","
             "\"+1 555 " + k + "\",\"Acme \"\"Tools\"\"\",\"1980-01-15\",\"Met at the fair\"\r\n";
    }
    return r;
}

void readCsvShape(benchmark::State &state, Maker make)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 heap = 0, peak = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        const QString text = kp::contacts::csv::decode(input);
        const kp::contacts::csv::Header header = kp::contacts::csv::readHeader(text);
        kp::contacts::csv::Records records(text, header.separator);
        QStringList fields;
        qsizetype count = 0;
        while (records.next(fields))
            count += fields.size();
        heap = heapInUse() - before;
        peak = kp::bench::heap::peakSince(started);
        benchmark::DoNotOptimize(count);
    }
    report(state, input, heap, peak);
    state.SetComplexityN(state.range(0));
}

// n contacts of an export imported into an empty database with "Auto" pairs, the search
// index kept in step as in the program: every row written, indexed and added to the tree.
void importCsvContacts(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QByteArray input = csvContacts(n);
    const QString csv = dir.filePath(QStringLiteral("contacts.csv"));
    {
        QFile file(csv);
        file.open(QIODevice::WriteOnly);
        file.write(input);
    }
    const QString empty = dir.filePath(QStringLiteral("Empty.mdb"));
    kp::TDM().CreateDatabase(empty);
    const QString work = dir.filePath(QStringLiteral("Work.mdb"));
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(empty, work);
        {
            kp::TDM dm;
            kp::InterfaceTexts texts;
            kp::TreeWorkspace ws{dm, texts};
            kp::DatabaseSession session{dm, texts};
            kp::search::index::IndexKeeper index{session};
            ws.setSession(&session);
            session.OpenDatabase(work);
            const auto started = kp::bench::heap::start();
            state.ResumeTiming();
            const kp::contacts::csv::File file = kp::contacts::csv::readFile(csv);
            kp::contacts::csv::Options options;
            options.selectImported = false;
            const auto result = kp::contacts::csv::importContacts(
                ws, file, kp::contacts::csv::autoPairs(file.header.names, {}), options);
            state.PauseTiming();
            peak = kp::bench::heap::peakSince(started);
            if (!result.ok() || result.imported != n)
                state.SkipWithError("the import did not take every contact");
            session.CloseDatabase();
        }
        state.ResumeTiming();
    }
    report(state, input, 0, peak);
    state.counters["contacts"] = n;
    state.SetComplexityN(n);
}

// n cards as phones and mail programs write them: names, phones by type, an address, a note.
QByteArray vcardCards(int n)
{
    QByteArray r;
    for (int i = 0; i < n; ++i) {
        const QByteArray k = QByteArray::number(i);
        r += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + k + " Example\r\nN:Example;Person " + k
            + ";;;\r\nTEL;TYPE=HOME,VOICE:+1 555 " + k + "\r\nTEL;TYPE=CELL:+1 556 " + k
            + "\r\nEMAIL;TYPE=INTERNET:person" + k + "@example.org\r\nADR;TYPE=WORK:;;" + k
            + " Main Street;Springfield;IL;62701;USA\r\nORG:Example Ltd.;Sales\r\nBDAY:1980-01-01\r\n"
              "NOTE:A note about this person\\, with a line\\nand another.\r\nEND:VCARD\r\n";
    }
    return r;
}

// The reader and the mapping alone: every card of the file to its columns.
void readVcardCards(benchmark::State &state)
{
    const QByteArray input = vcardCards(int(state.range(0)));
    qint64 heap = 0, peak = 0;
    for (auto _ : state) {
        const qint64 before = heapInUse();
        const auto started = kp::bench::heap::start();
        const auto parsed = kp::contacts::vcard::parse(input);
        int columns = 0;
        for (const auto &card : parsed.cards)
            columns += int(kp::contacts::vcard::toContact(card).columns.size());
        heap = heapInUse() - before;
        peak = kp::bench::heap::peakSince(started);
        benchmark::DoNotOptimize(columns);
    }
    report(state, input, heap, peak);
    state.SetComplexityN(state.range(0));
}

// import-vcard: n cards into an empty database, in one transaction, the nodes added to the tree.
void importVcardCards(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QByteArray input = vcardCards(n);
    const QString file = dir.filePath(QStringLiteral("cards.vcf"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(input);
    }
    const QString empty = dir.filePath(QStringLiteral("Empty.mdb"));
    kp::TDM().CreateDatabase(empty);
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<kp::bench::Opened>(empty, true);
        const auto started = kp::bench::heap::start();
        state.ResumeTiming();
        const auto result = kp::contacts::importVcard(opened->ws, file);
        state.PauseTiming();
        peak = kp::bench::heap::peakSince(started);
        if (!result.ok() || result.contacts != n)
            state.SkipWithError("the import did not take every card");
        opened.reset();
        state.ResumeTiming();
    }
    report(state, input, 0, peak);
    state.counters["contacts"] = n;
    state.SetComplexityN(n);
}

// export-vcard: the n contacts of a database written into one file.
void exportVcardCards(benchmark::State &state)
{
    const int n = int(state.range(0));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cards.vcf"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(vcardCards(n));
    }
    const QString full = dir.filePath(QStringLiteral("Full.mdb"));
    kp::TDM().CreateDatabase(full);
    {
        kp::bench::Opened filling(full, true);
        QFile::remove(full);
        kp::contacts::importVcard(filling.ws, file);
        filling.session.CloseDatabase();
        QFile::copy(filling.path, full);
    }
    kp::bench::Opened opened(full, true);
    const QString out = dir.filePath(QStringLiteral("out.vcf"));
    QByteArray written;
    for (auto _ : state) {
        const auto result = kp::contacts::exportVcard(opened.ws, out);
        if (!result.ok() || result.contacts != n)
            state.SkipWithError("the export did not write every contact");
    }
    QFile f(out);
    f.open(QIODevice::ReadOnly);
    written = f.readAll();
    report(state, written, 0, 0);
    state.counters["contacts"] = n;
    state.SetComplexityN(n);
}

// Outline files of n nodes at depths 0 1 2 3 in turn; every third node an RTF body of about
// 2 KB, the others two lines of plain text (TreePad) or a short RTF text (KeyNote).
QByteArray rtfBody2k(int i)
{
    QByteArray r = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Node " + QByteArray::number(i);
    while (r.size() < 2000)
        r += " Some {\\b bold} and {\\i italic} words\\par\r\n";
    return r + "}";
}

QByteArray treePadNodes(int n)
{
    QByteArray r = "<Treepad version 4.3>\r\n";
    for (int i = 0; i < n; ++i) {
        const bool rtf = i % 3 == 2;
        if (i % 3 == 0 || rtf)
            r += rtf ? "dt=RTF\r\n" : "dt=Text\r\n";
        r += "<node>\r\nNode " + QByteArray::number(i) + "\r\n" + QByteArray::number(i % 4) + "\r\n";
        r += rtf ? rtfBody2k(i) : QByteArray("First line of the node {a}\r\nSecond line \\ end");
        r += "\r\n<end node> 5P9i0s8y19Z\r\n";
    }
    return r;
}

QByteArray keyNoteNodes(int n)
{
    QByteArray r = "#!GFKNT 2.0\r\n#File format for KeyNote\r\n";
    for (int i = 0; i < n; ++i) {
        if (i % 4 == 0)
            r += "%+\r\nNN=Note " + QByteArray::number(i) + "\r\nDT=2005-01-01\r\n%:\r\n";
        else
            r += "%-\r\nLV=" + QByteArray::number(i % 4) + "\r\nND=Node " + QByteArray::number(i) + "\r\n%:\r\n";
        r += i % 3 == 2 ? rtfBody2k(i) : QByteArray("{\\rtf1\\ansi\\f0 A short note " + QByteArray::number(i) + "\\par}");
        r += "\r\n";
    }
    return r + "%%\r\n";
}

void readOutline(benchmark::State &state, Maker make, kp::notes::outline::Format format)
{
    const QByteArray input = make(int(state.range(0)));
    qint64 peak = 0;
    for (auto _ : state) {
        const auto started = kp::bench::heap::start();
        kp::notes::outline::Reader reader(input, format);
        reader.hasMark();
        kp::notes::outline::Node node;
        int nodes = 0;
        while (reader.next(node))
            ++nodes;
        peak = kp::bench::heap::peakSince(started);
        if (nodes != state.range(0))
            state.SkipWithError("not every node was read");
    }
    report(state, input, 0, peak);
    state.SetComplexityN(state.range(0));
}

void readTreePadShape(benchmark::State &s, Maker make) { readOutline(s, make, kp::notes::outline::Format::TreePad); }
void readKeyNoteShape(benchmark::State &s, Maker make) { readOutline(s, make, kp::notes::outline::Format::KeyNote); }

// The whole import of an outline file into an empty database, as the window runs it (the
// search index kept in the same transactions); with the progress window shown and updated,
// or without any progress.
void importOutline(benchmark::State &state, kp::notes::outline::Format format, bool progressWindow)
{
    const int n = int(state.range(0));
    const QByteArray input = format == kp::notes::outline::Format::TreePad ? treePadNodes(n) : keyNoteNodes(n);
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("Empty.mdb"));
    kp::TDM().CreateDatabase(empty);
    kp::TImportForm form;
    qint64 peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto opened = std::make_unique<kp::bench::Opened>(empty, true);
        kp::notes::outline::Reader reader(input, format);
        const auto started = kp::bench::heap::start();
        state.ResumeTiming();
        reader.hasMark();
        kp::notes::outline::Progress progress;
        if (progressWindow) {
            form.start(QStringLiteral("Import of TreePad file..."));
            progress = [&form](int, qint64 position, qint64 size) { form.setPercent(int(position * 100 / size)); };
        }
        const auto result = kp::notes::outline::importNodes(opened->dm, reader, 0, progress);
        form.hide();
        state.PauseTiming();
        peak = kp::bench::heap::peakSince(started);
        if (!result.ok() || result.items != n)
            state.SkipWithError("the import did not take every node");
        opened.reset();
        state.ResumeTiming();
    }
    report(state, input, 0, peak);
    state.counters["nodes"] = n;
    state.SetComplexityN(n);
}

[[maybe_unused]] const bool outlineRegistered = [] {
    using kp::notes::outline::Format;
    const int m = kp::bench::size(10000, 30);
    for (const auto &[name, format, shown] :
         {std::tuple{"OutlineImportTreePad", Format::TreePad, false},
          std::tuple{"OutlineImportTreePadWithProgress", Format::TreePad, true},
          std::tuple{"OutlineImportKeyNote", Format::KeyNote, false},
          std::tuple{"OutlineImportKeyNoteWithProgress", Format::KeyNote, true}})
        benchmark::RegisterBenchmark(name, [format = format, shown = shown](benchmark::State &s) {
            importOutline(s, format, shown);
        })
            ->Arg(m)
            ->Iterations(kp::bench::iterations(3))
            ->Unit(benchmark::kMillisecond);
    return true;
}();

void readRtfShape(benchmark::State &s, Maker make)
{
    readRtf(s, make);
    s.SetComplexityN(s.range(0));
}

void importHtmlShape(benchmark::State &s, Maker make)
{
    importHtml(s, make);
    s.SetComplexityN(s.range(0));
}

void importTextShape(benchmark::State &s, Maker make)
{
    importText(s, make, false);
    s.SetComplexityN(s.range(0));
}

void showTextShape(benchmark::State &s, Maker make)
{
    importText(s, make, true);
    s.SetComplexityN(s.range(0));
}

// Each shape at n, 4n and 16n; the fitted complexity says whether time grows as n, n log n
// or faster.
template <typename Run>
void shape(const char *name, Run run, Maker make, int n)
{
    const int m = kp::bench::size(n);
    benchmark::RegisterBenchmark(name, run, make)
        ->Arg(m)
        ->Arg(4 * m)
        ->Arg(16 * m)
        ->Complexity(benchmark::oAuto)
        ->Unit(benchmark::kMillisecond);
}

[[maybe_unused]] const bool registered = [] {
    shape("RtfTableRows", readRtfShape, rtfTableRows, 500);
    shape("RtfTableCells", readRtfShape, rtfTableCells, 500);
    shape("RtfTableRowsPast", readRtfShape, rtfTableRows, 257);
    shape("RtfMergedRows", readRtfShape, rtfMergedRows, 500);
    shape("RtfMergedPairs", readRtfShape, rtfMergedPairs, 500);
    shape("RtfMergedColumn", readRtfShape, rtfMergedColumn, 500);
    shape("RtfWideRow", readRtfShape, rtfWideRow, 250);
    shape("RtfListTable", readRtfShape, rtfListTable, 1000);
    shape("RtfLevelText", readRtfShape, rtfLevelText, 20000);
    shape("RtfFonts", readRtfShape, rtfFonts, 1000);
    shape("RtfPars", readRtfShape, rtfPars, 100000);
    shape("RtfLargePictures", readRtfShape, rtfLargePictures, 1);
    shape("HtmlDivs", importHtmlShape, htmlDivs, 500);
    shape("HtmlTables", importHtmlShape, htmlTables, 100);
    shape("HtmlLists", importHtmlShape, htmlLists, 100);
    shape("HtmlSpans", importHtmlShape, htmlSpans, 500);
    shape("HtmlWideSpans", importHtmlShape, htmlWideSpans, 100);
    shape("HtmlClassSpans", importHtmlShape, htmlClassSpans, 1250);
    shape("HtmlMissingPictures", importHtmlShape, htmlMissingPictures, 500);
    shape("HtmlRowSpans", importHtmlShape, htmlRowSpans, 50);
    shape("HtmlParagraphs", importHtmlShape, htmlParagraphs, 5000);
    shape("HtmlWordParagraphs", importHtmlShape, htmlWordParagraphs, 5000);
    shape("RtfParagraphs", readRtfShape, rtfParagraphs, 5000);
    shape("TextParagraphs", importTextShape, textParagraphs, 5000);
    shape("TextParagraphsShown", showTextShape, textParagraphs, 5000);
    shape("TextEmptyLines", importTextShape, textEmptyLines, 25000);
    shape("TextEmptyLinesShown", showTextShape, textEmptyLines, 100000);
    shape("ShortcutManyKeys", readShortcutShape, shortcutManyKeys, 15625);
    shape("IcsEvents", readIcsShape, icsEvents, 2500);
    shape("IcsExceptions", readIcsShape, icsExceptions, 2500);
    shape("CsvContacts", readCsvShape, csvContacts, 10000);
    {
        const int m = kp::bench::size(2500, 20);
        // 4m is the 10 000 contacts the import is held to.
        benchmark::RegisterBenchmark("CsvImport", importCsvContacts)
            ->Arg(m)
            ->Arg(4 * m)
            ->Complexity(benchmark::oAuto)
            ->Iterations(kp::bench::iterations(1))
            ->Unit(benchmark::kMillisecond);
    }
    shape("OutlineTreePadNodes", readTreePadShape, treePadNodes, 2500);
    shape("OutlineKeyNoteNodes", readKeyNoteShape, keyNoteNodes, 2500);
    {
        const int m = kp::bench::size(2000, 20);
        benchmark::RegisterBenchmark("FavoritesImport", importFavoritesTree)
            ->Arg(m)
            ->Arg(4 * m)
            ->Arg(16 * m)
            ->Complexity(benchmark::oAuto)
            ->Iterations(kp::bench::iterations(3))
            ->Unit(benchmark::kMillisecond);
    }
    {
        const int m = kp::bench::size(625, 5);
        benchmark::RegisterBenchmark("VcardRead", readVcardCards)
            ->Arg(m)
            ->Arg(4 * m)
            ->Arg(16 * m)
            ->Complexity(benchmark::oAuto)
            ->Unit(benchmark::kMillisecond);
        using Run = void (*)(benchmark::State &);
        for (const auto &[name, run] : {std::pair<const char *, Run>{"VcardImport", importVcardCards},
                                        std::pair<const char *, Run>{"VcardExport", exportVcardCards}})
            benchmark::RegisterBenchmark(name, run)
                ->Arg(m)
                ->Arg(4 * m)
                ->Arg(16 * m)
                ->Complexity(benchmark::oAuto)
                ->Iterations(kp::bench::iterations(3))
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("SettingsSections", readSettingsSections)
        ->Arg(62500)
        ->Arg(250000)
        ->Arg(1000000)
        ->Complexity(benchmark::oAuto)
        ->Unit(benchmark::kMillisecond);
    // One unbroken line of n characters: shown, scrolled, typed into, pasted, stored, exported.
    // Each also once at 4 M characters (--benchmark_filter=LongLine.*/4000000).
    const auto longLine = [](const char *name, auto run) {
        const int m = kp::bench::size(62500, 4000);
        benchmark::RegisterBenchmark(name, run)
            ->Arg(m)
            ->Arg(4 * m)
            ->Arg(16 * m)
            ->Complexity(benchmark::oAuto)
            ->Unit(benchmark::kMillisecond);
        if (!kp::bench::checkRun())
            benchmark::RegisterBenchmark(name, run)->Arg(64 * m)->Iterations(1)->Unit(benchmark::kMillisecond);
    };
    longLine("LongLineShown", showLongLine);
    longLine("LongLineScrolledToTheEnd", scrollLongLine);
    longLine("LongLineTypedAtTheEnd", [](benchmark::State &s) { typeIntoLongLine(s, true); });
    longLine("LongLineTypedInTheMiddle", [](benchmark::State &s) { typeIntoLongLine(s, false); });
    longLine("LongLinePasted", pasteLongLine);
    longLine("LongLineStored", [](benchmark::State &s) { exportLongLine(s, ""); });
    longLine("LongLineSavedAsRtf", [](benchmark::State &s) { exportLongLine(s, ".rtf"); });
    longLine("LongLineSavedAsHtml", [](benchmark::State &s) { exportLongLine(s, ".html"); });
    longLine("LongLineSavedAsText", [](benchmark::State &s) { exportLongLine(s, ".txt"); });
    longLine("LongLineExportNoteRtf", [](benchmark::State &s) { exportNoteLongLine(s, ".rtf"); });
    longLine("LongLineExportNoteHtml", [](benchmark::State &s) { exportNoteLongLine(s, ".html"); });
    return true;
}();

} // namespace

int main(int argc, char **argv)
{
    return kp::bench::runBenchmarks<QApplication>(argc, argv);
}
