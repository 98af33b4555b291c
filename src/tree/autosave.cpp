#include "tree/autosave.h"

#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/prompts.h"
#include "storage/datamodule.h"
#include "storage/session.h"
#include "tree/pageswitch.h"
#include "tree/workspace.h"

#include <QEvent>

namespace kp {
namespace {
// A run of typing without a pause is stored after this many pauses at the most.
constexpr int LongestRun = 10;
} // namespace

PageAutosave::PageAutosave(TDM &dm, PageSwitcher &switcher, const InterfaceTexts &texts)
    : m_dm(dm), m_switcher(switcher), m_texts(texts)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_since.invalidate();
        if (!pending())
            return;
        if (!storeNow() && !m_failed)
            m_timer.start(m_pause); // it had to wait: try again after another pause
    });
}

void PageAutosave::setPause(int milliseconds)
{
    m_pause = std::max(0, milliseconds);
    if (m_pause == 0)
        m_timer.stop();
}

void PageAutosave::watchInput(QObject *application)
{
    if (application)
        application->installEventFilter(this);
}

bool PageAutosave::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonRelease:
    case QEvent::Drop:
        typed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PageAutosave::typed()
{
    if (m_pause <= 0)
        return;
    if (!m_timer.isActive() || !m_since.isValid())
        m_since.start();
    // Typing that never pauses still reaches the file now and then.
    if (m_timer.isActive() && m_since.elapsed() >= qint64(m_pause) * LongestRun)
        return;
    m_timer.start(m_pause);
}

bool PageAutosave::pending() const
{
    // The page knows what it holds (a box typed into counts before its row is in editing).
    if (const PageView *page = m_switcher.view(); page && page->hasPendingEdits())
        return true;
    const engine::Table *table = m_switcher.table();
    return table && table->isOpen() && table->isEditing();
}

bool PageAutosave::mayStore() const
{
    if (m_storing || m_switcher.switching() || m_dm.Connection.inTransaction())
        return false;
    if (m_session && (!m_session->DatabaseOpen() || m_session->ClosingDatabase() || m_session->isReadOnly()))
        return false;
    return !(busy && busy());
}

bool PageAutosave::storeNow()
{
    if (!pending() || !mayStore())
        return false;
    m_storing = true;
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_storing};
    try {
        // What the page holds reaches its row first, outside the transaction: an edit begun
        // inside one would be cancelled with it, and the typing with it.
        if (PageView *page = m_switcher.view())
            page->flushToRow();
        engine::Table *table = m_switcher.table();
        engine::Transaction transaction(m_dm.Connection);
        if (table && table->isEditing())
            table->post();
        transaction.commit();
    } catch (const std::exception &e) {
        // The row stays in the editing state with what was typed; the next pause or leaving
        // the page tries again. Said once, not at every pause.
        if (!m_failed) {
            m_failed = true;
            const QString reason = dynamic_cast<const Error *>(&e) ? static_cast<const Error &>(e).message()
                                                                    : QString::fromUtf8(e.what());
            Prompts::current().message(
                m_texts.error(),
                QStringLiteral("The changes of the page could not be stored: %1\n\nThey are kept; "
                               "storing is tried again after the next pause and when you leave the page.")
                    .arg(reason),
                MessageIcon::Error, Ok);
        }
        return false;
    }
    m_failed = false;
    return true;
}

} // namespace kp
