// The RTF writer: one pass over the document into the body, collecting fonts, colours and lists
// as they are met; the header with their tables goes in front at the end.
#include "notes/notebody.h"
#include "notes/rtf/rtf.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <limits>
#include <vector>

namespace kp::rtf {

namespace {

// Turns a text document into RTF bytes. run() sends the root frame through writeFrame, which hands
// tables to writeTable and paragraphs to writeBlock; cells come back to writeBlock through
// writeCell. Fonts, colours and lists get their numbers when first met, so the walk must finish
// before run() can write the tables those numbers point into. The character format last written,
// the open link and the raised or lowered state are kept in members, and a step that opens or
// closes an RTF group has to bring them back in line.
constexpr double kTwipsPerPixel = 15.0;
// The width a table without fixed column widths is given: 6.5 inches, a letter page's text.
constexpr int kTableTwips = 9360;

// Widths past a 22-inch page say nothing more and, summed, would not fit an int.
constexpr int kMaxColumnTwips = 31680;

// There are 1440 twips to an inch and 96 pixels are taken as one, so 48 pixels give 720. The bound
// of 1e9 is applied before rounding because a larger product might not fit an int.
int twips(double pixels) { return qRound(qBound(-1e9, pixels * kTwipsPerPixel, 1e9)); }

// The character formatting RTF can say, resolved against the document's defaults.
struct CharKey {
    // Index into m_fonts, written as \fN.
    int font = 0;
    // RTF counts font sizes in half points, so 24 is 12 points.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    int underline = 0; // QTextCharFormat::UnderlineStyle
    int fg = 0;        // colour table index, 0 automatic
    int bg = 0;
    // 0 on the baseline, 1 superscript, 2 subscript.
    int vertical = 0;
    // Compares every member, so a new one takes part in writeCharFormat's test for a changed
    // format without further work; it still has to be set in keyFor and written there.
    bool operator==(const CharKey &) const = default;
};

// An encoded image as it goes into the file: the bytes become hex digits, png chooses between
// \pngblip and \jpegblip, and pixels is the natural size, used where the format gives no size.
struct Picture {
    QByteArray bytes;
    bool png = true;
    QSize pixels;
};

// Good for one run(): the body and the tables are not reset between calls. It keeps a reference to
// the document, which must outlive it.
class Writer {
public:
    explicit Writer(const QTextDocument &doc) : m_doc(doc) {}
    QByteArray run();

private:
    int fontIndex(const QString &family);
    int colourIndex(const QBrush &brush);
    CharKey keyFor(const QTextCharFormat &f);

    void writeFrame(QTextFrame *frame);
    void writeTable(QTextTable *table, int depth);
    void writeRowDefinition(QTextTable *table, int row, const std::vector<int> &widths);
    void writeCell(const QTextTableCell &cell, int depth);
    void writeBlock(const QTextBlock &block, int depth, const char *terminator);
    void writeParagraphFormat(const QTextBlock &block, int depth);
    void writeCharFormat(const QTextCharFormat &f);
    void writeText(const QString &text);
    void writePicture(const QTextImageFormat &f);
    void openLink(const QString &href);
    void closeLink();
    bool picture(const QString &name, Picture &out) const;

    // Neither overload adds a delimiter. What follows must begin with a backslash, a brace, a
    // space or a line break, or its letters and digits would be read as part of the control word.
    void word(const char *w) { m_body += w; }
    void word(const char *w, int value)
    {
        m_body += w;
        m_body += QByteArray::number(value);
    }

