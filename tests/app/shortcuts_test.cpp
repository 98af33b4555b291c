// Every shortcut key of the main window and its pages reaches one command wherever the focus is.
// Two commands on one key in the same place would both stay silent: Qt calls the key ambiguous
// and runs neither. Inside a note editor its own commands win (Ctrl+F finds in the note); outside
// it the window's command runs (Ctrl+F searches).
#include "appfixture.h"
#include "contacts/ui/contactsform.h"
#include "dialogfocus.h"
#include "notes/ui/noteeditorpanel.h"
#include "notes/ui/notesform.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace kp;
using namespace kp::test;

namespace {

// The objects that carry shortcut keys: the actions and shortcut objects of the main window, its
// pages and menus (another window's keys work in that window only, as the photo viewer's Alt+O).
struct KeyOwners {
    std::vector<QAction *> actions;
    std::vector<QShortcut *> shortcuts;

    static KeyOwners collect(QWidget *window)
    {
        std::set<QObject *> seen;
        KeyOwners owners;
        auto addAction = [&](QAction *a) {
            if (seen.insert(a).second)
                owners.actions.push_back(a);
        };
        for (QAction *a : window->findChildren<QAction *>())
            addAction(a);
        for (QAction *a : window->actions())
            addAction(a);
        for (QWidget *w : window->findChildren<QWidget *>())
            for (QAction *a : w->actions())
                addAction(a);
        for (QShortcut *s : window->findChildren<QShortcut *>())
            if (seen.insert(s).second)
                owners.shortcuts.push_back(s);
        return owners;
    }
    // Every key one of them has now (a page's keys only while that page is the current one).
    std::vector<QKeySequence> keys() const
    {
        std::vector<QKeySequence> all;
        auto add = [&](const QList<QKeySequence> &list) {
            for (const QKeySequence &k : list)
                if (!k.isEmpty() && std::find(all.begin(), all.end(), k) == all.end())
                    all.push_back(k);
        };
        for (QAction *a : actions)
            add(a->shortcuts());
        for (QShortcut *s : shortcuts)
            add(s->keys());
        return all;
    }
    // Each command with a key counts as enabled, as each is at some time (Search while a
    // database is open): a clash must not wait for that moment to show.
    void enableAll() const
    {
        for (QAction *a : actions)
            if (!a->shortcuts().isEmpty())
                a->setEnabled(true);
        for (QShortcut *s : shortcuts)
            s->setEnabled(true);
    }
    QStringList named(const QKeySequence &key) const
    {
        QStringList names;
        for (QAction *a : actions)
            if (a->shortcuts().contains(key))
                names << a->objectName() + QLatin1Char('@') + (a->parent() ? a->parent()->objectName() : QString());
        for (QShortcut *s : shortcuts)
            if (s->keys().contains(key))
                names << s->objectName();
        return names;
    }
};

// Catches the shortcut events Qt hands to actions and shortcut objects and keeps them, so a key
// is seen to reach its command without running it.
class ShortcutCatcher : public QObject {
public:
    explicit ShortcutCatcher(const KeyOwners &owners)
    {
        for (QAction *a : owners.actions)
            a->installEventFilter(this);
        for (QShortcut *s : owners.shortcuts)
            s->installEventFilter(this);
    }
    struct Caught {
        QObject *receiver;
        bool ambiguous;
    };
    std::vector<Caught> caught;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        caught.push_back({watched, static_cast<QShortcutEvent *>(event)->isAmbiguous()});
        return true;
    }
};

// True when the focused widget (or a parent of it) takes the key for itself before any shortcut,
// as a text box takes Ctrl+C: Qt asks it first, in the same way.
bool takenByFocus(QWidget *focus, const QKeySequence &key)
{
    QKeyEvent override(QEvent::ShortcutOverride, key[0].key(), key[0].keyboardModifiers());
    QApplication::sendEvent(focus, &override);
    return override.isAccepted();
}

// Leaving one of the note's style boxes hands the focus to the editor (it applies the box's
// value), so the focus is given a second time when the first did not keep it.
void focusOn(QWidget *w)
{
    w->setFocus(Qt::OtherFocusReason);
    if (QApplication::focusWidget() != w)
        w->setFocus(Qt::OtherFocusReason);
}

