/*
 * Puts the texts of a language file onto the live windows and takes them off again. applyLanguage
 * drives it: for English the designed texts come back, for another name the file is read and each
 * window takes its own section. components() lists a window's named parts, textKind decides which
 * of their texts may change, and applyText writes them. Before an object's first change its texts
 * are saved as a property on the object itself, and restoreDesignedTexts reads them from there.
 */
#include "app/ui/languageapplier.h"

#include "app/language.h"
#include "core/builtinlists.h"
#include "core/errors.h"
#include "core/inifile.h"
#include "core/interfacetexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <algorithm>
#include <optional>

namespace kp::languageui {
namespace {

// The ending "Form" marks a widget as a window with its own section. collect stops at such a
// widget, so its parts are not listed under the window around it.
bool isFormName(const QString &name) { return name.endsWith(QLatin1String("Form")); }

bool isQtInternal(const QString &name) { return name.startsWith(QLatin1String("qt_")); }

enum class Placement { Nowhere, Popup, Main };

// Declared ahead because the two functions call each other: an action is placed by the menus that
// hold it, and a menu by its own menuAction.
Placement placementOfMenu(const QMenu *menu, int depth = 0);

// Where an action shows: in the main menu or a toolbar, only in popup menus, or nowhere.
Placement placementOfAction(const QAction *action, int depth)
{
    // Main ends the search because nothing ranks above it. A popup is only noted, so an action
    // held by a context menu and a toolbar is Main whichever comes first.
    Placement best = Placement::Nowhere;
    for (const QObject *o : action->associatedObjects()) {
        if (qobject_cast<const QMenuBar *>(o) || qobject_cast<const QToolBar *>(o))
            return Placement::Main;
        if (const auto *menu = qobject_cast<const QMenu *>(o)) {
            const Placement p = placementOfMenu(menu, depth + 1);
            if (p == Placement::Main)
                return p;
            best = Placement::Popup;
        }
    }
    return best;
}

Placement placementOfMenu(const QMenu *menu, int depth)
{
    if (depth > 16) // menus never nest that deep; guards against a cycle
        return Placement::Popup;
    // For an item in File > Recent, Recent's action sits in File and File's action in the menu
    // bar, so the item is Main. A menu that hangs nowhere is a context menu, hence Popup.
    const Placement p = placementOfAction(menu->menuAction(), depth);
    return p == Placement::Nowhere ? Placement::Popup : p;
}

// QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
// grandparent. A page of a plain QStackedWidget gives null from the last cast.
QTabWidget *tabWidgetOfPage(const QWidget *page)
{
    const QWidget *stack = page->parentWidget();
    if (!stack || !qobject_cast<const QStackedWidget *>(stack))
        return nullptr;
    return qobject_cast<QTabWidget *>(stack->parentWidget());
}

void collect(QObject *parent, QList<QObject *> &out)
{
    // The scroll buttons of a tab bar are Qt's own, named by Qt.
    if (qobject_cast<QTabBar *>(parent))
        return;
    for (QObject *child : parent->children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) {
            // Dialogs and other windows inside a window, and docked windows, own their parts.
            if ((w->isWindow() && !qobject_cast<QMenu *>(w)) || isFormName(w->objectName()))
                continue;
        }
        // An unnamed or "qt_" object is left out itself, but its children are still searched, so a
        // named label in an unnamed container is found.
        const QString name = child->objectName();
        if (!name.isEmpty() && !isQtInternal(name))
            out.append(child);
        collect(child, out);
    }
}

// Where a component keeps its designed texts once a language file has changed them.
constexpr char DesignedTexts[] = "kpDesignedTexts";
// The same for a window's title. In both cases a missing property means that the object was never
// changed.
constexpr char DesignedCaption[] = "kpDesignedCaption";

// Every text of a component that applying a language may change.
QStringList textsOf(const QObject *o)
{
    // Actions and menus give three texts because applyText can change the tips along with the
    // caption. putTexts relies on this order: caption, tool tip, status tip.
    if (const auto *action = qobject_cast<const QAction *>(o))
        return {action->text(), action->toolTip(), action->statusTip()};
    if (const auto *menu = qobject_cast<const QMenu *>(o))
        return {menu->title(), menu->menuAction()->toolTip(), menu->menuAction()->statusTip()};
    if (textKind(o) == TextKind::Hint)
        return {qobject_cast<const QWidget *>(o)->toolTip()};
    return {currentText(o)};
}

// Actions and menus are written directly, not through applyText, which would replace a designed
// tip with one made from the caption.
void putTexts(QObject *o, const QStringList &texts)
{
    if (auto *action = qobject_cast<QAction *>(o); action && texts.size() == 3) {
        action->setText(texts[0]);
        action->setToolTip(texts[1]);
        action->setStatusTip(texts[2]);
    } else if (auto *menu = qobject_cast<QMenu *>(o); menu && texts.size() == 3) {
        menu->setTitle(texts[0]);
        menu->menuAction()->setToolTip(texts[1]);
        menu->menuAction()->setStatusTip(texts[2]);
    } else if (textKind(o) == TextKind::Hint && texts.size() == 1) {
        qobject_cast<QWidget *>(o)->setToolTip(texts[0]);
    } else if (texts.size() == 1) {
        applyText(o, texts[0]);
    }
}

// Shared by the whole process and changed only in setEditorLanguage. The pointer is null while no
// translator is installed.
QTranslator *editorTranslator = nullptr;
QString currentEditorLanguage = QStringLiteral("English (US)");

} // namespace