    const QTextDocument &m_doc;
    QByteArray m_body;
    QStringList m_fonts;
    // Family name to its position in m_fonts; the two grow together.
    QHash<QString, int> m_fontIndex;
    std::vector<QColor> m_colours; // index 0 is "automatic"
    QHash<QRgb, int> m_colourIndex;
    // In the order met: the list at position i is written as \ls(i + 1).
    std::vector<const QTextList *> m_lists;
    // Numbers start at 1, so that a lookup yielding 0 means the list is new.
    QHash<const QTextList *, int> m_listIndex;
    CharKey m_current;
    // False makes the next writeCharFormat write the format in full, even when it equals
    // m_current.
    bool m_haveCurrent = false;
    // Target of the field now open; empty when none is.
    QString m_link;
    int m_vertical = 0; // \super or \sub in effect where the writer stands
    // The value of m_vertical when the link was opened, put back by closeLink.
    int m_verticalOutside = 0;
};

// The position in m_fonts is the number the font table gives the family, so entries are appended
// and not moved.
int Writer::fontIndex(const QString &family)
{
    const auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd())
        return *it;
    m_fonts.append(family);
    m_fontIndex.insert(family, int(m_fonts.size() - 1));
    return int(m_fonts.size() - 1);
}

// Returns 0 for a brush without a usable colour, and callers then write no colour word. Slot 0
// must already be taken when the first real colour arrives; run() sees to that.
int Writer::colourIndex(const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush || !brush.color().isValid())
        return 0;
    // rgb() leaves out transparency, so colours that differ in alpha alone share one entry.
    const QRgb rgb = brush.color().rgb();
    const auto it = m_colourIndex.constFind(rgb);
    if (it != m_colourIndex.constEnd())
        return *it;
    m_colours.push_back(brush.color());
    m_colourIndex.insert(rgb, int(m_colours.size() - 1));
    return int(m_colours.size() - 1);
}

// Besides reading the format, this enters its font and colours in the tables. The family is the
// first of the format's list, then the older single-family property, then the document's default.
CharKey Writer::keyFor(const QTextCharFormat &f)
{
    const QFont defaultFont = m_doc.defaultFont();
    QString family;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        family = families.first();
    else if (f.hasProperty(QTextFormat::OldFontFamily))
        family = f.stringProperty(QTextFormat::OldFontFamily);
    if (family.isEmpty())
        family = defaultFont.family();

    // A size in pixels becomes points at 96 pixels to the inch: 16 pixels times 0.75 are 12
    // points.
    double points = 0;
    if (f.hasProperty(QTextFormat::FontPointSize))
        points = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        points = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    // pointSizeF() is -1 for a default font set in pixels, hence the second way to its size; 12
    // points is the last resort.
    if (points <= 0)
        points = defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : defaultFont.pixelSize() * 0.75;
    if (points <= 0)
        points = 12;

    CharKey k;
    k.font = fontIndex(family);
    // 10.5 points become 21. The bounds keep the number positive and small whatever the format
    // says.
    k.halfPoints = qRound(qBound(1.0, points * 2, 3276.0));
    // RTF's \b is on or off, so the weights above Medium, DemiBold included, count as bold.
    k.bold = f.fontWeight() > QFont::Medium;
    k.italic = f.fontItalic();
    k.strike = f.fontStrikeOut();
    k.underline = f.underlineStyle();
    // A format can carry the plain underline flag without a style; that counts as a single line.
    if (k.underline == QTextCharFormat::NoUnderline && f.boolProperty(QTextFormat::FontUnderline))
        k.underline = QTextCharFormat::SingleUnderline;
    k.fg = colourIndex(f.foreground());
    k.bg = colourIndex(f.background());
    k.vertical = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 1
        : f.verticalAlignment() == QTextCharFormat::AlignSubScript          ? 2
                                                                             : 0;
    return k;
}

