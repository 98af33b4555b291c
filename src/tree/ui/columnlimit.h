#pragma once
// Edit boxes bound to a text column stop at the column's width, as the file declares it, so
// a value the database would refuse cannot be typed or pasted in the first place.
#include <QStyledItemDelegate>

#include <functional>

class QLineEdit;

namespace kp {

namespace engine { class Table; }

// Sets the box's length limit to the column's width; a column without one (not text, or no
// file open) leaves the box as it is. The limit counts UTF-16 units, so it is never wider
// than the column, which counts characters.
void limitToColumn(QLineEdit *box, const engine::Table &table, const QString &column);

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
