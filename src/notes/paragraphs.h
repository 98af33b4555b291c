#pragma once
// The note editor's list and indent commands, on a document without any widget. Each works on
// the paragraphs the cursor's selection touches (the caret's paragraph without one) and is one
// undo step.
#include <QTextListFormat>

class QTextCursor;

namespace kp::paragraphs {

inline constexpr int IndentStep = 24; // pixels per Increase or Decrease Indent
inline constexpr int MaxIndent = 200; // Increase Indent stops here (pixels)

// Bullets and Numbering: paragraphs that are all items of this style leave their lists;
// otherwise they all become items of it (applyList).
void toggleList(const QTextCursor &cursor, QTextListFormat::Style style);

// The paragraphs become items of `style`. When they are all list items already, the lists they
// belong to change style as a whole; when some are plain, they all join one list: the first
// list of this style among them, or a new one.
void applyList(const QTextCursor &cursor, QTextListFormat::Style style);

// The paragraphs leave their lists, with no indent left over.
void removeList(const QTextCursor &cursor);

// Moves each paragraph's left indent by `delta` pixels: increasing stops at MaxIndent,
// decreasing at 0. False when no paragraph moved.
bool changeIndent(const QTextCursor &cursor, int delta);

} // namespace kp::paragraphs