TextKind textKind(const QObject *o)
{
    if (const auto *action = qobject_cast<const QAction *>(o)) {
        if (action->isSeparator() || action->menu())
            return TextKind::None; // a submenu's item is named by its menu
        switch (placementOfAction(action, 0)) {
        case Placement::Main: return TextKind::CaptionAndHint;
        case Placement::Popup: return TextKind::Caption;
        case Placement::Nowhere: return TextKind::None;
        }
    }
    if (const auto *menu = qobject_cast<const QMenu *>(o)) {
        // A popup menu itself shows no text; a submenu shows its title.
        if (placementOfAction(menu->menuAction(), 0) == Placement::Nowhere)
            return TextKind::None;
        return placementOfMenu(menu) == Placement::Main ? TextKind::CaptionAndHint : TextKind::Caption;
    }
    const auto *w = qobject_cast<const QWidget *>(o);
    // A window's title is handled by applyToWindows, so a window has no text of its own here.
    // Menus count as windows too, which is why they are dealt with above.
    if (!w || w->isWindow())
        return TextKind::None;
    // Has to come before the test for QAbstractButton, from which QToolButton derives; otherwise
    // these buttons would get a caption instead of a hint.
    if (const auto *tool = qobject_cast<const QToolButton *>(w)) {
        // A toolbar's button shows its action, which carries the texts.
        if (tool->defaultAction() && qobject_cast<const QToolBar *>(tool->parentWidget()))
            return TextKind::None;
        return TextKind::Hint;
    }
    // A label that shows a picture or a movie is left alone, since setting a text would replace
    // it.
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return (label->pixmap().isNull() && !label->movie()) ? TextKind::Caption : TextKind::None;
    if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QGroupBox *>(w)
        || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QDockWidget *>(w))
        return TextKind::Caption;
    // Only an editable box has a text field to fill; in the others the text shown is one of the
    // list's items.
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->isEditable() ? TextKind::Caption : TextKind::None;
    // Tested last, so a page that is itself a group box has already been matched by its title.
    // currentText and applyText keep to the same order.
    if (tabWidgetOfPage(w))
        return TextKind::Caption;
    return TextKind::None;
}

QString currentText(const QObject *o)
{
    switch (textKind(o)) {
    case TextKind::None:
        return {};
    case TextKind::Hint:
        return qobject_cast<const QWidget *>(o)->toolTip();
    case TextKind::Caption:
    case TextKind::CaptionAndHint:
        break;
    }
    if (const auto *action = qobject_cast<const QAction *>(o))
        return action->text();
    if (const auto *menu = qobject_cast<const QMenu *>(o))
        return menu->title();
    if (const auto *label = qobject_cast<const QLabel *>(o))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(o))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(o))
        return group->title();
    if (const auto *edit = qobject_cast<const QLineEdit *>(o))
        return edit->text();
    if (const auto *dock = qobject_cast<const QDockWidget *>(o))
        return dock->windowTitle();
    if (const auto *combo = qobject_cast<const QComboBox *>(o))
        return combo->currentText();
    const auto *page = qobject_cast<const QWidget *>(o);
    // The const_cast serves only the look-up of the tab; the page is not changed.
    if (QTabWidget *tabs = tabWidgetOfPage(page))
        return tabs->tabText(tabs->indexOf(const_cast<QWidget *>(page)));
    return {};
}