QByteArray Writer::run()
{
    // Must come before the walk: the first family entered gets index 0, the one \deff0 names.
    fontIndex(m_doc.defaultFont().family()); // \deff0
    // Fills slot 0 with an invalid colour, so that real colours start at 1.
    m_colours.push_back(QColor());
    m_body.reserve(64 * 1024);

    // Fills m_body and, on the way, the font, colour and list tables written below.
    writeFrame(m_doc.rootFrame());

    QByteArray out;
    out.reserve(m_body.size() + 4096);
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (int i = 0; i < m_fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        // Font names are ASCII in practice; anything else becomes '?', which cannot break the table.
        for (const QChar c : m_fonts[i]) {
            // A semicolon ends a font entry, and braces and backslashes are RTF syntax, so they
            // are replaced too.
            const char16_t u = c.unicode();
            out += (u >= 0x20 && u < 0x7F && u != ';' && u != '\\' && u != '{' && u != '}') ? char(u) : '?';
        }
        out += ";}";
    }
    out += "}\r\n{\\colortbl;";
    // Starts at 1 because the lone semicolon after \colortbl is already entry 0. The first colour
    // met is therefore \cf1.
    for (size_t i = 1; i < m_colours.size(); ++i) {
        const QColor &c = m_colours[i];
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green())
            + "\\blue" + QByteArray::number(c.blue()) + ';';
    }
    out += "}\r\n";

    if (!m_lists.empty()) {
        // Built alongside the list table, since both need the same ids but the overrides follow as
        // a group of their own.
        QByteArray overrides = "{\\*\\listoverridetable";
        out += "{\\*\\listtable";
        // The list at i = 0 gets id 1 in \listid, in its override and in \ls, the number
        // writeParagraphFormat wrote for it.
        for (size_t i = 0; i < m_lists.size(); ++i) {
            const QByteArray id = QByteArray::number(qulonglong(i + 1));
            const QTextListFormat::Style style = m_lists[i]->format().style();
            // Kept for discs, circles, squares and any style not named below; it also selects the
            // bullet branch.
            int nfc = 23;
            switch (style) {
            case QTextListFormat::ListDecimal: nfc = 0; break;
            case QTextListFormat::ListUpperRoman: nfc = 1; break;
            case QTextListFormat::ListLowerRoman: nfc = 2; break;
            case QTextListFormat::ListUpperAlpha: nfc = 3; break;
            case QTextListFormat::ListLowerAlpha: nfc = 4; break;
            default: break;
            }
            out += "{\\list\\listtemplateid" + id;
            // The levels share one style and differ in indent. There are nine because \ilvl,
            // capped at 8 in writeParagraphFormat, may point at any of them.
            for (int level = 0; level < 9; ++level) {
                const QByteArray n = QByteArray::number(nfc);
                out += "{\\listlevel\\levelnfc" + n + "\\levelnfcn" + n
                    + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1";
                if (nfc == 23) {
                    const char *bullet = style == QTextListFormat::ListCircle ? "o"
                        : style == QTextListFormat::ListSquare                ? "\\u9642 ?"
                                                                               : "\\u8226 ?";
                    // \'01 is the length of the level's text, one character; with no number in it,
                    // \levelnumbers stays empty.
                    out += QByteArray("{\\leveltext\\'01") + bullet + ";}{\\levelnumbers;}";
                } else {
                    char placeholder[8];
                    // The placeholder is the level itself as a byte: level 2 gives \'02. The text
                    // is then two characters long, number and full stop, and \levelnumbers says
                    // that the number is the first of them.
                    qsnprintf(placeholder, sizeof placeholder, "\\'%02x", level);
                    out += QByteArray("{\\leveltext\\'02") + placeholder + ".;}{\\levelnumbers\\'01;}";
                }
                // Level 0 is indented by 720 twips, level 1 by 1440, and the first line hangs back
                // by 360.
                out += "\\fi-360\\li" + QByteArray::number(720 * (level + 1)) + "}";
            }
            out += "\\listid" + id + "}";
            overrides += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
        }
        out += "}\r\n" + overrides + "}\r\n";
    }

    const QBrush background = m_doc.rootFrame()->frameFormat().background();
    if (background.style() != Qt::NoBrush && background.color().isValid()) {
        const QColor c = background.color();
        // The shape property wants red in the lowest byte and blue in the highest: pure red is
        // 255, pure blue 16711680.
        const quint32 bgr = quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
        out += "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillType}{\\sv 0}}{\\sp{\\sn fillColor}{\\sv "
            + QByteArray::number(bgr) + "}}}}}\\viewbksp1\r\n";
    }
    out += m_body;
    // Closes the group opened by {\rtf1.
    out += "}\r\n";
    return out;
}

// Frames other than tables have no counterpart in the output: their paragraphs are written in
// place, as if they stood in the parent.
void Writer::writeFrame(QTextFrame *frame)
{
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(child))
                writeTable(table, 1);
            else
                writeFrame(child);
        } else {
            writeBlock(it.currentBlock(), 0, "\\par");
        }
    }
}

