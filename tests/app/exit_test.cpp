// Exit ends the program whatever window is open: the Calendar, a notice, a viewer, a modal dialog
// whose own loop is running (nested ones too), a menu. Each is opened for real inside the
// program's loop, then the program is asked to end (File > Exit, the close box, a signal). The
// loop must end, every window close, the database close, and no error come up on the way.
#include "appfixture.h"
#include "app/ui/application.h"
#include "app/ui/optionsform.h"
#include "app/ui/termination.h"
#include "contacts/contactfixture.h"
#include "contacts/ui/contactsform.h"
#include "core/stoprequest.h"
#include "core/ui/promptsui.h"
#include "organizer/ui/announcer.h"
#include "storage/filelock.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <functional>

using namespace kp;
using namespace kp::test;

namespace {

// The program's real dialogs and message boxes, with every message recorded.
class RealPrompts : public PromptsUi {
public:
    MessageButton message(const QString &caption, const QString &text, MessageIcon icon, unsigned buttons) override
    {
        messages.append(text);
        return PromptsUi::message(caption, text, icon, buttons);
    }
    QStringList messages;
};

// The visible window of that object or class name, if any.
QWidget *shownWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && (w->objectName() == name || QLatin1String(w->metaObject()->className()) == name))
            return w;
    return nullptr;
}

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << (w->objectName().isEmpty() ? QLatin1String(w->metaObject()->className()) : w->objectName());
    return names;
}

class ExitTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        clearStopRequest();
        const QString path = createActiveDatabase(QStringLiteral("Diary.mdb"));
        addContactRow(path,
                      {{QStringLiteral("FirstName"), QStringLiteral("Ann")},
                       {QStringLiteral("LastName"), QStringLiteral("Lee")},
                       {QStringLiteral("PhotoType"), 1},
                       {QStringLiteral("Photo"), pictureBytes(QSize(60, 80), "BMP")}},
                      QStringLiteral("Ann Lee"));
    }
    void TearDown() override
    {
        clearStopRequest();
        AppTest::TearDown();
    }
    TContactsForm *card() const { return form->findChild<TContactsForm *>(QStringLiteral("ContactsForm")); }

    struct Opening {
        const char *window; // object or class name of the window that shows
        std::function<void()> open;
    };
    struct Asking {
        const char *how;
        std::function<void()> ask;
    };

    // Opens the window from the program's loop and, once it shows, asks the program to end.
    // Returns the loop's status: 0 when the request ended it.
    int exitWith(const Opening &opening, const Asking &asking)
    {
        makeForm();
        form->show();
        EXPECT_TRUE(form->session().DatabaseOpen());
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!shownWindow(QString::fromLatin1(opening.window)))
                return;
            opened = true;
            poll.stop();
            asking.ask();
        });
        poll.start();
        QTimer::singleShot(0, form.get(), [&] { opening.open(); });
        // Only a failure gets here: a loop the request did not end is ended with another status.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(120000);
        const int status = runUntilExit(*form);
        EXPECT_TRUE(opened) << opening.window << " never showed";
        return status;
    }

    RealPrompts real;
    ScopedInstall<Prompts> installedReal{&real};
};

