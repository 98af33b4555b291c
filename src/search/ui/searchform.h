#pragma once
// TSearchForm, the search window: finds a text in every item of the open database and lists one
// line per matching field, with the owning item's title and icon. Opening a line opens the item
// (after its password) and puts the caret on the match. The results stay until the next
// search, an edit of the text, or the database closing.
#include "search/search.h"
#include "storage/session.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace kp {

class InterfaceTexts;
class TDM;
class TreeWorkspace;

class TSearchForm : public QDialog, public SessionStages {
    Q_OBJECT
public:
    TSearchForm(TDM &dm, DatabaseSession &session, TreeWorkspace &workspace, const InterfaceTexts &texts,
                QWidget *parent = nullptr);
    ~TSearchForm() override;

    // The command that shows the window: offered only while a database is open.
    void setCommand(QAction *command);
    // The item tree, which takes the focus when a title or comment match is opened.
    void setTree(QWidget *tree) { m_tree = tree; }
    // Shows the window, raised and active, with the focus in the text box.
    void showWindow();

    // Handlers, named as the window's controls and events name them.
    void FindButtonClick();
    void ListViewDblClick();

    const QList<search::Result> &results() const { return m_results; }

    // SessionStages
    void opened(TDM &dm, bool writable) override;
    void closed() override;

    QLabel *TextToFindLabel = nullptr;
    QLineEdit *TextToFindEdit = nullptr;
    QPushButton *FindButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QTreeWidget *ListView = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearResults();

    TDM &m_dm;
    DatabaseSession &m_session;
    TreeWorkspace &m_workspace;
    const InterfaceTexts &m_texts;
    SessionSubscription m_subscription;
    QPointer<QAction> m_command;
    QPointer<QWidget> m_tree;
    QList<search::Result> m_results;
    // The text the listed results were found for.
    QString m_searched;
};

} // namespace kp