// depth is 1 for a table in the text and one more for each table around it. The column widths are
// worked out once, then repeated in the definition of each row.
void Writer::writeTable(QTextTable *table, int depth)
{
    const QTextTableFormat tf = table->format();
    const int columns = table->columns();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    std::vector<int> widths(size_t(columns), 0);
    qint64 fixed = 0;
    int unset = 0;
    for (int c = 0; c < columns; ++c) {
        // A column without a constraint gets a variable length, which leaves its width at 0 and so
        // counts as unset.
        const QTextLength len = c < constraints.size() ? constraints[c] : QTextLength();
        if (len.type() == QTextLength::FixedLength)
            widths[size_t(c)] = qMin(twips(len.rawValue()), kMaxColumnTwips);
        else if (len.type() == QTextLength::PercentageLength)
            widths[size_t(c)] = qRound(qBound(0.0, len.rawValue(), 100.0) * kTableTwips / 100.0);
        if (widths[size_t(c)] > 0)
            fixed += widths[size_t(c)];
        else
            ++unset;
    }
    // Unset columns share what the others leave, with a floor of 360 twips. Of three columns, one
    // fixed at 200 pixels takes 3000, and the other two get (9360 - 3000) / 2 = 3180 each.
    for (int &w : widths)
        if (w <= 0)
            w = int(qMax<qint64>(360, (kTableTwips - fixed) / qMax(1, unset)));

    // A table in a cell is written as word processors write it: its paragraphs one level deeper (\itap),
    // \nestcell, and each row's definition after its cells, in \nesttableprops.
    for (int r = 0; r < table->rows(); ++r) {
        // In an outer table the row's definition has to come before its cells.
        if (depth == 1)
            writeRowDefinition(table, r, widths);
        for (int c = 0; c < columns; ++c) {
            // cellAt returns the merged cell for each position it covers. Such a position still
            // needs an empty cell of its own, or the row would have fewer cells than \cellx
            // entries.
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() == r && cell.column() == c) {
                writeCell(cell, depth);
            } else {
                word("\\pard\\intbl");
                if (depth > 1)
                    word("\\itap", depth);
                word(depth > 1 ? "\\nestcell\r\n" : "\\cell\r\n");
            }
        }
        if (depth == 1) {
            word("\\row\r\n");
        } else {
            word("{\\*\\nesttableprops");
            writeRowDefinition(table, r, widths);
            // Readers that know nested tables skip the \nonesttables group; for others its \par
            // ends the row.
            word("\\nestrow}{\\nonesttables\\par}\r\n");
        }
    }
}

// Words describing a cell apply to the next \cellx, so merge flags, shading and borders must
// precede it. One \cellx is written for each grid column, covered or not.
void Writer::writeRowDefinition(QTextTable *table, int r, const std::vector<int> &widths)
{
    const QTextTableFormat tf = table->format();
    // Taken from the table's format, so the cells have either all four borders or none.
    const bool borders = tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None;
    const Qt::Alignment align = tf.alignment();
    word("\\trowd\\trgaph108\\trleft0");
    if (align & Qt::AlignHCenter)
        word("\\trqc");
    else if (align & Qt::AlignRight)
        word("\\trqr");
    qint64 right = 0;
    for (int c = 0; c < table->columns(); ++c) {
        // The position where a merged cell starts gets the "first" words, those it covers the
        // "merged" ones: a cell over columns 0 and 1 gives \clmgf, then \clmrg.
        const QTextTableCell cell = table->cellAt(r, c);
        if (cell.row() != r)
            word("\\clvmrg");
        if (cell.column() != c)
            word("\\clmrg");
        if (cell.row() == r && cell.column() == c) {
            if (cell.rowSpan() > 1)
                word("\\clvmgf");
            if (cell.columnSpan() > 1)
                word("\\clmgf");
        }
        if (const int bg = colourIndex(cell.format().background()))
            word("\\clcbpat", bg);
        if (borders)
            word("\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
                 "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10");
        // \cellx takes the cell's right edge, not its width: 3000, 3180 and 3180 become 3000, 6180
        // and 9360. The sum is 64-bit and is capped on its way to an int.
        right += widths[size_t(c)];
        word("\\cellx", int(qMin<qint64>(right, std::numeric_limits<int>::max())));
    }
    m_body += "\r\n";
}

