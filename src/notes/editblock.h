#pragma once
// Groups the changes made to a document, through any cursor, into one undo step for its lifetime.
#include <QTextCursor>

namespace kp {

class EditBlock {
public:
    explicit EditBlock(const QTextCursor &cursor) : m_cursor(cursor) { m_cursor.beginEditBlock(); }
    ~EditBlock() { m_cursor.endEditBlock(); }
    EditBlock(const EditBlock &) = delete;
    EditBlock &operator=(const EditBlock &) = delete;

private:
    QTextCursor m_cursor;
};

} // namespace kp
