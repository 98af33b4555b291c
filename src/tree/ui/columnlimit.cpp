/*
 * Keeps the text of edit boxes within the width of a table column. The bound column's name is a
 * dynamic property of the widget; a one-line box holds its limit in maxLength, a multi-line box in
 * a second property. QPlainTextEdit has no length limit of its own, so a helper object owned by
 * the box listens to its document and cuts the excess. A box is bound first and limited later,
 * with the table that gives the width.
 */
#include "tree/ui/columnlimit.h"

#include "storage/table.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace kp {

namespace {

const char *const ColumnProperty = "kpColumn";
const char *const LimitProperty = "kpColumnLimit";

// Cuts what the user just typed or pasted into a multi-line box back to the box's limit.
class MultiLineLimit : public QObject {
public:
    explicit MultiLineLimit(QPlainTextEdit *box) : QObject(box), m_box(box)
    {
        connect(box->document(), &QTextDocument::contentsChange, this, &MultiLineLimit::changed);
    }

private:
    void changed(int position, int /*removed*/, int added)
    {
        // Read at each change, so a new width or a lifted limit takes effect without connecting
        // again.
        const int limit = columnLimit(m_box);
        // The document counts one more character than the text holds (its last paragraph's end).
        const int excess = m_box->document()->characterCount() - 1 - limit;
        // The cut below changes the document and so leads back here; m_cutting ends that inner
        // call. Pure deletions pass, so a text over the limit can still be shortened.
        if (limit <= 0 || excess <= 0 || added <= 0 || m_cutting)
            return;
        m_cutting = true;
        QTextCursor c(m_box->document());
        // Replacing the whole text counts the last paragraph's end among the added characters.
        const int end = qMin(position + added, m_box->document()->characterCount() - 1);
        // Cuts the tail of the inserted part, never older text. With limit 10, pasting 5
        // characters at position 3 into 8 gives 13: excess is 3, end is 8, and 5 to 8 is removed,
        // leaving two pasted characters.
        c.setPosition(qMax(position, end - excess));
        c.setPosition(end, QTextCursor::KeepAnchor);
        // Joins the cut to the edit that caused it, so that one undo takes back both.
        c.joinPreviousEditBlock();
        c.removeSelectedText();
        c.endEditBlock();
        m_cutting = false;
    }

    QPlainTextEdit *m_box;
    bool m_cutting = false;
};

} // namespace

void bindToColumn(QWidget *box, const QString &column)
{
    if (box)
        box->setProperty(ColumnProperty, column);
}

QString boundColumn(const QWidget *box)
{
    return box ? box->property(ColumnProperty).toString() : QString();
}

void limitToColumn(QWidget *box, const engine::Table &table)
{
    const QString column = boundColumn(box);
    if (column.isEmpty())
        return;
    if (auto *line = qobject_cast<QLineEdit *>(box))
        limitToColumn(line, table, column);
    else if (auto *lines = qobject_cast<QPlainTextEdit *>(box))
        limitToColumn(lines, table, column);
}

void limitToColumn(QLineEdit *box, const engine::Table &table, const QString &column)
{
    if (!box)
        return;
    if (const int width = table.textWidth(column); width > 0)
        box->setMaxLength(width);
}

void limitToColumn(QPlainTextEdit *box, const engine::Table &table, const QString &column)
{
    if (!box)
        return;
    const int width = table.textWidth(column);
    if (width <= 0)
        return;
    // The property stays valid at 0 after a limit is lifted, so a box never gets a second helper.
    if (!box->property(LimitProperty).isValid())
        new MultiLineLimit(box);
    box->setProperty(LimitProperty, width);
}

int columnLimit(const QWidget *box)
{
    // A maxLength at QLineEdit's default of 32767 counts as no limit.
    if (const auto *line = qobject_cast<const QLineEdit *>(box))
        return line->maxLength() < 32767 ? line->maxLength() : 0;
    return box ? box->property(LimitProperty).toInt() : 0;
}

void removeColumnLimit(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->setMaxLength(32767); // QLineEdit's own default
    else if (box && box->property(LimitProperty).isValid())
        box->setProperty(LimitProperty, 0);
}

ColumnLimitDelegate::ColumnLimitDelegate(QObject *parent, std::function<int()> width)
    : QStyledItemDelegate(parent), m_width(std::move(width))
{
}

QWidget *ColumnLimitDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Without a width function, or with a width of 0, the editor opens unlimited.
    if (auto *box = qobject_cast<QLineEdit *>(editor); box && m_width)
        if (const int width = m_width(); width > 0)
            box->setMaxLength(width);
    return editor;
}

} // namespace kp
