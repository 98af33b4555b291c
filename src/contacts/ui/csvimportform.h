#pragma once
// TImportOutlookContactsForm, "Importing Contacts": pairs the columns of a separated-value file
// with contact fields. Three lists side by side: the file's columns not yet paired, the fields
// not yet paired, and the pairs; ">" pairs the two selected entries, "<" undoes the selected
// pair, "Auto" pairs equal names. The import itself (contacts/csvimport.h) runs once the
// dialog is accepted.
#include "contacts/csvimport.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace kp {

class TImportOutlookContactsForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportOutlookContactsForm(QWidget *parent = nullptr);

    // Fills the lists afresh for the file's header: every column and every field unpaired.
    void FormShow(const contacts::csv::File &file);
    void AddButtonClick();
    void DeleteButtonClick();
    void AutoButtonClick();

    // The pairs made, in slot order.
    std::vector<contacts::csv::Pair> pairs() const;

    QLabel *InputLabel = nullptr;
    QLabel *OutputLabel = nullptr;
    QLabel *PairLabel = nullptr;
    QListWidget *InputListBox = nullptr;
    QListWidget *OutputListBox = nullptr;
    QListWidget *PairListBox = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *AutoButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addPair(int source, int target);
    void updateFocusPolicies();
    static QListWidgetItem *entryFor(QListWidget *list, int index);

    QStringList m_sources;
    // Every slot of the pair table; a free one is {-1, -1}. A new pair takes the first free.
    std::vector<contacts::csv::Pair> m_slots;
};

} // namespace kp
