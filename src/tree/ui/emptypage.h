#pragma once
// A docked page of the right side with nothing of its own yet; kinds without their own page
// window use it, so selecting such an item still shows a page and positions its row.
#include "tree/workspace.h"

#include <QWidget>

namespace kp {

class EmptyPage : public QWidget, public PageView {
    Q_OBJECT
public:
    EmptyPage(const QString &objectName, QWidget *parent);
    void showPage() override { show(); }
    void hidePage() override { hide(); }
    QWidget *widget() override { return this; }
};

} // namespace kp