// A cell's paragraphs and the tables between them; its last paragraph ends the cell (Qt keeps
// a paragraph after every table, so there always is one).
void Writer::writeCell(const QTextTableCell &cell, int depth)
{
    const char *cellEnd = depth > 1 ? "\\nestcell" : "\\cell";
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd();) {
        // Looking one step ahead tells whether this paragraph is the last; that one ends with the
        // cell mark in place of \par, which would add an empty line.
        QTextFrame::iterator next = it;
        ++next;
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(child))
                writeTable(table, depth + 1);
        } else {
            writeBlock(it.currentBlock(), depth, next.atEnd() ? cellEnd : "\\par");
        }
        it = next;
    }
}

// Order matters here: \pard resets the paragraph, so table depth, list and measures come after it,
// while the list's number as text goes before. A list met for the first time is registered on the
// way.
void Writer::writeParagraphFormat(const QTextBlock &block, int depth)
{
    const QTextBlockFormat f = block.blockFormat();
    if (const QTextList *list = block.textList()) {
        // The number as text, for readers without list support; list-aware ones skip it.
        word("{\\listtext ");
        // Goes through writeText because a list can have its own prefix and suffix, which may need
        // escaping.
        const QString number = list->itemText(block);
        if (number.isEmpty())
            word("\\u8226 ?");
        else
            writeText(number);
        word("\\tab}");
    }
    // Clears \intbl and \itap as well, so paragraphs in cells state them afresh.
    word("\\pard");
    if (depth > 0)
        word("\\intbl");
    if (depth > 1)
        word("\\itap", depth);
    if (f.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        word("\\brdrb\\brdrs\\brdrw10\\brsp20"); // a horizontal line: an empty paragraph's bottom border
    const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignJustify)
        word("\\qj");
    else if (h & Qt::AlignHCenter)
        word("\\qc");
    else if (h & (Qt::AlignRight | Qt::AlignTrailing))
        word("\\qr");

    const double indentWidth = m_doc.indentWidth();
    double left = f.leftMargin() + f.indent() * indentWidth;
    double first = f.textIndent();
    if (const QTextList *list = block.textList()) {
        int index = m_listIndex.value(list, 0);
        // The number is the count after adding, so the first list is 1, matching the tables in
        // run().
        if (index == 0) {
            m_lists.push_back(list);
            index = int(m_lists.size());
            m_listIndex.insert(list, index);
        }
        // Qt's list indent starts at 1 and \ilvl at 0. With an indent width of 40 pixels, an item
        // at indent 1 gets \li600 and \ilvl0.
        const int indent = qMax(1, list->format().indent());
        left += indent * indentWidth;
        // Without an indent of its own the first line hangs 24 pixels, the 360 twips of the list
        // levels in run().
        if (first == 0)
            first = -360 / kTwipsPerPixel;
        word("\\ls", index);
        word("\\ilvl", qMin(indent - 1, 8));
    }
    // Zero is what \pard has just set, so zero measures are not written.
    if (left != 0)
        word("\\li", twips(left));
    if (f.rightMargin() != 0)
        word("\\ri", twips(f.rightMargin()));
    if (first != 0)
        word("\\fi", twips(first));
    if (f.topMargin() != 0)
        word("\\sb", twips(f.topMargin()));
    if (f.bottomMargin() != 0)
        word("\\sa", twips(f.bottomMargin()));
    // \sl means three things: with \slmult1 a multiple of the single line, 240, so 150 percent is
    // 360; with \slmult0 a least height when positive and an exact one when negative.
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (const qreal percent = qBound(0.0, f.lineHeight(), 1e6); percent > 0 && qRound(percent) != 100) {
            word("\\sl", qRound(percent * 240 / 100));
            word("\\slmult1");
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        word("\\sl", twips(f.lineHeight()));
        word("\\slmult0");
        break;
    case QTextBlockFormat::FixedHeight:
        word("\\sl", -twips(f.lineHeight()));
        word("\\slmult0");
        break;
    default:
        break;
    }
    if (const int bg = colourIndex(f.background()))
        word("\\cbpat", bg);
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        word("\\pagebb");
    if (f.layoutDirection() == Qt::RightToLeft)
        word("\\rtlpar");

    // Ends the last control word; the reader swallows this space.
    m_body += ' ';
}

