#pragma once
// TLinksForm, the bookmark page: the address box and the remark of one Links row, and a browser
// that shows the address. The browser is made the first time a bookmark is shown. Typing an
// address does not navigate; the next selection of the bookmark does, when the machine is online.
#include "tree/workspace.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QToolBar;

namespace kp {

class TDM;
class TNoteEditorPanel;
namespace engine { class Table; }

namespace bookmarks { class WebView; }

class TLinksForm : public QWidget, public PageView {
    Q_OBJECT
public:
    explicit TLinksForm(QWidget *parent = nullptr);
    ~TLinksForm() override;

    // PageView
    QWidget *widget() override { return this; }
    void attach(TDM &dm, TreeWorkspace &workspace) override;
    void detach() override;
    void setTableInUse(bool inUse) override;
    bool hasPendingEdits() const override;
    void loadFromRow(const TItemRecord &record) override;
    void showPage() override;
    void hidePage() override;
    void setShortcutsActive(bool active) override;
    void flushToRow() override;
    bool showMatch(const QString &column, int position, int length, const QString &text) override;

    // The page stops being the active window or loses the focus: a pending edit is stored.
    void FormDeactivate();

    // Handlers, named as the window's controls and events name them.
    void BackActionExecute();
    void ForwardActionExecute();
    void StopActionExecute();
    void RefreshActionExecute();
    void IESaveActionExecute();
    void IEPrintActionExecute();
    // The browser goes to the address box's text.
    void HomeActionExecute();
    // The address box's text is opened by the desktop, outside the program.
    void ShellActionExecute();

    // The browser, once a bookmark has been shown; none before (or without a web module).
    bookmarks::WebView *browser() const { return m_browser.get(); }
    // The page takes edits: it is shown and its row is not held.
    bool isEditable() const { return m_available && !m_held; }

    QToolBar *ToolBar = nullptr;
    QLineEdit *LinkDBEdit = nullptr;
    QLabel *LongAddressLabel = nullptr; // shown while the stored address is held
    QSplitter *Splitter = nullptr;
    QWidget *BrowserPanel = nullptr; // holds the browser, or the text saying why there is none
    QLabel *NoBrowserLabel = nullptr;
    TNoteEditorPanel *DBMemo = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QAction *BackAction = nullptr, *ForwardAction = nullptr, *StopAction = nullptr, *RefreshAction = nullptr,
            *IESaveAction = nullptr, *IEPrintAction = nullptr, *HomeAction = nullptr, *ShellAction = nullptr;

private:
    template <typename F>
    void handle(F &&f);
    void buildToolbar();
    // Makes the browser when there is none yet; false when it cannot be made.
    bool ensureBrowser();
    // What selecting the bookmark does: offline from the connection test, then navigate.
    void showBookmark();
    engine::Table *row() const; // the Links table on the page's row, or none
    QString storedLink() const;
    void rememberShown();
    void applyEditable();

    TDM *m_dm = nullptr;
    TreeWorkspace *m_workspace = nullptr;
    quint64 m_postHook = 0;
    QMetaObject::Connection m_focusConnection;
    std::unique_ptr<bookmarks::WebView> m_browser;
    bool m_browserFailed = false;
    QHash<QAction *, QKeySequence> m_shortcuts;
    QString m_shown; // the address the row held when it was last loaded or stored
    qint64 m_rowId = -1;
    bool m_loading = false;
    bool m_busy = false;
    bool m_available = false;
    bool m_held = false;
    bool m_navigatePending = false;
    bool m_sized = false;
};

} // namespace kp
