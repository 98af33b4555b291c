// The main window's note imports from TreePad and KeyNote files: the file is chosen and its
// mark checked, the note page shown and the tree's state stored, the nodes written with the
// progress window up (notes/outlineimport.h does the reading and writing), then the tree is
// loaded again and the first top item made is selected.
#include "app/ui/importform.h"
#include "app/ui/mainform.h"

#include "core/errors.h"
#include "core/prompts.h"
#include "core/ui/guard.h"
#include "core/userfile.h"
#include "notes/outlineimport.h"

#include <QAction>
#include <QFileInfo>

namespace kp {

void TMainForm::buildOutlineImportActions()
{
    // Made now, so that a language applied later reaches it.
    m_importForm = new TImportForm(this);
    m_importForm->setWindowIcon(windowIcon());
    connectGuarded(ImportTreePadAction, &QAction::triggered, this, [this] { runOutlineImport(false); });
    connectGuarded(ImportKeyNoteAction, &QAction::triggered, this, [this] { runOutlineImport(true); });
    // Without an open database they do nothing (runOutlineImport).
    ImportTreePadAction->setEnabled(true);
    ImportKeyNoteAction->setEnabled(true);
}

void TMainForm::runOutlineImport(bool keyNote)
{
    using namespace notes::outline;
    if (!m_session || !m_session->DatabaseOpen() || m_session->isReadOnly())
        return;
    QAction *action = keyNote ? ImportKeyNoteAction : ImportTreePadAction;
    const QString path = Prompts::current().openFileName(
        action->text().remove(QLatin1Char('&')), QString(),
        keyNote ? QStringLiteral("KeyNote files (*.knt)") : QStringLiteral("TreePad files (*.hjt)"));
    if (path.isEmpty())
        return;
    QByteArray bytes;
    try {
        bytes = userfile::read(path);
    } catch (const Error &e) {
        Prompts::current().message(m_texts.error(), e.message(), MessageIcon::Error, Ok);
        return;
    }
    Reader reader(std::move(bytes), keyNote ? Format::KeyNote : Format::TreePad, QFileInfo(path).absolutePath());
    if (!reader.hasMark()) {
        Prompts::current().message(m_texts.warning(), m_texts.text(QStringLiteral("BadFormatString")),
                                   MessageIcon::Warning, Ok);
        return;
    }
    if (m_workspace->pageKind() != PageKind::Notes)
        m_workspace->switchPage(m_workspace->pageKind(), PageKind::Notes);
    m_workspace->saveTreeState();
    m_importForm->start(m_texts.text(keyNote ? QStringLiteral("KeyNoteImportString") : QStringLiteral("TreePadImportString")));
    const ImportResult result
        = importNodes(*m_dm, reader, RootID, [form = m_importForm](int, qint64 position, qint64 size) {
              form->setPercent(size > 0 ? int(position * 100 / size) : 0);
          });
    m_importForm->hide();
    // Also after an error: the tree shows what was stored.
    m_workspace->loadTree();
    if (result.firstTopId != 0) {
        for (TItemRecord &r : m_workspace->state().items())
            if (r.ID == result.firstTopId && r.Node) {
                m_workspace->selectNode(r.Node);
                break;
            }
    }
    if (!result.ok())
        Prompts::current().message(m_texts.error(), result.error, MessageIcon::Error, Ok);
}

} // namespace kp
