#pragma once
// The tool windows of the program (the calendar, Options, tips, About, and the windows to come:
// search, the database manager, imports, ...), one registration each: the command that opens
// it, where the command goes, its shortcut, and a factory handed the services the window needs.
// A tool window never gets the main window itself; the main window iterates the registry.
#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace kp {

class DatabaseSession;
class ProgramServices;
class TDM;
class TreeWorkspace;

// What a tool window is built with.
struct ToolContext {
    QWidget *owner = nullptr; // the window its dialogs are centred on (a parent, nothing more)
    ProgramServices &program; // settings, their file, texts, the tree's look
    TDM &dm;
    DatabaseSession &session;
    TreeWorkspace &workspace;
    QAction *command = nullptr; // the command that shows it (a window may offer it only at times)
    QWidget *tree = nullptr;    // the item tree's view, for a window that hands it the focus
};

struct ToolWindowType {
    QString action;           // the command's object name: "CalendarAction"
    QString caption;          // "Calendar"
    QString hint = {};        // the tooltip, when not the caption
    QString menu;             // the object name of the menu it goes into: "ToolsMenu", "HelpMenu"
    bool separatorBefore = false; // a separator before it in that menu
    QKeySequence shortcut = {};
    int imageIndex = -1;      // its icon (images.h), also on the tree's toolbar when >= 0
    bool toolbarIcon = false; // else its icon by its action's name (toolicons.h), also on the tree's toolbar
    // Makes the window, once, when the data module is handed to the main window (so that a
    // language applied later reaches it too).
    std::function<QWidget *(const ToolContext &)> make;
    // Shows it when its command runs: a modal one through Prompts::runDialog, returning when
    // it closes; another is shown, raised and activated. The default shows it non-modal.
    std::function<void(QWidget *, const ToolContext &)> show = {};
};

class ToolRegistry {
public:
    // The program's tool windows, in menu order; filled before the main window is built.
    static ToolRegistry &standard();

    // Registers a tool; one registered before under the same action is replaced.
    void add(ToolWindowType tool);
    void remove(const QString &action);
    const ToolWindowType *find(const QString &action) const;
    const std::vector<ToolWindowType> &tools() const { return m_tools; }

private:
    std::vector<ToolWindowType> m_tools;
};

// Shows a modal dialog through the prompts (tests answer it without showing).
void runModalTool(QWidget *dialog);
// The show of a modal tool window.
inline void showModal(QWidget *window, const ToolContext &) { runModalTool(window); }

} // namespace kp
