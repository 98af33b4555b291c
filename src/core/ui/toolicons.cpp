/*
 * Finds a toolbar action's icon in two steps: the table turns the action's object name into a
 * freedesktop icon name, and that name is looked up first in the desktop theme, then among the
 * program's own drawings. decorate runs this for a whole toolbar and leaves words on the tool
 * buttons that get no icon. A null icon means "not found" at each step. Actions need their object
 * names, and must already be on the bar, before decorate is called.
 */
#include "core/ui/toolicons.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QToolBar>
#include <QToolButton>

// The resources live in a static library: they are registered by name before the first use.
static void initToolIconResources() { Q_INIT_RESOURCE(toolicons); }

namespace kp::toolicons {
namespace {

// Both strings are literals with static storage, so the pointer handed out by iconNameFor stays
// valid for the whole run.
struct Entry {
    const char *action;
    const char *iconName; // freedesktop icon naming; our fallback drawing has the same name
};

// The note page's toolbars, the attachment toolbar of the properties window, the tree's toolbar,
// the bookmark page.
constexpr Entry table[] = {
    {"OpenAction", "document-open"},
    {"SaveAction", "document-save"},
    {"rvActionPrint", "document-print"},
    {"rvActionPrintPreview", "document-print-preview"},
    {"rvActionCut", "edit-cut"},
    {"rvActionCopy", "edit-copy"},
    {"rvActionPaste", "edit-paste"},
    {"rvActionUndo", "edit-undo"},
    {"rvActionRedo", "edit-redo"},
    {"rvActionFind", "edit-find"},
    {"rvActionReplace", "edit-find-replace"},
    {"rvActionSelectAll", "edit-select-all"},
    {"rvActionInsertPicture", "insert-image"},
    {"rvActionInsertTable", "insert-table"},
    {"rvActionInsertHyperlink", "insert-link"},
    {"rvActionTableInsertColLeft", "edit-table-insert-column-left"},
    {"rvActionTableInsertColRight", "edit-table-insert-column-right"},
    {"rvActionTableInsertRowsAbove", "edit-table-insert-row-above"},
    {"rvActionTableInsertRowsBelow", "edit-table-insert-row-below"},
    {"rvActionTableCellLeftBorder", "format-border-set-left"},
    {"rvActionTableCellRightBorder", "format-border-set-right"},
    {"rvActionTableCellTopBorder", "format-border-set-top"},
    {"rvActionTableCellBottomBorder", "format-border-set-bottom"},
    {"rvActionTableCellAllBorders", "format-border-set-all"},
    {"rvActionTableCellNoBorders", "format-border-set-none"},
    {"rvActionFontBold", "format-text-bold"},
    {"rvActionFontItalic", "format-text-italic"},
    {"rvActionFontUnderline", "format-text-underline"},
    {"rvActionAlignLeft", "format-justify-left"},
    {"rvActionAlignCenter", "format-justify-center"},
    {"rvActionAlignRight", "format-justify-right"},
    {"rvActionAlignJustify", "format-justify-fill"},
    {"rvActionBullets", "format-list-unordered"},
    {"rvActionNumbering", "format-list-ordered"},
    {"rvActionIndentDec", "format-indent-less"},
    {"rvActionIndentInc", "format-indent-more"},
    {"rvActionFontColor", "format-text-color"},
    {"rvActionFontBackColor", "format-text-highlight"},
    {"rvActionParaColor", "format-fill-color"},
    {"rvActionFontGrowOnePoint", "format-font-size-more"},
    {"rvActionFontShrinkOnePoint", "format-font-size-less"},
    {"AddAttachmentAction", "list-add"},
    {"DeleteAttachmentAction", "list-remove"},
    {"SaveAttachmentAction", "document-save-as"},
    // The bookmark page's browser.
    {"BackAction", "go-previous"},
    {"ForwardAction", "go-next"},
    {"StopAction", "process-stop"},
    {"RefreshAction", "view-refresh"},
    {"IESaveAction", "document-save"},
    {"IEPrintAction", "document-print"},
    {"HomeAction", "go-home"},
    {"ShellAction", "internet-web-browser"},
    {"FindAction", "edit-find"},
    // The database manager.
    {"NewDatabaseAction", "document-new"},
    {"AddDatabaseAction", "list-add"},
    {"DeleteDatabaseAction", "list-remove"},
};

// The first matching row wins and the comparison is case-sensitive, so a row must have the exact
// spelling of the object name. Different actions may share an icon name, as the two document-save
// rows do.
const char *iconNameFor(const QString &actionName)
{
    for (const Entry &e : table)
        if (actionName == QLatin1String(e.action))
            return e.iconName;
    return nullptr;
}

} // namespace

QStringList actionNames()
{
    QStringList names;
    for (const Entry &e : table)
        names << QLatin1String(e.action);
    return names;
}

QIcon fallback(const QString &iconName)
{
    // A local static is initialised once, even with several threads calling, and here before the
    // first lookup below. Without the registration the linker may leave out the static library's
    // resources, and no :/toolicons/ path would exist.
    static const bool registered = [] {
        initToolIconResources();
        return true;
    }();
    (void)registered;
    const QString file = QStringLiteral(":/toolicons/") + iconName + QStringLiteral(".png");
    // addFile does not report a missing file, so this check is what gives callers a null icon for
    // an unknown name.
    if (!QFile::exists(file))
        return {};
    QIcon result;
    result.addFile(file, QSize(16, 16));
    // The 32-pixel drawing serves larger sizes and high-density screens, which would otherwise
    // have only the 16-pixel one.
    result.addFile(QStringLiteral(":/toolicons/") + iconName + QStringLiteral("@2x.png"), QSize(32, 32));
    return result;
}

// For rvActionCut the table gives edit-cut: the theme's edit-cut is taken if it draws, else
// :/toolicons/edit-cut.png.
QIcon icon(const QString &actionName)
{
    const char *name = iconNameFor(actionName);
    if (!name)
        return {};
    const QString iconName = QLatin1String(name);
    // A theme may list an icon it cannot draw here (an SVG without Qt's SVG plugin): such an
    // icon gives no pixmap, and ours is used instead.
    if (QIcon::hasThemeIcon(iconName)) {
        const QIcon themed = QIcon::fromTheme(iconName);
        if (!themed.pixmap(QSize(16, 16)).isNull())
            return themed;
    }
    return fallback(iconName);
}

void decorate(QToolBar *bar, Qt::ToolButtonStyle style)
{
    // The bar hands its style on to its buttons, so it is set before the loop: set afterwards, it
    // could overwrite the text-only style given to single buttons.
    bar->setToolButtonStyle(style);
    for (QAction *action : bar->actions()) {
        // An icon the action already has is kept, so a second call does not replace what the first
        // one set.
        if (action->isSeparator() || !action->icon().isNull())
            continue;
        // The icon goes on the action, so a menu showing the same action can use it too. The
        // text-only style below goes on the button alone, and the cast passes over widgets that
        // are not tool buttons.
        if (const QIcon i = icon(action->objectName()); !i.isNull()) {
            action->setIcon(i);
            continue;
        }
        // An action without a drawing keeps its words.
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

} // namespace kp::toolicons
