/*
 * Makes sample documents and pictures for the note tests and turns documents into text that can be
 * compared. One function fills a document with many kinds of formatting; the describer then walks
 * a document's frames, tables and paragraphs in order and writes a line for each paragraph, table
 * and cell. Two documents count as equal when these texts match, so what the description rounds or
 * leaves out is not compared. Smaller helpers give the bare text, or show a table's merged cells
 * as a character grid.
 */
#include "notedocs.h"

#include "notes/notebody.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

namespace kp::test {

// A file that cannot be opened gives an empty array, not a failure of its own, so it shows up in
// the caller's comparisons.
QByteArray rtfFixture(const QString &name)
{
    QFile file(fixture(QStringLiteral("rtf/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The quality of 90 makes JPEG lossy: its decoded pixels need not equal the source image, so tests
// compare the encoded bytes or two decodings of them.
static QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

QByteArray pngBytes(const QImage &image) { return encode(image, "PNG"); }
QByteArray jpegBytes(const QImage &image) { return encode(image, "JPEG"); }

// Red fills the top left quarter and blue the bottom right, so a flipped or cropped picture looks
// different.
QImage testImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels; without the fill the two white quarters would vary from
    // run to run.
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // Taking the rest instead of half again reaches the edge for odd sizes: at width 5, red covers
    // 2 columns and blue the other 3.
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, Qt::blue);
    return image;
}

// The tests of stored bodies rely on the exact contents: they count two pictures here, three with
// one they add. A new picture or feature here must also be one that storing and loading keep, and
// one that describe reports if a loss is to be noticed.
void buildRichDocument(QTextDocument &doc)
{
    doc.clear();
    QTextCursor c(&doc);

    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("DejaVu Sans")});
    plain.setFontPointSize(11);

    QTextBlockFormat heading;
    heading.setAlignment(Qt::AlignHCenter);
    // Even an empty document has one block, so the heading formats that one; inserting a block
    // here would leave an empty paragraph on top.
    c.setBlockFormat(heading);
    QTextCharFormat title = plain;
    title.setFontFamilies({QStringLiteral("DejaVu Serif")});
    title.setFontPointSize(16);
    title.setFontWeight(QFont::Bold);
    title.setForeground(QColor(200, 0, 0));
    c.insertText(QStringLiteral("Heading"), title);

    c.insertBlock(QTextBlockFormat(), plain);
    c.insertText(QStringLiteral("plain "), plain);
    // Reset from plain before each new style, so italic, underline and the others are tested one
    // at a time and do not add up.
    QTextCharFormat f = plain;
    f.setFontItalic(true);
    c.insertText(QStringLiteral("italic "), f);
    f = plain;
    f.setFontUnderline(true);
    c.insertText(QStringLiteral("underlined "), f);
    f = plain;
    f.setFontStrikeOut(true);
    c.insertText(QStringLiteral("struck "), f);
    f = plain;
    f.setBackground(QColor(255, 255, 0));
    c.insertText(QStringLiteral("marked"), f);
    f = plain;
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    c.insertText(QStringLiteral("2"), f);
    c.insertText(QStringLiteral(" \tsee "), plain);
    f = plain;
    f.setAnchor(true);
    // The escaped space has to come back as it is, neither decoded nor escaped again.
    f.setAnchorHref(QStringLiteral("my%20page.html"));
    f.setFontUnderline(true);
    f.setForeground(QColor(0, 0, 255));
    c.insertText(QStringLiteral("my page"), f);
    // Cyrillic and the euro sign lie outside Latin-1, and braces and backslashes are syntax in
    // RTF, so both need care in whatever writes them.
    c.insertText(QStringLiteral(" \u041F\u0440\u0438\u0432\u0435\u0442 \u20AC {braces} back\\slash"), plain);
    // A line separator breaks the line inside the paragraph; a newline would start a new block.
    c.insertText(QString(QChar::LineSeparator) + QStringLiteral("second line"), plain);

    QTextBlockFormat spaced;
    spaced.setAlignment(Qt::AlignRight);
    spaced.setLeftMargin(30);
    spaced.setRightMargin(15);
    // Negative, so the first line hangs out to the left: with the margin of 30 it starts at 20.
    spaced.setTextIndent(-10);
    spaced.setTopMargin(8);
    spaced.setBottomMargin(4);
    spaced.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
    spaced.setBackground(QColor(220, 255, 220));
    c.insertBlock(spaced, plain);
    c.insertText(QStringLiteral("right, indented, spaced"), plain);

    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.insertBlock(justified, plain);
    f = plain;
    f.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    f.setFontPointSize(9);
    c.insertText(QStringLiteral("justified mono"), f);

    c.insertBlock(QTextBlockFormat(), plain);
    c.insertText(QStringLiteral("bullet one"), plain);
    c.createList(QTextListFormat::ListDisc);
    // Without a format of its own the new block takes over the current one's, list membership
    // included, and becomes the second bullet.
    c.insertBlock();
    c.insertText(QStringLiteral("bullet two"), plain);
    QTextListFormat nested;
    nested.setStyle(QTextListFormat::ListDecimal);
    nested.setIndent(2);
    c.insertBlock();
    c.insertText(QStringLiteral("numbered inside"), plain);
    // The block began as a third bullet; creating a list moves it out of the bullets into the
    // numbered list.
    c.createList(nested);

    // A fresh block format belongs to no list, which ends the numbering.
    c.insertBlock(QTextBlockFormat(), plain); // an empty line between
    c.insertBlock(QTextBlockFormat(), plain);
    c.insertText(QStringLiteral("before the table"), plain);

    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setCellPadding(4);
    tf.setCellSpacing(0);
    c.insertBlock(QTextBlockFormat(), plain);
    QTextTable *table = c.insertTable(3, 3, tf);
    // The second text is empty because its cell is merged into the first below, and the merge
    // should bring no further words into it.
    const char *texts[3][3] = {{"merged across", "", "c1"}, {"a2", "b2", "c2"}, {"a3", "b3", "c3"}};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            QTextCursor cc = table->cellAt(r, col).firstCursorPosition();
            cc.insertText(QString::fromLatin1(texts[r][col]), plain);
        }
    // Arguments are row, column, rows and columns: the first cell now covers two columns of the
    // top row.
    table->mergeCells(0, 0, 1, 2);
    QTextTableCell coloured = table->cellAt(1, 1);
    // The format is a copy, so the colour takes effect only once it is set back on the cell.
    QTextCharFormat cf = coloured.format();
    cf.setBackground(QColor(255, 200, 0));
    coloured.setFormat(cf);
    QTextCursor second = table->cellAt(2, 2).lastCursorPosition();
    second.insertBlock(QTextBlockFormat(), plain);
    second.insertText(QStringLiteral("second paragraph"), plain);

