#pragma once
// Stores the pending edits of whichever page is current after a short pause in typing, so a
// crash or a power cut loses at most the last few seconds. Leaving the page still stores as
// before; this only adds the pause. It knows no page by name: the current page is pending while
// it says it holds edits not committed yet, or while its table's row is being edited, and any
// input in the program counts as typing.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace kp {

class DatabaseSession;
class InterfaceTexts;
class PageSwitcher;
class TDM;

class PageAutosave : public QObject {
    Q_OBJECT
public:
    PageAutosave(TDM &dm, PageSwitcher &switcher, const InterfaceTexts &texts);

    void setSession(const DatabaseSession *session) { m_session = session; }
    // The pause after the last input before pending edits are stored; 0 stores only when the
    // page is left. A run of typing without any pause is stored after ten pauses at the most.
    void setPause(int milliseconds);
    int pause() const { return m_pause; }
    // Key presses, input methods, released mouse buttons and drops sent to any object of
    // `application` restart the pause.
    void watchInput(QObject *application);
    // Something may have changed the page: the pause starts again.
    void typed();

    // True when the current page holds edits its row has not stored.
    bool pending() const;
    // Stores the pending edits now, as one write. A failure is reported once (not again until
    // a store succeeds) and leaves the edits pending; returns false then, or when storing had
    // to wait (a command, a dialog or a switch running).
    bool storeNow();
    bool failed() const { return m_failed; }

    // Extra conditions under which storing waits (the window: a dialog open, a selection being
    // handled); storing also waits while the switch runs, a transaction is open or the database
    // is closing, read-only or not open.
    std::function<bool()> busy;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayStore() const;

    TDM &m_dm;
    PageSwitcher &m_switcher;
    const InterfaceTexts &m_texts;
    const DatabaseSession *m_session = nullptr;
    QTimer m_timer;
    QElapsedTimer m_since; // the first input of a run not stored yet
    int m_pause = 0;
    bool m_failed = false;
    bool m_storing = false;
};

} // namespace kp