// The terminator, \par or a cell mark, is the caller's choice and comes after any open link is
// closed, so a field stays within its paragraph.
void Writer::writeBlock(const QTextBlock &block, int depth, const char *terminator)
{
    writeParagraphFormat(block, depth);
    m_haveCurrent = false; // \pard leaves character formatting alone, but be plain about it
    // The length counts the paragraph separator, so 1 means empty.
    if (block.length() <= 1)
        writeCharFormat(block.charFormat()); // an empty line keeps its height
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat f = fragment.charFormat();
        const QString href = f.isAnchor() ? f.anchorHref() : QString();
        // Neighbouring fragments with the same target stay in one field, as when one word of a
        // link is bold.
        if (href != m_link) {
            closeLink();
            if (!href.isEmpty())
                openLink(href);
        }
        if (f.isImageFormat()) {
            const QTextImageFormat image = f.toImageFormat();
            // Each character of an image fragment stands for one picture.
            for (int i = 0; i < fragment.length(); ++i)
                writePicture(image);
            continue;
        }
        writeCharFormat(f);
        writeText(fragment.text());
    }
    closeLink();
    m_body += terminator;
    m_body += "\r\n";
}

// Writes the format whole, starting from \plain, and not as a difference: attributes that are off
// need no word. Nothing is written when the format already holds.
void Writer::writeCharFormat(const QTextCharFormat &f)
{
    const CharKey k = keyFor(f);
    if (m_haveCurrent && k == m_current)
        return;
    // LibreOffice keeps a raised or lowered run through \plain, and then loses text after a
    // field: end it explicitly.
    if (m_vertical != 0 && k.vertical == 0)
        word("\\nosupersub");
    m_vertical = k.vertical;
    word("\\plain\\f", k.font);
    word("\\fs", k.halfPoints);
    if (k.bold)
        word("\\b");
    if (k.italic)
        word("\\i");
    // The three dashed styles share one word, and the spelling mark is no formatting of the text.
    switch (k.underline) {
    case QTextCharFormat::NoUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        break;
    case QTextCharFormat::DotLine:
        word("\\uld");
        break;
    case QTextCharFormat::DashUnderline:
    case QTextCharFormat::DashDotLine:
    case QTextCharFormat::DashDotDotLine:
        word("\\uldash");
        break;
    case QTextCharFormat::WaveUnderline:
        word("\\ulwave");
        break;
    default:
        word("\\ul");
        break;
    }
    if (k.strike)
        word("\\strike");
    if (k.fg)
        word("\\cf", k.fg);
    if (k.bg)
        word("\\chcbpat", k.bg); // shading: LibreOffice and Word take its exact colour
    if (k.vertical == 1)
        word("\\super");
    else if (k.vertical == 2)
        word("\\sub");
    // Without this space, text such as "old" after \b would be read as the word \bold.
    m_body += ' ';
    m_current = k;
    m_haveCurrent = true;
}

void Writer::writeText(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case '\\': m_body += "\\\\"; continue;
        case '{': m_body += "\\{"; continue;
        case '}': m_body += "\\}"; continue;
        case '\t': m_body += "\\tab "; continue;
        case 0x2028: m_body += "\\line "; continue;
        case 0x00A0: m_body += "\\~"; continue;
        case 0x00AD: m_body += "\\-"; continue;
        case 0x2011: m_body += "\\_"; continue;
        // Marks the place of an object in the text and has no character to print.
        case QChar::ObjectReplacementCharacter: continue;
        default: break;
        }
        // Control characters not handled above, and 0x7F, match neither branch and are dropped.
        if (u >= 0x20 && u < 0x7F) {
            m_body += char(u);
        } else if (u >= 0x80) {
            // \uN takes a signed 16-bit number; '?' is the one-byte fallback \uc1 announces.
            m_body += "\\u";
            m_body += QByteArray::number(int(qint16(u)));
            m_body += '?';
        }
    }
}

