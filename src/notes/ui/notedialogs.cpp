/*
 * Builds a modal form row by row and reads the answers back by name. A caller constructs the
 * dialog, calls the add methods in the order the rows should appear, calls run() and then asks for
 * each value under the name it gave. The dialog keeps no list of its fields: the widget's
 * objectName links adding, reading and setting, and a lookup matches the name and the kind of
 * widget together. The widgets belong to the dialog, so answers are read before it is destroyed.
 */
#include "notes/ui/notedialogs.h"

#include "core/prompts.h"
#include "core/ui/firstfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kp {

// The object name is more than a label: run() hands it to the prompts as the dialog's identity.
// The form is empty here and lies above the buttons, so rows added later still come before OK and
// Cancel.
NoteDialog::NoteDialog(const QString &objectName, const QString &title, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// `row` is what the form lays out when the field is a part of a larger widget, as in addPicker().
// A null label, unlike an empty one, makes the widget span both columns.
void NoteDialog::addField(const QString &label, QWidget *field, QWidget *row)
{
    if (!m_firstField)
        m_firstField = field;
    if (label.isNull())
        m_form->addRow(row ? row : field);
    else
        m_form->addRow(label, row ? row : field);
}

// A spontaneous show comes from the window system, for instance when a minimized window is
// restored; the focus then stays where the user left it.
void NoteDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The buttons were made first, so they would come first in the focus order.
    if (!event->spontaneous())
        focusFirstField(m_firstField);
}

void NoteDialog::addInt(const QString &name, const QString &label, int min, int max, int value)
{
    auto *box = new QSpinBox(this);
    box->setObjectName(name);
    // The range comes before the value because the box clamps: its default maximum is 99, so 150
    // set first would become 99.
    box->setRange(min, max);
    box->setValue(value);
    addField(label, box);
}

void NoteDialog::addReal(const QString &name, const QString &label, double min, double max, double value)
{
    auto *box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    box->setRange(min, max);
    // The box keeps Qt's default of two decimals, so 1.234 is read back as 1.23.
    box->setValue(value);
    addField(label, box);
}

void NoteDialog::addText(const QString &name, const QString &label, const QString &value)
{
    auto *edit = new QLineEdit(value, this);
    edit->setObjectName(name);
    addField(label, edit);
}

void NoteDialog::addPicker(const QString &name, const QString &label, const QString &value,
                           std::function<QString(const QString &)> pick)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(value, row);
    edit->setObjectName(name);
    auto *button = new QPushButton(QStringLiteral("..."), row);
    button->setObjectName(name + QStringLiteral("Button"));
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    // The edit and the button share one row widget, so the captured pointer is good whenever a
    // click arrives. Whatever `pick` refers to must last as long as the dialog can be clicked.
    connect(button, &QPushButton::clicked, this, [edit, pick = std::move(pick)] {
        const QString chosen = pick(edit->text());
        if (!chosen.isEmpty())
            edit->setText(chosen);
    });
    addField(label, edit, row);
}

void NoteDialog::addChoice(const QString &name, const QString &label, const QStringList &items, int current)
{
    auto *box = new QComboBox(this);
    box->setObjectName(name);
    box->addItems(items);
    box->setCurrentIndex(current);
    addField(label, box);
}

void NoteDialog::addCheck(const QString &name, const QString &label, bool value)
{
    auto *box = new QCheckBox(label, this);
    box->setObjectName(name);
    box->setChecked(value);
    addField(QString(), box);
}

void NoteDialog::addSymbols(const QString &name)
{
    auto *list = new QListWidget(this);
    list->setObjectName(name);
    list->setViewMode(QListView::IconMode);
    list->setGridSize(QSize(28, 28));
    list->setMinimumSize(460, 300);
    // Starting at 0x21 leaves out the plain space, and isPrint() drops the control characters from
    // 0x7F to 0x9F.
    for (char16_t c = 0x21; c < 0x2C0; ++c)
        if (QChar(c).isPrint())
            list->addItem(QString(QChar(c)));
    for (char16_t c : {u'\u2013', u'\u2014', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2026',
                       u'\u20AC', u'\u2122', u'\u2190', u'\u2192', u'\u2264', u'\u2265', u'\u221E'})
        list->addItem(QString(QChar(c)));
    // With a current row from the start, OK without a click yields the first symbol, '!'.
    list->setCurrentRow(0);
    connect(list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    addField(QString(), list);
}

// An unknown name, or the name of another kind of field, gives 0, so a misspelt name goes
// unnoticed.
int NoteDialog::intValue(const QString &name) const
{
    auto *box = findChild<QSpinBox *>(name);
    return box ? box->value() : 0;
}

double NoteDialog::realValue(const QString &name) const
{
    auto *box = findChild<QDoubleSpinBox *>(name);
    return box ? box->value() : 0;
}

QString NoteDialog::textValue(const QString &name) const
{
    if (auto *edit = findChild<QLineEdit *>(name))
        return edit->text();
    if (auto *list = findChild<QListWidget *>(name))
        return list->currentItem() ? list->currentItem()->text() : QString();
    return {};
}

int NoteDialog::choiceValue(const QString &name) const
{
    auto *box = findChild<QComboBox *>(name);
    return box ? box->currentIndex() : -1;
}

bool NoteDialog::checkValue(const QString &name) const
{
    auto *box = findChild<QCheckBox *>(name);
    return box && box->isChecked();
}

// The value's meaning depends on the field found: a number for spin boxes, an index for a choice,
// the character itself for a symbol list. An unknown name changes nothing.
void NoteDialog::setValue(const QString &name, const QVariant &value)
{
    if (auto *spin = findChild<QSpinBox *>(name))
        spin->setValue(value.toInt());
    else if (auto *real = findChild<QDoubleSpinBox *>(name))
        real->setValue(value.toDouble());
    else if (auto *line = findChild<QLineEdit *>(name))
        line->setText(value.toString());
    else if (auto *combo = findChild<QComboBox *>(name))
        combo->setCurrentIndex(value.toInt());
    else if (auto *check = findChild<QCheckBox *>(name))
        check->setChecked(value.toBool());
    else if (auto *list = findChild<QListWidget *>(name)) {
        const auto found = list->findItems(value.toString(), Qt::MatchExactly);
        if (!found.isEmpty())
            list->setCurrentItem(found.first());
    }
}

bool NoteDialog::run()
{
    // exec() is passed as a callback, so the current prompts decide whether a window opens at all.
    return Prompts::current().runDialog(objectName(), [this] { return exec() == QDialog::Accepted; });
}

} // namespace kp