    // Inserting the table left this cursor inside its first cell; the end of the document is the
    // paragraph after the table.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("pictures: "), plain);
    QTextImageFormat png;
    png.setName(notebody::imageName(pngBytes(testImage(6, 4)), "image/png"));
    // Shown at twice its 6x4 pixels, so a load that loses the display size differs in the
    // description.
    png.setWidth(12);
    png.setHeight(8);
    c.insertImage(png);
    c.insertText(QStringLiteral(" and "), plain);
    QTextImageFormat jpeg;
    jpeg.setName(notebody::imageName(jpegBytes(testImage(16, 16)), "image/jpeg"));
    jpeg.setWidth(16);
    jpeg.setHeight(16);
    c.insertImage(jpeg);

    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    root.setBackground(QColor(255, 255, 230));
    doc.rootFrame()->setFrameFormat(root);
}

namespace {

// The name has the form #rrggbb, so transparency is not compared. A brush that paints nothing
// gives a dash.
QString colourName(const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush || !brush.color().isValid())
        return QStringLiteral("-");
    return brush.color().name();
}

// Rounds to the nearest half, which absorbs small losses from unit conversion: 11.3 doubles to
// 22.6, rounds to 23 and gives 11.5, while 11.2 gives 11.
QString num(double v) { return QString::number(qRound(v * 2) / 2.0); }

// The walk appends to one string, which is never cleared, so an object serves for a single run.
// The document is held by reference and must outlive it.
class Describer {
public:
    explicit Describer(const QTextDocument &doc) : m_doc(doc) {}

