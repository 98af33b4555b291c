#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace kp {

// "Enter password": one masked box, "OK" (Enter) and "Cancel" (Esc). Both buttons only close
// it; the caller checks what was typed, so cancelling with text typed checks that text too.
class TPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordForm(QWidget *parent = nullptr);

    // Shows the prompt modally and returns what was typed, whichever button closed it.
    QString ask();

    // Empties the box and centres the window; ask() runs it before showing.
    void FormShow();

private:
    QLineEdit *m_passwordEdit;
};

} // namespace kp
