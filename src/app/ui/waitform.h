#pragma once
// "Please wait...": shown over the main window while a long operation on the database file
// (compaction, backup, restore) keeps the interface thread busy, and closed by that operation.
#include <QWidget>

class QLabel;

namespace kp {

class TWaitForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget *parent = nullptr);
    // Shows the window centred on the screen and paints it, and the window under it, at once:
    // the operation that follows gives the event loop no chance to.
    void showNow(QWidget *under);

    QLabel *WaitLabel = nullptr;
};

} // namespace kp
