#pragma once
// Qt breaks a line at a word boundary when it can and anywhere only when it must, and it looks
// for the boundary up to the end of the paragraph each time: a paragraph with no boundary for
// a long stretch (one unbroken line of a megabyte) takes time by the square of its length to
// show. Such a document is wrapped anywhere instead, where it breaks there in the end anyway,
// which is linear; every other document keeps breaking at word boundaries.
#include <QTextOption>

class QTextDocument;

namespace kp::linewrap {

// The longest stretch without a place to break that still wraps at word boundaries.
inline constexpr qsizetype LongestUnbrokenRun = 4000;

// The longest stretch of the document's text without a space or another place to break.
qsizetype longestUnbrokenRun(const QTextDocument &doc);

// The wrap mode to show the document with.
QTextOption::WrapMode wrapModeFor(const QTextDocument &doc);

// Whether a change (added characters from position from on, as QTextDocument::contentsChange
// reports it) left a stretch longer than LongestUnbrokenRun through the changed text. Looks at
// the added text and at most that many characters on either side of it, so an editor can ask
// on every change (typed, pasted, dropped, inserted, replaced) at a cost linear in the change.
bool changeMakesLongRun(const QTextDocument &doc, int from, int added);

} // namespace kp::linewrap