    QString run()
    {
        m_out += QStringLiteral("background %1\n").arg(colourName(m_doc.rootFrame()->frameFormat().background()));
        frame(m_doc.rootFrame()->begin(), QString());
        return m_out;
    }

private:
    // Child frames and blocks come in document order. A frame that is no table adds no line of its
    // own; its contents appear at the same indent, as if it were not there.
    void frame(QTextFrame::iterator it, const QString &indent)
    {
        for (; !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame()) {
                if (auto *t = qobject_cast<QTextTable *>(child))
                    table(t, indent);
                else
                    frame(child->begin(), indent);
            } else {
                block(it.currentBlock(), indent);
            }
        }
    }

    void table(QTextTable *t, const QString &indent)
    {
        const QTextTableFormat tf = t->format();
        // The border is reduced to 1 or 0 for visible or not; a change of its width goes
        // unnoticed.
        m_out += indent + QStringLiteral("table %1x%2 border %3\n")
                              .arg(t->rows())
                              .arg(t->columns())
                              .arg(tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None);
        for (int r = 0; r < t->rows(); ++r)
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                // A merged cell is returned for every position it covers but reports its top left
                // one, so it is described once. In the rich document, position 0,1 returns the
                // cell of column 0 and is skipped.
                if (cell.row() != r || cell.column() != c)
                    continue;
                m_out += indent + QStringLiteral("  cell %1,%2 span %3x%4 bg %5\n")
                                      .arg(r)
                                      .arg(c)
                                      .arg(cell.rowSpan())
                                      .arg(cell.columnSpan())
                                      .arg(colourName(cell.format().background()));
                // Cells are walked like frames, so a table nested in a cell is described too,
                // indented further.
                frame(cell.begin(), indent + QStringLiteral("    "));
            }
    }

    QString charDescription(const QTextCharFormat &f)
    {
        if (f.isImageFormat()) {
            const QTextImageFormat img = f.toImageFormat();
            // The picture's name is used for the lookup but not printed, so the same picture under
            // another name compares equal.
            const QVariant res = m_doc.resource(QTextDocument::ImageResource, QUrl(img.name()));
            QImage image = res.typeId() == QMetaType::QPixmap ? res.value<QPixmap>().toImage() : res.value<QImage>();
            QByteArray hash;
            // A picture that cannot be found reads as 0x0 with no hash, and so differs from one
            // that loaded.
            if (!image.isNull()) {
                // One common pixel format makes the hash depend on the colours, not on how the
                // image happened to be held in memory.
                image = image.convertToFormat(QImage::Format_RGB32);
                QCryptographicHash h(QCryptographicHash::Md5);
                // Row by row, with four bytes per pixel, so that the hash takes in pixel data
                // alone and no padding.
                for (int y = 0; y < image.height(); ++y)
                    h.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)), image.width() * 4));
                hash = h.result().toHex().left(8);
            }
            return QStringLiteral("[image %1x%2 shown %3x%4 %5 %6]")
                .arg(image.width())
                .arg(image.height())
                .arg(num(img.width()))
                .arg(num(img.height()))
                .arg(QString::fromLatin1(hash))
                .arg(f.isAnchor() ? f.anchorHref() : QString());
        }
        QString family;
        const QStringList families = f.fontFamilies().toStringList();
        // Falling back to the default font makes text that names this font equal to text that
        // inherits it. Further families in the list are not compared.
        family = families.isEmpty() ? m_doc.defaultFont().family() : families.first();
        const double size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                      : m_doc.defaultFont().pointSizeF();
        QStringList parts{family, num(size)};
        // Anything heavier than Medium reads as bold, so DemiBold and Black are not told apart.
        if (f.fontWeight() > QFont::Medium)
            parts << QStringLiteral("bold");
        if (f.fontItalic())
            parts << QStringLiteral("italic");
        if (f.underlineStyle() != QTextCharFormat::NoUnderline)
            parts << QStringLiteral("underline%1").arg(int(f.underlineStyle()));
        if (f.fontStrikeOut())
            parts << QStringLiteral("strike");
        if (f.foreground().style() != Qt::NoBrush)
            parts << QStringLiteral("fg ") + colourName(f.foreground());
        if (f.background().style() != Qt::NoBrush)
            parts << QStringLiteral("bg ") + colourName(f.background());
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            parts << QStringLiteral("super");
        if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            parts << QStringLiteral("sub");
        if (f.isAnchor())
            parts << QStringLiteral("link ") + f.anchorHref();
        return QLatin1Char('<') + parts.join(QLatin1Char(' ')) + QLatin1Char('>');
    }

    void block(const QTextBlock &b, const QString &indent)
    {
        const QTextBlockFormat f = b.blockFormat();
        QStringList parts;
        const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
        // The chain ends in left, so a paragraph with no alignment set reads like one aligned
        // left.
        parts << (h & Qt::AlignJustify ? QStringLiteral("justify")
                  : h & Qt::AlignHCenter ? QStringLiteral("centre")
                  : h & Qt::AlignRight   ? QStringLiteral("right")
                                         : QStringLiteral("left"));
        // List items report the list's style and indent in place of their own left margin and
        // first line indent, which are not compared.
        if (const QTextList *list = b.textList()) {
            parts << QStringLiteral("list %1 indent %2").arg(int(list->format().style())).arg(list->format().indent());
        } else {
            // Indent levels and margin are added up, since both move the text: with an indent
            // width of 40, one level equals a margin of 40.
            const double left = f.leftMargin() + f.indent() * m_doc.indentWidth();
            if (left != 0)
                parts << QStringLiteral("left ") + num(left);
            if (f.textIndent() != 0)
                parts << QStringLiteral("first ") + num(f.textIndent());
        }
        // Zero values are left out here and below, so a margin written out as zero equals one
        // never set.
        if (f.rightMargin() != 0)
            parts << QStringLiteral("right ") + num(f.rightMargin());
        if (f.topMargin() != 0)
            parts << QStringLiteral("above ") + num(f.topMargin());
        if (f.bottomMargin() != 0)
            parts << QStringLiteral("below ") + num(f.bottomMargin());
        if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
            parts << QStringLiteral("line %1:%2").arg(f.lineHeightType()).arg(num(f.lineHeight()));
        if (f.background().style() != Qt::NoBrush)
            parts << QStringLiteral("bg ") + colourName(f.background());
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            parts << QStringLiteral("pagebreak");
        if (f.layoutDirection() == Qt::RightToLeft)
            parts << QStringLiteral("rtl");
        QString line = indent + QStringLiteral("p ") + parts.join(QLatin1Char(' ')) + QStringLiteral(": ");
        QString lastFormat;
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat cf = fragment.charFormat();
            if (cf.isImageFormat()) {
                line += charDescription(cf);
                // Makes the text after a picture state its format again, even if it is the same as
                // before the picture.
                lastFormat.clear();
                continue;
            }
            const QString d = charDescription(cf);
            // The format is written only where it changes, so text split into several fragments of
            // like description reads as one piece.
            if (d != lastFormat)
                line += d;
            lastFormat = d;
            QString text = fragment.text();
            // Breaks and tabs are written as escapes, which keeps a paragraph on one line of the
            // description and makes them visible in a failed comparison.
            text.replace(QChar::LineSeparator, QStringLiteral("\\n"));
            text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
            line += text;
        }
        m_out += line + QLatin1Char('\n');
    }

    const QTextDocument &m_doc;
    QString m_out;
};

} // namespace

