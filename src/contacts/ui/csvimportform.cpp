/*
 * Lets the user match a file's columns with contact fields by moving entries between three lists.
 * FormShow has to run before the dialog is of use: it stores the column names, frees a fixed-size
 * table of slots and fills the first two lists. Each entry carries an index into the data behind
 * its list, and the handlers work from that index, not from the row or the text. Pairing fills a
 * slot and takes the two entries out; unpairing empties the slot and puts them back. pairs() reads
 * the result out of the slots.
 */
#include "contacts/ui/csvimportform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {
namespace {

// Each list entry carries its table entry: a source position, a target position or a slot.
constexpr int EntryRole = Qt::UserRole;

QListWidget *makeList(QWidget *parent, const char *name)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A push button in a dialog is auto-default unless told otherwise and would take Enter while
    // focused. With this off, Enter goes to OK even though the dialog opens with the focus on
    // Auto.
    b->setAutoDefault(false);
    return b;
}

void addEntry(QListWidget *list, const QString &text, int index)
{
    // Constructing the item with the list appends it there and gives the list ownership.
    auto *item = new QListWidgetItem(text, list);
    item->setData(EntryRole, index);
}

} // namespace

TImportOutlookContactsForm::TImportOutlookContactsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportOutlookContactsForm"));
    setWindowTitle(QStringLiteral("Importing Contacts"));
    InputLabel = new QLabel(QStringLiteral("Import File"), this);
    InputLabel->setObjectName(QStringLiteral("InputLabel"));
    OutputLabel = new QLabel(QStringLiteral("Korvel Pad"), this);
    OutputLabel->setObjectName(QStringLiteral("OutputLabel"));
    PairLabel = new QLabel(QStringLiteral("Result"), this);
    PairLabel->setObjectName(QStringLiteral("PairLabel"));
    InputListBox = makeList(this, "InputListBox");
    OutputListBox = makeList(this, "OutputListBox");
    PairListBox = makeList(this, "PairListBox");
    InputLabel->setBuddy(InputListBox);
    OutputLabel->setBuddy(OutputListBox);
    PairLabel->setBuddy(PairListBox);
    AddButton = makeButton(this, "AddButton", QStringLiteral(">"));
    DeleteButton = makeButton(this, "DeleteButton", QStringLiteral("<"));
    AutoButton = makeButton(this, "AutoButton", QStringLiteral("Auto"));
    OKButton = makeButton(this, "OKButton", QStringLiteral("OK"));
    OKButton->setDefault(true);
    CancelButton = makeButton(this, "CancelButton", QStringLiteral("Cancel"));

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(AddButton);
    middle->addWidget(DeleteButton);
    middle->addSpacing(12);
    middle->addWidget(AutoButton);
    middle->addStretch();
    auto *grid = new QGridLayout;
    grid->addWidget(InputLabel, 0, 0);
    grid->addWidget(OutputLabel, 0, 1);
    grid->addWidget(PairLabel, 0, 3);
    grid->addWidget(InputListBox, 1, 0);
    grid->addWidget(OutputListBox, 1, 1);
    grid->addLayout(middle, 1, 2);
    grid->addWidget(PairListBox, 1, 3);
    // The button column keeps stretch 0, so extra width goes to the lists alone, shared 2:2:3.
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *all = new QVBoxLayout(this);
    all->addLayout(grid, 1);
    all->addLayout(buttons);

    // By creation order Tab would visit the pair list before the buttons; this chain puts it after
    // them, following the order of work.
    setTabOrder(InputListBox, OutputListBox);
    setTabOrder(OutputListBox, AddButton);
    setTabOrder(AddButton, DeleteButton);
    setTabOrder(DeleteButton, AutoButton);
    setTabOrder(AutoButton, PairListBox);
    setTabOrder(PairListBox, OKButton);
    setTabOrder(OKButton, CancelButton);

    connect(AddButton, &QPushButton::clicked, this, &TImportOutlookContactsForm::AddButtonClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TImportOutlookContactsForm::DeleteButtonClick);
    connect(AutoButton, &QPushButton::clicked, this, &TImportOutlookContactsForm::AutoButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on an entry pairs or unpairs, as the buttons do.
    connect(PairListBox, &QListWidget::itemDoubleClicked, this, &TImportOutlookContactsForm::DeleteButtonClick);
    resize(600, 400);
}

// Has to run after every change to the lists' contents, since both the focus policy and the
// current entry depend on what is left.
void TImportOutlookContactsForm::updateFocusPolicies()
{
    // An empty list is passed by: the focus in it would show nowhere.
    for (QListWidget *list : {InputListBox, OutputListBox, PairListBox}) {
        list->setFocusPolicy(list->count() > 0 ? Qt::StrongFocus : Qt::NoFocus);
        // NoUpdate makes the first entry current without selecting it, so the keyboard has a
        // starting point but ">" and "<" don't act on an entry the user never chose.
        if (list->count() > 0 && !list->currentItem())
            list->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    }
}

void TImportOutlookContactsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    AutoButton->setFocus();
}

void TImportOutlookContactsForm::FormShow(const contacts::csv::File &file)
{
    InputListBox->clear();
    OutputListBox->clear();
    PairListBox->clear();
    // Columns beyond MaxFields are dropped. There are as many slots as columns kept at most, so
    // while each column is in one pair at most, a free slot remains for it.
    m_sources = file.header.names.mid(0, contacts::csv::MaxFields);
    m_slots.assign(contacts::csv::MaxFields, {});
    for (int i = 0; i < m_sources.size(); ++i)
        addEntry(InputListBox, m_sources.at(i), i);
    const std::vector<contacts::csv::Target> &targets = contacts::csv::targets();
    for (size_t i = 0; i < targets.size(); ++i)
        addEntry(OutputListBox, targets[i].name, int(i));
    InputListBox->setCurrentRow(InputListBox->count() > 0 ? 0 : -1);
    OutputListBox->setCurrentRow(0);
    // The fields' names show whole, without a horizontal scroll bar.
    OutputListBox->setMinimumWidth(OutputListBox->sizeHintForColumn(0) + 2 * OutputListBox->frameWidth()
                                   + OutputListBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    updateFocusPolicies();
}

// Searches by the stored index because rows shift as entries are removed and appended. Null means
// the entry isn't in the list, for example because it is already paired.
QListWidgetItem *TImportOutlookContactsForm::entryFor(QListWidget *list, int index)
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(EntryRole).toInt() == index)
            return list->item(row);
    return nullptr;
}

void TImportOutlookContactsForm::addPair(int source, int target)
{
    // A default Pair equals a free slot, so this finds the lowest free one; with none free,
    // nothing is added.
    const auto slot = std::find(m_slots.begin(), m_slots.end(), contacts::csv::Pair{});
    if (slot == m_slots.end())
        return;
    *slot = {source, target};
    // The entry carries its slot because list order and slot order can part. With slots 0, 1 and 2
    // filled, undoing slot 1 and pairing again refills slot 1, but the new entry stands last in
    // the list, while pairs() returns it second.
    addEntry(PairListBox, contacts::csv::pairLabel(m_sources.at(source), target), int(slot - m_slots.begin()));
}

void TImportOutlookContactsForm::AddButtonClick()
{
    QListWidgetItem *source = InputListBox->currentItem();
    QListWidgetItem *target = OutputListBox->currentItem();
    // Being current isn't enough: updateFocusPolicies can make an entry current without selecting
    // it.
    if (!source || !target || !source->isSelected() || !target->isSelected())
        return;
    addPair(source->data(EntryRole).toInt(), target->data(EntryRole).toInt());
    // Deleting an item also removes it from its list. It comes after addPair, whose arguments are
    // read from these items.
    delete source;
    delete target;
    updateFocusPolicies();
}

void TImportOutlookContactsForm::DeleteButtonClick()
{
    QListWidgetItem *pair = PairListBox->currentItem();
    if (!pair || !pair->isSelected())
        return;
    const int slot = pair->data(EntryRole).toInt();
    const contacts::csv::Pair p = m_slots.at(size_t(slot));
    // The name is still at hand because m_sources keeps all columns, paired or not. The entry
    // returns at the end of the list, not at its former row.
    addEntry(InputListBox, m_sources.at(p.source), p.source);
    // A target that "Auto" paired twice is listed once.
    if (!entryFor(OutputListBox, p.target))
        addEntry(OutputListBox, contacts::csv::targets().at(size_t(p.target)).name, p.target);
    m_slots[size_t(slot)] = {};
    delete pair;
    updateFocusPolicies();
}

void TImportOutlookContactsForm::AutoButtonClick()
{
    // The pairs to add are worked out once, before the loop starts filling slots; the pairs
    // already made are passed along with all the columns.
    for (const contacts::csv::Pair &p : contacts::csv::autoPairs(m_sources, pairs())) {
        addPair(p.source, p.target);
        delete entryFor(InputListBox, p.source);
        // When two of the new pairs share a target, the first pass removes its entry and the
        // second finds null, which delete accepts.
        delete entryFor(OutputListBox, p.target);
    }
    updateFocusPolicies();
}

std::vector<contacts::csv::Pair> TImportOutlookContactsForm::pairs() const
{
    std::vector<contacts::csv::Pair> used;
    // Free slots have source -1 and are skipped, so gaps left by "<" don't reach the caller.
    for (const contacts::csv::Pair &p : m_slots)
        if (p.source >= 0)
            used.push_back(p);
    return used;
}

} // namespace kp
