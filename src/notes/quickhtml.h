#pragma once
// A quicker way to load the HTML that QTextDocument::toHtml writes. Qt's HTML import spends
// most of its time on every <span> (style sheet matching, CSS parsing), and a long formatted
// note has tens of thousands of them. So before handing the HTML to Qt we take the inline
// content out of plain paragraphs (text, <span style>, <br />), leaving one marker character
// in each, let Qt build the structure (paragraph formats, lists, tables, pictures' paragraphs),
// and then put the runs back with the character formats Qt would have given them.
// Anything outside that small vocabulary stays in the HTML for Qt, so the result is the
// document Qt's import alone would build.
#include <QString>
#include <QTextCharFormat>

#include <vector>

class QTextDocument;

namespace kp::quickhtml {

struct Run {
    QString text;
    // Index into Prepared::styles; -1: plain text after a tag; -2: text before any tag.
    int style = -1;
};

struct Prepared {
    QString html; // the HTML with each taken paragraph's content replaced by one marker
    std::vector<std::vector<Run>> paragraphs; // the taken contents, in document order
    // Per paragraph: 1 when the whole paragraph was taken out of the HTML. It repeats the one
    // before it: of a run of paragraphs with the same start tag, separated alike, Qt reads the
    // first two and the last, and those between become blocks of the second's formats, so Qt
    // never holds a node per paragraph of a long text.
    std::vector<unsigned char> repeated;
    std::vector<QTextCharFormat> styles; // what each distinct span style sets
};

// Takes out what it can. False when the HTML is not of the kind this applies to (no
// pre-wrap style sheet, a marker character already present, ...); then use Qt's import alone.
bool prepare(const QString &html, Prepared &out);

// Loads prepared.html into the document and puts the taken runs back. False (and the document
// in an unspecified state) when the markers do not line up with the taken paragraphs; the
// caller then loads the original HTML with Qt's import.
bool load(const Prepared &prepared, QTextDocument &doc);

} // namespace kp::quickhtml
