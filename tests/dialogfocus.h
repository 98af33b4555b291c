#pragma once
// Dialogs opened for real, to look at them while they are open: which control has the keyboard
// focus, what shows. Modal dialogs run their own event loop; a timer looks once the dialog is
// the active window, then closes it (a dialog is rejected), so no test waits on a user.
#include "core/scriptedprompts.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace kp::test {

// Prompts that run every dialog the program built, where the scripted ones answer unshown.
class ShowingPrompts : public ScriptedPrompts {
public:
    bool runDialog(const QString &objectName, const std::function<bool()> &show) override
    {
        dialogs.append(objectName);
        return show();
    }
};

// A control by the name its window gives it: Qt's own inner parts (a spin box's line edit)
// stand for the control they belong to.
inline QString controlName(const QWidget *w)
{
    while (w && (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))))
        w = w->parentWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// Runs open(), which opens a window (modal or not). Once a window other than `behind` is the
// active one, runs look() on it and closes it. Returns that window's objectName, or
// "<none opened>".
inline QString whileOpen(const std::function<void()> &open, const QWidget *behind,
                         const std::function<void(QWidget *)> &look)
{
    QString seen = QStringLiteral("<none opened>");
    int polls = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            w = QApplication::activeWindow();
        const bool opened = w && w != behind && w->isActiveWindow();
        if (!opened && ++polls < 600)
            return;
        poll.stop();
        if (opened) {
            seen = w->objectName();
            look(w);
        } else {
            w = QApplication::activeModalWidget(); // never active: still closed, so nothing hangs
        }
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else if (w && w != behind)
            w->close();
    });
    poll.start();
    open();
    const bool done = QTest::qWaitFor([&] { return !poll.isActive(); }, 5000);
    EXPECT_TRUE(done) << "the window was looked at and closed";
    return seen;
}

// "<window>/<focused control>" the moment the window opened by open() is active.
inline QString focusWhenOpened(const std::function<void()> &open, const QWidget *behind)
{
    QString focused;
    const QString window = whileOpen(open, behind, [&](QWidget *) { focused = controlName(QApplication::focusWidget()); });
    return window + QLatin1Char('/') + focused;
}

// A row of the table of dialogs: how it opens, and the control that has the focus then (its
// first field). A new dialog joins the check with a row.
struct FirstField {
    const char *dialog; // the window's objectName
    const char *field;  // the focused control's objectName
    std::function<void()> open;
};

inline void expectFirstFieldsFocused(const std::vector<FirstField> &dialogs, const QWidget *behind)
{
    for (const FirstField &d : dialogs)
        EXPECT_EQ(focusWhenOpened(d.open, behind), QString::fromLatin1(d.dialog) + QLatin1Char('/') + QLatin1String(d.field))
            << d.dialog;
}

// The controls the keyboard focus visits from the one it has, pressing Tab (or Shift+Tab) until
// it is back there, that one first; a control that keeps the focus for a press (a date's
// sections) stands there again. Gives up after `most` presses.
inline QStringList tabStops(bool backwards, int most = 30)
{
    QWidget *start = QApplication::focusWidget();
    QStringList stops{controlName(start)};
    for (int i = 0; start && i < most; ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (QApplication::focusWidget() == start)
            return stops;
        stops << controlName(QApplication::focusWidget());
    }
    stops << QStringLiteral("<never back>");
    return stops;
}

// A row of the table of Tab orders: how the window opens, and the controls Tab visits from the
// one focused then (that one first). Shift+Tab must visit them in reverse.
struct TabOrder {
    const char *dialog;
    QStringList stops;
    std::function<void()> open;
};

inline void expectTabOrders(const std::vector<TabOrder> &windows, const QWidget *behind)
{
    for (const TabOrder &w : windows) {
        QStringList forward, backward;
        const QString seen = whileOpen(w.open, behind, [&](QWidget *) {
            forward = tabStops(false);
            backward = tabStops(true);
        });
        EXPECT_EQ(seen, QLatin1String(w.dialog));
        QStringList reversed = w.stops;
        std::reverse(reversed.begin() + 1, reversed.end());
        EXPECT_EQ(forward, w.stops) << w.dialog << ", Tab";
        EXPECT_EQ(backward, reversed) << w.dialog << ", Shift+Tab";
    }
}

// Walks Tab from the control focused now, within `within`, and gives the controls that look
// the same with the keyboard focus as without it: the user could not see where the focus is.
// A control that keeps the focus for a press (a date's sections) is looked at once, and Tab
// goes on through it to the controls after it.
inline QStringList stopsWithoutVisibleFocus(QWidget *within, int most = 80)
{
    within->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    QStringList seen, hidden;
    const QWidget *previous = nullptr;
    for (int i = 0; i < most; ++i) {
        QWidget *w = QApplication::focusWidget();
        if (!w || !(w == within || within->isAncestorOf(w)))
            break;
        if (w != previous) {
            if (seen.contains(controlName(w)))
                break; // round to the start
            seen << controlName(w);
            const QImage focused = w->grab().toImage();
            w->clearFocus();
            const QImage unfocused = w->grab().toImage();
            if (focused == unfocused)
                hidden << controlName(w);
            w->setFocus(Qt::TabFocusReason);
        }
        previous = w;
        QTest::keyClick(w, Qt::Key_Tab);
    }
    if (seen.isEmpty())
        hidden << QStringLiteral("<Tab visited no control>");
    return hidden;
}

} // namespace kp::test
