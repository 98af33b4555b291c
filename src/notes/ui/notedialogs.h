#pragma once
// The small dialogs of the note page's commands (table size, link, symbol, paragraph, find,
// ...): one form of named fields, so tests fill them by objectName before they "close".
#include <QDialog>
#include <QVariant>

#include <functional>

class QFormLayout;

namespace kp {

class NoteDialog : public QDialog {
    Q_OBJECT
public:
    NoteDialog(const QString &objectName, const QString &title, QWidget *parent);
    void addInt(const QString &name, const QString &label, int min, int max, int value);
    void addReal(const QString &name, const QString &label, double min, double max, double value);
    void addText(const QString &name, const QString &label, const QString &value);
    // A text field with a "..." button beside it; the button asks pick() for a new value (an
    // empty answer leaves the field as it is).
    void addPicker(const QString &name, const QString &label, const QString &value,
                   std::function<QString(const QString &)> pick);
    void addChoice(const QString &name, const QString &label, const QStringList &items, int current);
    void addCheck(const QString &name, const QString &label, bool value);
    // A grid of characters to pick from; picking one accepts the dialog.
    void addSymbols(const QString &name);

    int intValue(const QString &name) const;
    double realValue(const QString &name) const;
    QString textValue(const QString &name) const;
    int choiceValue(const QString &name) const;
    bool checkValue(const QString &name) const;
    // Sets a field as a user would (tests use it inside the scripted dialog).
    void setValue(const QString &name, const QVariant &value);

    // Runs the dialog through the prompts seam; true when accepted.
    bool run();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addField(const QString &label, QWidget *field, QWidget *row = nullptr);

    QFormLayout *m_form;
    QWidget *m_firstField = nullptr; // has the focus when the dialog opens
};

} // namespace kp
