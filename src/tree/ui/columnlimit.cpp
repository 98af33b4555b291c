#include "tree/ui/columnlimit.h"

#include "storage/table.h"

#include <QLineEdit>

namespace kp {

void limitToColumn(QLineEdit *box, const engine::Table &table, const QString &column)
{
    if (!box)
        return;
    if (const int width = table.textWidth(column); width > 0)
        box->setMaxLength(width);
}

ColumnLimitDelegate::ColumnLimitDelegate(QObject *parent, std::function<int()> width)
    : QStyledItemDelegate(parent), m_width(std::move(width))
{
}

QWidget *ColumnLimitDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *box = qobject_cast<QLineEdit *>(editor); box && m_width)
        if (const int width = m_width(); width > 0)
            box->setMaxLength(width);
    return editor;
}

} // namespace kp