QString describe(const QTextDocument &doc)
{
    return Describer(doc).run();
}

// Line breaks inside a paragraph and paragraph ends both become newlines, so the result does not
// tell them apart. Paragraphs in table cells are included, in document order.
QString plainText(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines << b.text().replace(QChar::LineSeparator, QLatin1Char('\n'));
    return lines.join(QLatin1Char('\n'));
}

// Appends the table after what the document already holds and fills it with zero-based names, so
// "1.2" is the second row's third cell. The document owns the returned table.
QTextTable *makeTable(QTextDocument &doc, int rows, int columns)
{
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    QTextTable *table = c.insertTable(rows, columns);
    for (int r = 0; r < rows; ++r)
        for (int col = 0; col < columns; ++col)
            table->cellAt(r, col).firstCursorPosition().insertText(QStringLiteral("%1.%2").arg(r).arg(col));
    return table;
}

// Draws the layout as text: "^" is a position covered by a cell that starts in a row above, "<"
// one covered from the left in the same row, and "_" an empty cell. The row is tested first, so a
// 2x2 merge reads "text <" over "^ ^".
QString grid(const QTextTable &table)
{
    QStringList lines;
    for (int r = 0; r < table.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r)
                row << QStringLiteral("^");
            else if (cell.column() != c)
                row << QStringLiteral("<");
            else {
                QTextCursor s = cell.firstCursorPosition();
                s.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                // Selected text marks paragraph ends with a separator character; the slash keeps a
                // cell of several paragraphs on its row's line.
                const QString text = s.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('/'));
                row << (text.isEmpty() ? QStringLiteral("_") : text);
            }
        }
        lines << row.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kp::test