QString place(const QWidget *w)
{
    QStringList path;
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            path.prepend(w->objectName());
    return path.join(QLatin1Char('/'));
}

class Shortcuts : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        const QString path = createActiveDatabase(QStringLiteral("Keys.mdb"), "[General]\nAutosort=0\n");
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, ?)"), {QByteArray("Some words")});
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName, LastName) values (501, 3, 'Ann', 'Lee')"));
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 1, 0, 0, 'Note', '', 1001), (2, 0, 32768, 0, 1, 'Folder', '', 0), "
                                 "(3, 0, 2, 0, 2, 'Ann Lee', '', 501), (4, 2, 1, 0, 0, 'Inside', '', 0)"));
        c.close();
        showForm();
        form->resize(900, 600);
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    TNotesForm *notePage() const { return form->findChild<TNotesForm *>(QStringLiteral("NotesForm")); }
    TContactsForm *card() const { return form->findChild<TContactsForm *>(QStringLiteral("ContactsForm")); }
    // The card's tab that holds its note editor.
    int noteTab() const
    {
        for (int tab = 0; tab < card()->PageControl->count(); ++tab)
            if (card()->PageControl->widget(tab)->isAncestorOf(card()->NoteEditor))
                return tab;
        return -1;
    }

    // What pressing the key with the focus on w does: "taken by the focus", the receiving
    // command's name, "nothing", or "ambiguous ..." for a clash.
    static QString outcome(QWidget *w, const QKeySequence &key, const KeyOwners &owners, ShortcutCatcher &catcher)
    {
        if (takenByFocus(w, key))
            return QStringLiteral("taken by the focus");
        owners.enableAll();
        catcher.caught.clear();
        // No text with the key, as a keyboard gives none with Ctrl or Alt held: a box that is not
        // reached by any command must not take a letter from the key.
        QTest::sendKeyEvent(QTest::Click, w, key[0].key(), QString(), key[0].keyboardModifiers());
        // A menu's mnemonic opens its menu (Alt+O the note's Font menu); while a menu is open,
        // no key reaches the window's commands, so it is closed again.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            if (catcher.caught.empty())
                return QStringLiteral("opens ") + popup->objectName();
        }
        if (catcher.caught.empty())
            return QStringLiteral("nothing");
        const ShortcutCatcher::Caught &first = catcher.caught.front();
        if (catcher.caught.size() > 1 || first.ambiguous)
            return QStringLiteral("ambiguous between ") + owners.named(key).join(QStringLiteral(", "));
        return first.receiver->objectName();
    }

    // Every key at every place the focus can be in the window as it is shown now; the outcome
    // of each, by place and key.
    std::map<std::pair<QString, QString>, QString> pressEverywhere(const char *view)
    {
        std::map<std::pair<QString, QString>, QString> outcomes;
        const KeyOwners owners = KeyOwners::collect(form.get());
        std::vector<QWidget *> places;
        for (QWidget *w : form->findChildren<QWidget *>()) {
            if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
                continue;
            focusOn(w);
            QWidget *focus = QApplication::focusWidget();
            if (focus && std::find(places.begin(), places.end(), focus) == places.end())
                places.push_back(focus);
        }
        EXPECT_FALSE(places.empty()) << view;
        ShortcutCatcher catcher(owners);
        for (QWidget *w : places) {
            for (const QKeySequence &key : owners.keys()) {
                focusOn(w);
                EXPECT_EQ(QApplication::focusWidget(), w) << view << ": " << place(w).toStdString();
                const QString result = outcome(w, key, owners, catcher);
                EXPECT_FALSE(result.startsWith(QLatin1String("ambiguous")))
                    << view << ": " << key.toString().toStdString() << " at " << place(w).toStdString() << " is "
                    << result.toStdString();
                outcomes[{place(w), key.toString()}] = result;
            }
        }
        return outcomes;
    }
};