TEST_F(ExitTest, EveryWindowClosesAndTheLoopEndsWhateverIsOpenAtExit)
{
    const Opening openings[] = {
        {"AlarmsForm", [this] { form->toolAction(QStringLiteral("CalendarAction"))->trigger(); }},
        {"SearchForm", [this] { form->toolAction(QStringLiteral("FindAction"))->trigger(); }},
        {"ShowAlarmsForm",
         [this] {
             organizer::Announcement a;
             a.start = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
             a.text = QStringLiteral("Dentist");
             form->announcer()->setSound(false, QString());
             form->announcer()->announce(a);
         }},
        {"PhotoForm",
         [this] {
             selectItem(QStringLiteral("Ann Lee"));
             card()->ViewPhotoAction->trigger();
         }},
        {"ReportPreviewDialog",
         [this] {
             selectItem(QStringLiteral("Ann Lee"));
             card()->PreviewReportAction->trigger();
         }},
        {"OptionsForm", [this] { form->toolAction(QStringLiteral("OptionsAction"))->trigger(); }},
        // A dialog of a dialog: two loops, one inside the other.
        {"FontDialog",
         [this] {
             QTimer::singleShot(0, form->tool<TOptionsForm>(QStringLiteral("OptionsAction")), [this] { form->tool<TOptionsForm>(QStringLiteral("OptionsAction"))->TreeFontButton->click(); });
             form->toolAction(QStringLiteral("OptionsAction"))->trigger();
         }},
        // Its caller reads the item back once the dialog is gone: the database is still open then.
        {"PropertiesForm",
         [this] {
             selectItem(QStringLiteral("Ann Lee"));
             form->PropertiesAction->trigger();
         }},
        {"AboutForm", [this] { form->toolAction(QStringLiteral("AboutAction"))->trigger(); }},
        // The database is closed while it shows: nothing opens again on the way out.
        {"DatabaseManagerForm", [this] { form->DatabaseManagerAction->trigger(); }},
        {"TipForm", [this] { form->toolAction(QStringLiteral("TipOfTheDayAction"))->trigger(); }},
        {"QMessageBox", [] { Application::reportError(QStringLiteral("Something went wrong")); }},
        {"TreePopupMenu", [this] { form->TreePopupMenu->popup(form->geometry().center()); }},
    };
    const Asking askings[] = {
        {"File > Exit", [this] { form->ExitAction->trigger(); }},
        {"the close box", [this] { form->close(); }},
        {"SIGTERM", [] { std::raise(SIGTERM); }},
    };
    for (const Asking &asking : askings) {
        for (const Opening &opening : openings) {
            SCOPED_TRACE(std::string(opening.window) + " open at " + asking.how);
            real.messages.clear();
            TerminationHandler handler([this] { stopProgram(form.get()); });
            EXPECT_EQ(exitWith(opening, asking), 0) << "the request ended the loop";
            EXPECT_EQ(visibleWindows(), QStringList());
            EXPECT_FALSE(form->session().DatabaseOpen());
            const QStringList expected =
                QLatin1String(opening.window) == QLatin1String("QMessageBox") ? QStringList{"Something went wrong"} : QStringList();
            EXPECT_EQ(real.messages, expected) << "nothing went wrong on the way out";
            form.reset();
            clearStopRequest();
        }
    }
}

} // namespace

// A stop while a window of start-up shows (scripted here, so no loop runs): the start-up goes no
// further, the database it was opening is closed whole, and nothing is reported on the way.
class StopAtStartUp : public AppTest {};

TEST_F(StopAtStartUp, AWindowOfStartUpStopsItAndTheProgramEndsCleanly)
{
    const QString path = createActiveDatabase(QStringLiteral("Diary.mdb"), "[Options]\nRemindBirthday=0\n");
    addContactRow(path,
                  {{QStringLiteral("FirstName"), QStringLiteral("Ann")},
                   {QStringLiteral("BirthdayFlag"), 1},
                   {QStringLiteral("Birthday"), oleDay(QDate::currentDate())}},
                  QStringLiteral("Ann"));
    const QByteArray settings = settingsBytes();
    struct Case {
        const char *window;
        QByteArray settings;
    };
    const Case cases[] = {
        {"TipForm", "[Options]\nShowTipsOnStartup=1\n"},
        {"BirthdayForm", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        writeSettings(c.settings + settings);
        prompts.messages.clear();
        prompts.dialogs.clear();
        prompts.onDialog = [&](const QString &name) {
            if (name == QLatin1String(c.window))
                stopProgram(form.get());
            return false;
        };
        makeForm();
        form->show();
        EXPECT_TRUE(prompts.dialogs.contains(QLatin1String(c.window)));
        EXPECT_TRUE(form->starting()) << "start-up went no further";
        EXPECT_TRUE(form->isVisible()) << "closed once start-up has unwound";
        EXPECT_EQ(runUntilExit(*form), 0);
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->session().DatabaseOpen());
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.value(0).text.toStdString();
        form.reset();
        DatabaseFileLock probe;
        EXPECT_TRUE(probe.acquire(path)) << "the file is free";
    }
}
