#pragma once
#include <QDialog>

class QLabel;

namespace kp {

class InterfaceTexts;
struct VersionTexts;

// "About": the product's picture, its version line and legal notice, and "OK".
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
    // Fills the texts from the version block and the current interface texts.
    void setTexts(const VersionTexts &version, const InterfaceTexts &texts);
    QString versionLine() const;

private:
    QLabel *m_productLabel;
    QLabel *m_versionLabel;
    QLabel *m_copyrightLabel;
};

} // namespace kp
