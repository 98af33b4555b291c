#pragma once
// "Tip of the Day": one tip at a time from Tips.txt; each showing advances the counter in the
// settings. While it is open the alarm monitor keeps quiet (isOpen()).
#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTextBrowser;

namespace kp {

class ProgramServices;

class TTipForm : public QDialog {
    Q_OBJECT
public:
    TTipForm(ProgramServices &program, QWidget *parent);

    bool isOpen() const { return m_open; }

    // Opening: the flag, the picture's place, the check box, then the next tip.
    void FormShow();
    // Also the "Next Tip" button.
    void showNextTip();
    // Writes "Show Tips on Start-up" when it changed, then closes.
    void OKButtonClick();

    // The tip shown now (the fragment inside the page).
    QString shownTip() const { return m_tip; }

    QFrame *Panel;
    QTextBrowser *WebBrowser;
    QLabel *TipImage;
    QCheckBox *ShowTipsOnStartupCheckBox;
    QPushButton *NextTipButton, *OKButton;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePicture();

    ProgramServices &m_main;
    bool m_open = false;
    QString m_tip;
};

} // namespace kp
