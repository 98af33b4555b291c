#pragma once
// HTML pages from outside, made fit for Qt's import before it sees them: shapes whose cost in
// Qt grows faster than the page are rewritten to what Qt would show for them anyway.
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class QTextDocument;

namespace kp::htmlinput {

// One tag of a page: [start, end) spans it from '<' to past '>'; name is the element's name.
struct Tag {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringView name;
    bool closing = false;
    // The file ends inside the tag (end is then the page's end).
    bool cutOff = false;
};

// Calls onTag for every start and end tag in order, passing over comments and the content of
// raw-text elements (script, style, textarea, title) as Qt's parser does; onTag returns false
// to stop.
void scanTags(const QString &html, const std::function<bool(const Tag &)> &onTag);

// The value of an attribute of a start tag (entities left as written); null when absent.
// valueStart/valueLength, when given, locate the value in tag.
QString attribute(QStringView tag, QStringView name, qsizetype *valueStart = nullptr, qsizetype *valueLength = nullptr);

// A cell's rowspan asks Qt for that many grid rows whether the table has them or not (a span
// of 100 000 rows in a table of one). Spans are cut to the rows the table has from the cell on.
QString capRowSpans(const QString &html);

// Qt matches every rule whose selector is a class (".note") against every element, which
// grows with rules times elements. When a page's style sheets hold only rules for classes and
// for element names, the class rules' declarations are written into the style attribute of
// each element they match, in the order the cascade gives them, and the rules are removed.
// Where that would not give the same result, or would grow the page by more than its own
// size, the page is left as it is.
QString inlineClassRules(const QString &html);

// Qt's import places each picture by moving a cursor over its paragraph's characters, so a
// paragraph of many pictures costs by the square of their number. A page with many pictures
// gets a marker character in place of each <img> tag (tags returns them in order) for Qt to
// import as text; placePictures then puts the pictures in with the formats Qt gives those
// very tags. A page with few pictures, floating ones or a marker of its own is left as it is
// (tags empty).
QString takePictures(const QString &html, std::vector<QString> &tags);
// False (the document then in an unspecified state) when the markers do not line up with the
// tags; the caller then imports the page as it was.
bool placePictures(QTextDocument &doc, const std::vector<QString> &tags);

// Qt's import holds a node of several hundred bytes for every element and text of a page, so a
// page of many short paragraphs costs many times its size while Qt reads it. Runs of plain
// paragraphs alike (the same start tag, text without markup, entities or extra white space,
// the same white space between them) are cut to their first two and their last for Qt; the
// texts of the others are kept as places in the page and put in after the second with its
// formats.
struct LikeParagraphs {
    // The texts taken, as offsets and lengths in the page passed to takeLikeParagraphs (which
    // must outlive putLikeParagraphs); each run's texts go between its second and its last.
    struct Run {
        QString first, second; // the two texts Qt reads, to check what it made of them
        std::vector<std::pair<qsizetype, qsizetype>> taken;
    };
    std::vector<Run> runs;
};
// Returns the page without the taken paragraphs (the page itself when there are none; the
// marker character that tags each run's first two is then in no page).
QString takeLikeParagraphs(const QString &html, LikeParagraphs &out);
// False (the document then in an unspecified state) when Qt's import did not make of the two
// kept paragraphs of each run two blocks of their texts one after the other; the caller then
// imports the page as it was.
bool putLikeParagraphs(QTextDocument &doc, const QString &html, const LikeParagraphs &taken);

} // namespace kp::htmlinput
