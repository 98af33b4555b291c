#pragma once
// Our RTF reader and writer over QTextDocument. The reader takes what word processors, WordPad,
// note programs and our imports write; the writer's output reads back through this reader and
// through LibreOffice with the same text and formatting.
#include <QByteArray>

class QTextDocument;

namespace kp::rtf {

// Replaces the document's content with the RTF's. Never throws, crashes or hangs on bad input:
// malformed or truncated RTF leaves in the document whatever could be read. Time is linear in the
// input's size and nesting costs no stack. Once the program is asked to end (core/stoprequest.h)
// the reading stops within a few thousand tokens, leaving part of the document.
void read(const QByteArray &rtf, QTextDocument &doc);

// The whole document as RTF (7-bit ASCII; text beyond it as \uN).
QByteArray write(const QTextDocument &doc);

// A hyperlink target as notes keep it: line breaks removed, each space written "%20".
QString encodeLinkTarget(const QString &target);

} // namespace kp::rtf
