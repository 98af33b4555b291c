#pragma once
// Helpers for the note-body tests: fixture bytes, a document with everything the editor can
// hold, and a line-by-line description of a document's content and formatting, so two
// documents compare with a readable difference.
#include <QByteArray>
#include <QImage>
#include <QString>

class QTextDocument;
class QTextTable;

namespace kp::test {

QByteArray rtfFixture(const QString &name);

// Encoded picture bytes for test documents.
QByteArray pngBytes(const QImage &image);
QByteArray jpegBytes(const QImage &image);
QImage testImage(int width, int height);

// Text, fonts, sizes, styles, colours, alignment, indents, spacing, lists, a table with a merged
// and a coloured cell, a link, a PNG and a JPEG picture, and a page background.
void buildRichDocument(QTextDocument &doc);

// One line per block, table and cell; formatting resolved against the document's defaults
// and runs of equal formatting joined, so equal-looking documents describe alike.
QString describe(const QTextDocument &doc);

// The blocks' texts, one per line (tables' cells in order).
QString plainText(const QTextDocument &doc);

// A table of `rows` x `columns` cells holding "r.c", at the end of the document.
QTextTable *makeTable(QTextDocument &doc, int rows, int columns);

// One line per row; each grid position shows the text of the cell covering it ("_" when
// empty, paragraphs joined by "/"), and "^" or "<" where a cell from above or the left covers it.
QString grid(const QTextTable &table);

} // namespace kp::test
