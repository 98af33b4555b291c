#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kp {

// "Enter password": one masked box, "OK" (Enter) and "Cancel" (Esc). Both buttons only close
// it; the caller checks what was typed, so cancelling with text typed checks that text too.
class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget *parent = nullptr);

    // Shows the prompt for the item of that title modally and returns what was typed,
    // whichever button closed it.
    QString ask(const QString &item = {});

    // Names the item, empties the box, makes the window wide enough for its caption and
    // centres it; ask() runs it before showing.
    void FormShow(const QString &item = {});

private:
    QLabel *m_itemLabel;
    QLineEdit *m_passwordEdit;
};

} // namespace kp