TEST_F(Shortcuts, EveryKeyReachesOneCommandWhereverTheFocusIs)
{
    struct Expected {
        const char *key;
        QString at;
        const char *outcome;
    };
    struct View {
        const char *name;
        std::function<void()> show;
        std::vector<Expected> expected;
    };
    const QString tree = place(form->treeView());
    const QString noteEditor = place(notePage()->DBRichViewEdit);
    const QString cardEditor = place(card()->NoteEditor->DBRichViewEdit);
    std::vector<View> views = {
        {"folder",
         [&] { selectItem(QStringLiteral("Folder")); },
         {{"Ctrl+F", tree, "FindAction"},
          {"F2", tree, "RenameAction"},
          {"Del", tree, "DeleteAction"},
          {"Ins", tree, "AddNoteAction"}}},
        {"note",
         [&] { selectItem(QStringLiteral("Note")); },
         {{"Ctrl+F", tree, "FindAction"},
          {"Ctrl+F", noteEditor, "taken by the focus"},
          {"Ctrl+B", tree, "rvActionFontBold"},
          {"Del", tree, "DeleteAction"}}},
    };
    for (int tab = 0; tab < card()->PageControl->count(); ++tab) {
        views.push_back({"contact card",
                         [this, tab] {
                             selectItem(QStringLiteral("Ann Lee"));
                             card()->PageControl->setCurrentIndex(tab);
                         },
                         {{"Ctrl+F", tree, "FindAction"}, {"F2", tree, "RenameAction"}}});
        // The card's note tab: its editor's Find wins inside it.
        if (tab == noteTab())
            views.back().expected.push_back({"Ctrl+F", cardEditor, "taken by the focus"});
    }

    bool cardEditorSeen = false;
    for (const View &view : views) {
        SCOPED_TRACE(view.name);
        view.show();
        const auto outcomes = pressEverywhere(view.name);
        cardEditorSeen = cardEditorSeen || outcomes.count({cardEditor, QStringLiteral("Ctrl+F")});
        for (const Expected &e : view.expected) {
            const auto it = outcomes.find({e.at, QString::fromLatin1(e.key)});
            ASSERT_NE(it, outcomes.end()) << e.key << " at " << e.at.toStdString() << " was not tried";
            EXPECT_EQ(it->second, QString::fromLatin1(e.outcome)) << e.key << " at " << e.at.toStdString();
        }
    }
    EXPECT_TRUE(cardEditorSeen) << "the card's note editor was never shown";
}

TEST_F(Shortcuts, CtrlFFindsInsideTheNoteEditorAndSearchesOutsideIt)
{
    QAction *search = form->findChild<QAction *>(QStringLiteral("FindAction"));
    ASSERT_NE(search, nullptr);
    search->setEnabled(true); // as it is while a database is open
    QSignalSpy searched(search, &QAction::triggered);
    struct Case {
        const char *name;
        std::function<QWidget *()> focus;
        bool finds;
    };
    const Case cases[] = {
        {"note editor",
         [&]() -> QWidget * {
             selectItem(QStringLiteral("Note"));
             return notePage()->DBRichViewEdit;
         },
         true},
        {"tree beside the note",
         [&]() -> QWidget * {
             selectItem(QStringLiteral("Note"));
             return form->treeView();
         },
         false},
        {"the note's font box",
         [&]() -> QWidget * {
             selectItem(QStringLiteral("Note"));
             return notePage()->cmbFont;
         },
         false},
        {"card's note editor",
         [&]() -> QWidget * {
             selectItem(QStringLiteral("Ann Lee"));
             card()->PageControl->setCurrentIndex(noteTab());
             return card()->NoteEditor->DBRichViewEdit;
         },
         true},
        {"tree beside the card",
         [&]() -> QWidget * {
             selectItem(QStringLiteral("Ann Lee"));
             return form->treeView();
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.dialogs.clear();
        searched.clear();
        QWidget *w = c.focus();
        ASSERT_TRUE(w->isVisible());
        w->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(prompts.dialogs, c.finds ? QStringList{QStringLiteral("FindDialog")} : QStringList());
        EXPECT_EQ(searched.count(), c.finds ? 0 : 1);
    }
}

} // namespace