void applyText(QObject *o, const QString &text)
{
    const TextKind kind = textKind(o);
    if (kind == TextKind::None)
        return;
    if (auto *action = qobject_cast<QAction *>(o)) {
        action->setText(text);
        if (kind == TextKind::CaptionAndHint) {
            // The mark belongs to the caption alone: "&Open" gives the hint "Open". The copy is
            // needed because remove works in place.
            const QString hint = QString(text).remove(QLatin1Char('&'));
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        return;
    }
    if (auto *menu = qobject_cast<QMenu *>(o)) {
        menu->setTitle(text);
        if (kind == TextKind::CaptionAndHint) {
            const QString hint = QString(text).remove(QLatin1Char('&'));
            menu->menuAction()->setToolTip(hint);
            menu->menuAction()->setStatusTip(hint);
        }
        return;
    }
    // This cannot be null: actions and menus have returned, and textKind gives None for anything
    // else that is not a widget.
    auto *w = qobject_cast<QWidget *>(o);
    if (kind == TextKind::Hint) {
        w->setToolTip(text);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(w))
        label->setText(text);
    else if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->setText(text);
    else if (auto *group = qobject_cast<QGroupBox *>(w))
        group->setTitle(text);
    else if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->setText(text);
    else if (auto *dock = qobject_cast<QDockWidget *>(w))
        dock->setWindowTitle(text);
    else if (auto *combo = qobject_cast<QComboBox *>(w))
        combo->setEditText(text);
    else if (QTabWidget *tabs = tabWidgetOfPage(w))
        tabs->setTabText(tabs->indexOf(w), text);
}

QList<QWidget *> windows()
{
    QList<QWidget *> found;
    auto add = [&found](QWidget *w) {
        if (isFormName(w->objectName()) && !found.contains(w))
            found.append(w);
    };
    // A dialog with a parent is both a top-level widget and a child of its parent window, so it is
    // met twice; add takes it once.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        add(top);
        for (QWidget *inner : top->findChildren<QWidget *>())
            add(inner);
    }
    // Each window reads its own section of the file, so the order only makes runs repeatable.
    std::stable_sort(found.begin(), found.end(),
                     [](const QWidget *a, const QWidget *b) { return a->objectName() < b->objectName(); });
    return found;
}

QList<QObject *> components(QWidget *window)
{
    QList<QObject *> out;
    collect(window, out);
    return out;
}

void applyToWindows(const IniFile &file, const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        const QString section = window->objectName();
        // A window's title is the entry named like its section, for instance AboutForm in the
        // section AboutForm.
        const QString caption = language::value(file, section, section);
        if (!caption.isEmpty()) {
            // Saved only once. On a change from one foreign language to another, the title shown
            // is the first one's and must not be stored as the designed one.
            if (!window->property(DesignedCaption).isValid())
                window->setProperty(DesignedCaption, window->windowTitle());
            window->setWindowTitle(caption);
        }
        for (QObject *component : components(window)) {
            if (textKind(component) == TextKind::None)
                continue; // its entry is never read
            const QString text = language::value(file, section, component->objectName());
            if (text.isEmpty())
                continue;
            // Has to run before applyText, because textsOf reads what the component shows now.
            if (!component->property(DesignedTexts).isValid())
                component->setProperty(DesignedTexts, textsOf(component));
            applyText(component, text);
        }
    }
}

void restoreDesignedTexts(const QList<QWidget *> &windows)
{
    for (QWidget *window : windows) {
        if (const QVariant caption = window->property(DesignedCaption); caption.isValid())
            window->setWindowTitle(caption.toString());
        for (QObject *component : components(window)) {
            // The property stays after the texts are put back, so the next language does not save
            // them again.
            if (const QVariant texts = component->property(DesignedTexts); texts.isValid())
                putTexts(component, texts.toStringList());
        }
    }
}

bool applyLanguage(const QString &folder, const QString &name, InterfaceTexts &texts)
{
    if (name == QLatin1String("English")) {
        // The designed texts: what the files changed goes back, and so do the lists.
        restoreDesignedTexts(windows());
        texts.resetToEnglish();
    } else {
        // Both failures come before a window is touched: a missing file returns false, an
        // unreadable one throws Error, and the texts shown stay as they are.
        const QString path = language::filePath(folder, name);
        if (!QFileInfo(path).isFile())
            return false;
        const IniFile file(path);
        if (!file.loadError().isEmpty())
            throw Error(file.loadError());
        applyToWindows(file, windows());
        language::readStrings(file, texts);
    }
    // When the name has no editor language of its own, the one set before stays in force.
    if (const auto editor = language::editorLanguageFor(name))
        setEditorLanguage(*editor);
    builtinlists::applyFor(name);
    // Dates, times and the week's first day stay the system's: a language changes only texts.
    return true;
}

void setEditorLanguage(const QString &editorLanguage)
{
    // Noted before anything is loaded, so editorLanguage() names the language asked for even when
    // Qt has no translation for it.
    currentEditorLanguage = editorLanguage;
    // The old translator goes first, so two are never installed together, and a language without a
    // code falls back to Qt's own English.
    if (editorTranslator) {
        QCoreApplication::removeTranslator(editorTranslator);
        delete editorTranslator;
        editorTranslator = nullptr;
    }
    // The code ends the name of Qt's file: "de" loads "qtbase_de".
    const QString code = language::qtTranslationCode(editorLanguage);
    if (code.isEmpty())
        return;
    auto *translator = new QTranslator(qApp);
    // A missing translation leaves Qt's dialogs in English; nothing else depends on it.
    if (translator->load(QStringLiteral("qtbase_") + code,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
        // Remembered only once installed, so the next call removes exactly the one in use.
        editorTranslator = translator;
    } else {
        delete translator;
    }
}

QString editorLanguage() { return currentEditorLanguage; }

} // namespace kp::languageui
