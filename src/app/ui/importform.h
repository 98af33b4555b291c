#pragma once
// The progress window of the note imports: a label saying which import runs, a bar of how far
// through the file it is, and a Cancel button that stays disabled (a run is not cancelled).
// Shown without being modal; the import only repaints it.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kp {

class TImportForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportForm(QWidget *parent = nullptr);

    // Shows the window centred on the screen with this label and the bar at 0.
    void start(const QString &label);
    // The bar at percent (0 to 100), repainted at once when it moved.
    void setPercent(int percent);

    QLabel *ImportLabel = nullptr;
    QProgressBar *ImportProgressBar = nullptr;
    QPushButton *CancelButton = nullptr;
};

} // namespace kp
