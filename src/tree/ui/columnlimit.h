#pragma once
// Edit boxes bound to a text column stop at the column's width, as the file declares it, so
// a value the database would refuse cannot be typed or pasted in the first place.
#include <QStyledItemDelegate>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace kp {

namespace engine { class Table; }

// Binds a one-line or multi-line box to a column: it knows its column from then on, and
// limitToColumn() takes the width from whichever file is open when it is called.
void bindToColumn(QWidget *box, const QString &column);
QString boundColumn(const QWidget *box);
// Limits a bound box to its column's width in the table's file.
void limitToColumn(QWidget *box, const engine::Table &table);

// Sets the box's length limit to the column's width; a column without one (not text, or no
// file open) leaves the box as it is. The limit counts UTF-16 units, so it is never wider
// than the column, which counts characters.
void limitToColumn(QLineEdit *box, const engine::Table &table, const QString &column);
// The same for a multi-line box: typing and pasting stop at the width (a line break counts
// one), and so does text the program puts in.
void limitToColumn(QPlainTextEdit *box, const engine::Table &table, const QString &column);
// The limit a box has now; 0 for none.
int columnLimit(const QWidget *box);
// Lifts the limit of a box (to show a stored value longer than its column).
void removeColumnLimit(QWidget *box);

// The in-place editor of a view, limited to the width the function gives when it opens.
class ColumnLimitDelegate : public QStyledItemDelegate {
public:
    ColumnLimitDelegate(QObject *parent, std::function<int()> width);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

private:
    std::function<int()> m_width;
};

} // namespace kp