// The address is escaped twice: here for the field instruction, where a backslash guards quotes
// and backslashes, then by writeText for RTF. A quote thus ends up as two backslashes and a quote.
void Writer::openLink(const QString &href)
{
    QString escaped;
    for (const QChar c : href) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    m_body += "{\\field{\\*\\fldinst{HYPERLINK \"";
    writeText(escaped);
    // Three groups stay open, the field, its result and an inner one, for closeLink to close.
    m_body += "\"}}{\\fldrslt{";
    m_link = href;
    m_verticalOutside = m_vertical;
    m_haveCurrent = false;
}

// Does nothing when no link is open, so writeBlock can call it freely.
void Writer::closeLink()
{
    if (m_link.isEmpty())
        return;
    m_body += "}}}";
    m_link.clear();
    m_vertical = m_verticalOutside;
    m_haveCurrent = false; // the groups restored whatever was set before the link
}

// The picture's bytes as PNG or JPEG: a data: URL's own bytes when it holds either, otherwise
// the image (from the URL or the document's resources) encoded as PNG.
bool Writer::picture(const QString &name, Picture &out) const
{
    QImage image;
    QByteArray payload;
    QString type;
    if (notebody::decodeDataUrl(name, payload, &type)) {
        const bool png = type == QLatin1String("image/png");
        const bool jpeg = type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg");
        if (png || jpeg) {
            QBuffer buffer;
            buffer.setData(payload);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, png ? "PNG" : "JPEG");
            // A valid size shows that the payload is readable as the type it claims, and it is
            // then passed on without being encoded again. Otherwise the payload is tried as an
            // image of any format.
            const QSize size = reader.size();
            if (size.isValid()) {
                out = Picture{payload, png, size};
                return true;
            }
        }
        image.loadFromData(payload);
    }
    if (image.isNull())
        image = notebody::resourcePicture(m_doc, name);
    // An empty result means there is no picture to write, and writePicture then leaves it out.
    out.bytes = notebody::pngBytes(image);
    if (out.bytes.isEmpty())
        return false;
    out.png = true;
    out.pixels = image.size();
    return true;
}

void Writer::writePicture(const QTextImageFormat &f)
{
    Picture pic;
    if (!picture(f.name(), pic))
        return; // a picture we cannot get at is left out rather than written broken
    double w = f.width() > 0 ? f.width() : 0;
    double h = f.height() > 0 ? f.height() : 0;
    // With neither side given the picture keeps its natural size; with one, the other follows the
    // proportions: 200 by 100 pixels at width 100 gets height 50. qMax keeps the divisor from
    // being 0.
    if (w <= 0 && h <= 0) {
        w = pic.pixels.width();
        h = pic.pixels.height();
    } else if (w <= 0) {
        w = h * pic.pixels.width() / qMax(1, pic.pixels.height());
    } else if (h <= 0) {
        h = w * pic.pixels.height() / qMax(1, pic.pixels.width());
    }
    m_body += pic.png ? "{\\pict\\pngblip" : "{\\pict\\jpegblip";
    // \picw and \pich give the image's own pixels, the goal words the size on the page in twips.
    word("\\picw", pic.pixels.width());
    word("\\pich", pic.pixels.height());
    word("\\picwgoal", twips(w));
    word("\\pichgoal", twips(h));
    m_body += "\r\n";
    const QByteArray hex = pic.bytes.toHex();
    // Lines of 128 digits hold 64 whole bytes, so no pair of digits is split.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        m_body += QByteArrayView(hex).sliced(i, qMin<qsizetype>(128, hex.size() - i));
        m_body += "\r\n";
    }
    m_body += '}';
}

} // namespace

// A fresh Writer for each call, so calls share no tables or state.
QByteArray write(const QTextDocument &doc)
{
    return Writer(doc).run();
}

} // namespace kp::rtf
