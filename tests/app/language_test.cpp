/*
 * Checks how a language is chosen, how its file is read and how its texts reach the windows, from
 * single functions up to the running program. The first tests pass an IniFile straight to the
 * language functions, with a sample window to receive the texts. The later ones write language
 * files before the main window is made, switch through its menu or applyLanguage(), and compare
 * captions, messages, lists, the editor's language and the stored setting. The editor's language
 * and the registered lists outlive a window, so the fixture resets them after each test.
 */
#include "visibletexts.h"
#include "app/language.h"
#include "organizer/alarms.h"
#include "organizer/ui/alarmsform.h"
#include "tree/ui/passwordform.h"
#include "tree/ui/itemtreemodel.h"
#include "app/ui/languageapplier.h"
#include "app/ui/optionsform.h"
#include "app/ui/tipform.h"
#include "appfixture.h"
#include "calendarcheck.h"
#include "core/builtinlists.h"
#include "core/interfacetexts.h"
#include "tree/properties.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kp;
using namespace kp::test;

namespace {

// Writes the bytes as they are given, with no encoding step, so a test can hand over text that is
// not UTF-8. The directory belongs to the caller. The file name is fixed, so a second call with
// the same directory replaces the first file.
IniFile iniFrom(QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("Test.lng"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    // Closed before IniFile gets the path, so that the buffered bytes are on the disk when it is
    // read.
    f.close();
    return IniFile(path);
}

// A language file may carry the language's English name or its own: German and Deutsch both answer
// a German locale. The country plays no part, as de_AT shows. The result is the name as it was
// offered, so "russian" comes back in lower case, and an empty string means that nothing offered
// fits.
TEST(LanguageChoice, TheDesktopLanguagePicksAnOfferedFileByEitherName)
{
    struct Case {
        const char *locale;
        QStringList offered;
        const char *expected;
    };
    const Case cases[] = {
        {"de_DE", {"Russian", "German"}, "German"},
        {"de_AT", {"Deutsch"}, "Deutsch"},
        {"ru_RU", {"russian"}, "russian"},
        {"fr_FR", {"German", "Russian"}, ""},
        {"C", {"German"}, ""},
        {"de_DE", {}, ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(language::fromDesktopLocale(QLocale(QString::fromLatin1(c.locale)), c.offered),
                  QString::fromLatin1(c.expected))
            << c.locale;
    }
}

// No entry in the table is a different answer from a text: the result then holds no value. That
// case matters for a file named Deutsch, which changes the captions but not the editor's language,
// as a test further down checks.
TEST(LanguageChoice, TheEditorLanguageFollowsItsTable)
{
    EXPECT_EQ(language::editorLanguageFor(QStringLiteral("English")), QStringLiteral("English (US)"));
    EXPECT_EQ(language::editorLanguageFor(QStringLiteral("French")), QStringLiteral("Francais"));
    EXPECT_EQ(language::editorLanguageFor(QStringLiteral("Dutch")), QStringLiteral("Dutch (NL)"));
    EXPECT_FALSE(language::editorLanguageFor(QStringLiteral("Deutsch")));
    EXPECT_FALSE(language::editorLanguageFor(QStringLiteral("german"))) << "names match exactly";
    EXPECT_EQ(language::qtTranslationCode(QStringLiteral("German")), QStringLiteral("de"));
    EXPECT_EQ(language::qtTranslationCode(QStringLiteral("English (US)")), QString());
}

TEST(LanguageStrings, KeysPresentReplaceTextsAndQuotesKeepSpaces)
{
    QTemporaryDir dir;
    // The section and the first key are in lower case and must still be found. The quotes around
    // the second value are dropped while the space inside them stays. UnknownString names no text
    // of the program and must do no harm.
    const IniFile file = iniFrom(dir, "[strings]\nerrorstring=Fehler\nFoundString=\" Einträge.\"\n"
                                      "TrashString=\nUnknownString=x\n");
    InterfaceTexts texts;
    // Not the built-in text, so the check below can tell a text that was kept from one that was
    // reset to its default.
    texts.setText(QStringLiteral("WarningString"), QStringLiteral("Achtung")); // from an earlier language
    language::readStrings(file, texts);
    EXPECT_EQ(texts.error(), QStringLiteral("Fehler"));
    EXPECT_EQ(texts.text(QStringLiteral("FoundString")), QString::fromUtf8(" Einträge."));
    EXPECT_EQ(texts.warning(), QStringLiteral("Achtung")) << "a missing key keeps the present text";
    EXPECT_EQ(texts.text(QStringLiteral("TrashString")), QString()) << "a present key replaces, empty too";
    EXPECT_EQ(texts.text(QStringLiteral("QuestionString")), QStringLiteral("Question"));
}

// A window with one component of each kind, and a window docked into it.
class SampleWindow : public QWidget {
public:
    // Object names are the keys of a language file, so the parts under test get one, and the
    // window's own name is the section. The docked window holds a label with the same name as one
    // in its host, which shows whether the two sections are kept apart. The parts belong to their
    // Qt parents.
    SampleWindow()
    {
        setObjectName(QStringLiteral("SampleForm"));
        setWindowTitle(QStringLiteral("Sample"));
        auto *layout = new QVBoxLayout(this);
        bar = new QMenuBar(this);
        layout->addWidget(bar);
        fileMenu = bar->addMenu(QStringLiteral("&File"));
        fileMenu->setObjectName(QStringLiteral("FileMenu"));
        mainAction = fileMenu->addAction(QStringLiteral("Open"));
        mainAction->setObjectName(QStringLiteral("OpenAction"));
        // Set explicitly, because an action without a tool tip reports its text as one. The test
        // could not tell then whether the tip had been written.
        mainAction->setToolTip(QStringLiteral("Open"));
        popup = new QMenu(this);
        popup->setObjectName(QStringLiteral("SamplePopupMenu"));
        popupAction = popup->addAction(QStringLiteral("Copy"));
        popupAction->setObjectName(QStringLiteral("CopyAction"));
        popupAction->setToolTip(QStringLiteral("Copy hint"));
        // Belongs to the window but is added to no menu, which is the case where a matching key
        // must be passed over.
        hidden = new QAction(QStringLiteral("Hidden"), this);
        hidden->setObjectName(QStringLiteral("HiddenAction"));
        label = new QLabel(QStringLiteral("Name"), this);
        label->setObjectName(QStringLiteral("NameLabel"));
        picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("Picture"));
        // The label needs a real picture: setting a text on a QLabel drops its pixmap, so a
        // wrongly applied key would be seen twice, in the text and in the lost picture.
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        picture->setPixmap(pixmap);
        check = new QCheckBox(QStringLiteral("Check"), this);
        check->setObjectName(QStringLiteral("CheckBox"));
        tool = new QToolButton(this);
        tool->setObjectName(QStringLiteral("SpeedButton"));
        tool->setText(QStringLiteral("T"));
        tool->setToolTip(QStringLiteral("Tool hint"));
        tabs = new QTabWidget(this);
        tabs->setObjectName(QStringLiteral("PageControl"));
        auto *page = new QWidget;
        // The page carries the name while the tab widget carries the caption, so the text has to
        // find its way from the page to its tab. The page starts without a parent; addTab() takes
        // it over.
        page->setObjectName(QStringLiteral("FirstTabSheet"));
        tabs->addTab(page, QStringLiteral("First"));
        // A plain child widget with a form's name. Nothing else marks it as a window of its own.
        docked = new QWidget(this);
        docked->setObjectName(QStringLiteral("DockedForm"));
        dockedLabel = new QLabel(QStringLiteral("Docked"), docked);
        dockedLabel->setObjectName(QStringLiteral("NameLabel"));
        // The casts give the braced list one element type; pointers to different classes would not
        // be deduced. The docked widget already has that type.
        for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(picture),
                           static_cast<QWidget *>(check), static_cast<QWidget *>(tool),
                           static_cast<QWidget *>(tabs), docked})
            layout->addWidget(w);
    }
    QMenuBar *bar;
    QMenu *fileMenu, *popup;
    QAction *mainAction, *popupAction, *hidden;
    QLabel *label, *picture, *dockedLabel;
    QCheckBox *check;
    QToolButton *tool;
    QTabWidget *tabs;
    QWidget *docked;
};

// The file has a key for nearly every part, also for those that must not change, so a check that a
// text stayed is not met merely because the key was missing. NotThere matches no part at all.
TEST(LanguageApplier, EachKindOfComponentTakesItsText)
{
    SampleWindow w;
    QTemporaryDir dir;
    const IniFile file = iniFrom(dir,
        "[SampleForm]\nFileMenu=&Datei\nOpenAction=Öffnen\nCopyAction=Kopieren\nHiddenAction=Versteckt\n"
        "namelabel=Name:\nPicture=Bild\nCheckBox=\nSpeedButton=Werkzeug\nFirstTabSheet=Erste\n"
        "SamplePopupMenu=Menü\nNotThere=x\n"
        "[DockedForm]\nDockedForm=Angedockt\nNameLabel=Angedockt:\n");
    // The docked window is listed beside its host because its parts do not count among the host's.
    // Left out, its label would keep the designed text.
    languageui::applyToWindows(file, {&w, w.docked});

    EXPECT_EQ(w.windowTitle(), QStringLiteral("Sample")) << "no key named like the window";
    EXPECT_EQ(w.fileMenu->title(), QStringLiteral("&Datei"));
    // The tip is the caption without its mnemonic mark: "&Datei" becomes "Datei".
    EXPECT_EQ(w.fileMenu->menuAction()->toolTip(), QStringLiteral("Datei"));
    EXPECT_EQ(w.mainAction->text(), QString::fromUtf8("Öffnen"));
    EXPECT_EQ(w.mainAction->toolTip(), QString::fromUtf8("Öffnen")) << "main menu items take the hint too";
    EXPECT_EQ(w.popupAction->text(), QStringLiteral("Kopieren"));
    EXPECT_EQ(w.popupAction->toolTip(), QStringLiteral("Copy hint")) << "popup items take the caption only";
    EXPECT_EQ(w.hidden->text(), QStringLiteral("Hidden")) << "an action in no menu shows no text";
    EXPECT_EQ(w.label->text(), QStringLiteral("Name:")) << "keys match without regard to case";
    EXPECT_TRUE(w.picture->text().isEmpty()) << "a picture shows no text";
    EXPECT_FALSE(w.picture->pixmap().isNull());
    EXPECT_EQ(w.check->text(), QStringLiteral("Check")) << "an empty value leaves the text";
    // For a tool button the value goes to the hint, and the text on its face stays "T".
    EXPECT_EQ(w.tool->toolTip(), QStringLiteral("Werkzeug"));
    EXPECT_EQ(w.tool->text(), QStringLiteral("T"));
    EXPECT_EQ(w.tabs->tabText(0), QStringLiteral("Erste"));
    EXPECT_EQ(w.popup->title(), QString()) << "a popup menu itself shows no text";
    EXPECT_EQ(w.docked->windowTitle(), QStringLiteral("Angedockt"));
    EXPECT_EQ(w.dockedLabel->text(), QStringLiteral("Angedockt:")) << "a docked window reads its own section";
}

TEST(LanguageApplier, WindowsAreFoundTopLevelAndDocked)
{
    // None of these windows is shown, so the search must not depend on visibility.
    SampleWindow w;
    QWidget stray;
    stray.setObjectName(QStringLiteral("Stray"));
    const QList<QWidget *> found = languageui::windows();
    EXPECT_TRUE(found.contains(&w));
    EXPECT_TRUE(found.contains(w.docked));
    EXPECT_FALSE(found.contains(&stray)) << "only windows named as forms";
    const QList<QObject *> parts = languageui::components(&w);
    EXPECT_TRUE(parts.contains(w.label));
    // Both labels are called NameLabel. If the host also listed the docked one, a key of the
    // host's section would rename both.
    EXPECT_FALSE(parts.contains(w.dockedLabel)) << "a docked window owns its own components";
}

TEST(LanguageApplier, AFileThatIsNotUtf8IsReadAsWindows1252)
{
    SampleWindow w;
    QTemporaryDir dir;
    // The byte FC cannot occur in UTF-8, which rules that encoding out. The byte 80 is the euro
    // sign in Windows-1252 but a control character in Latin-1, so it tells those two apart. The
    // literal is split before the last "e" because that letter is a hex digit and would otherwise
    // be read as part of the escape.
    const IniFile file = iniFrom(dir, "[SampleForm]\nSampleForm=Beispiel f\xFCr \x80\nNameLabel=Gr\xF6\xDF" "e\n");
    languageui::applyToWindows(file, {&w});
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Beispiel für €"));
    EXPECT_EQ(w.label->text(), QString::fromUtf8("Größe"));
}

class LanguageTest : public AppTest {
protected:
    // Both are shared by the whole process, not held by the window. Without the reset a later test
    // would start with this one's lists and editor language.
    void TearDown() override
    {
        builtinlists::clear();
        languageui::setEditorLanguage(QStringLiteral("English (US)"));
        AppTest::TearDown();
    }
    // Text and tool tip of the actions below the main window, in the order Qt finds them. Two
    // results can be compared as long as no action was added or removed in between.
    QStringList actionTexts() const
    {
        QStringList texts;
        for (QAction *a : form->findChildren<QAction *>())
            texts << a->text() + QLatin1Char('|') + a->toolTip();
        return texts;
    }
};

// Captions come from the file's content, but the editor's language comes from its name. One key is
// therefore enough to change the title, switch the editor to German and store the choice, while
// other captions and messages stay as they were.
TEST_F(LanguageTest, AFileWithOnlyTheMainCaptionChangesOnlyThatAndSwitchesTheEditor)
{
    writeLanguage(QStringLiteral("German"), "[MainForm]\nMainForm=Korvel Notizblock\n");
    makeForm();
    const QStringList before = actionTexts();
    const QString optionsCaption = form->tool<TOptionsForm>(QStringLiteral("OptionsAction"))->windowTitle();
    QAction *item = nullptr;
    for (QAction *a : form->languageMenu()->actions())
        if (a->text() == QLatin1String("German"))
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvel Notizblock"));
    EXPECT_EQ(actionTexts(), before);
    EXPECT_EQ(form->tool<TOptionsForm>(QStringLiteral("OptionsAction"))->windowTitle(), optionsCaption);
    EXPECT_EQ(form->texts().error(), QStringLiteral("Error"));
    EXPECT_EQ(languageui::editorLanguage(), QStringLiteral("German"));
    EXPECT_EQ(form->settings().language, QStringLiteral("German"));
    EXPECT_EQ(settingsNow().readString(QStringLiteral("General"), QStringLiteral("Language")), "German");
}

// The name Deutsch has no entry in the editor's table, so the editor stays at English (US)
// although the captions and the messages are both taken from the file.
TEST_F(LanguageTest, DeutschIsOfferedAndLeavesTheEditorLanguageAlone)
{
    writeLanguage(QStringLiteral("Deutsch"), "[OptionsForm]\nOptionsForm=Einstellungen\nCancelButton=Abbrechen\n"
                                             "[Strings]\nErrorString=Fehler\n");
    makeForm();
    // Guards the indexed access below. English is listed without a file and comes first, so one
    // written file makes two entries.
    ASSERT_EQ(form->languageMenu()->actions().size(), 2);
    EXPECT_EQ(form->languageMenu()->actions()[0]->text(), QStringLiteral("English"));
    EXPECT_EQ(form->languageMenu()->actions()[1]->text(), QStringLiteral("Deutsch"));
    form->languageMenu()->actions()[1]->trigger();
    EXPECT_EQ(form->tool<TOptionsForm>(QStringLiteral("OptionsAction"))->windowTitle(), QStringLiteral("Einstellungen"));
    EXPECT_EQ(form->tool<TOptionsForm>(QStringLiteral("OptionsAction"))->CancelButton->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(form->texts().error(), QStringLiteral("Fehler"));
    EXPECT_EQ(languageui::editorLanguage(), QStringLiteral("English (US)"));
}

TEST_F(LanguageTest, AMissingFileChangesNothingAndWritesNothing)
{
    makeForm();
    const QString title = form->windowTitle();
    // No file of that name was written. The request must leave the title and the setting in memory
    // alone, and must not even create a settings file.
    form->applyLanguage(QStringLiteral("Klingon"));
    EXPECT_EQ(form->windowTitle(), title);
    EXPECT_EQ(form->settings().language, QString());
    EXPECT_FALSE(QFile::exists(paths::settingsFile()));
}

TEST_F(LanguageTest, AnUnreadableFileIsReportedAndChangesNothing)
{
    // Kept as an array because the text holds zero bytes: a QByteArray made from a plain string
    // would end at the first one. Taking one off sizeof removes the terminator and leaves the two
    // written zeros.
    static const char broken[] = "[MainForm]\nMainForm=X\n\0\0";
    writeLanguage(QStringLiteral("Broken"), QByteArray(broken, sizeof(broken) - 1));
    makeForm();
    form->applyLanguage(QStringLiteral("Broken"));
    // Stops here if nothing was reported, since the next line reads the first message.
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvel Pad"));
    EXPECT_EQ(form->settings().language, QString());
}

TEST_F(LanguageTest, RussianRunsTheRegisteredListsAndOtherLanguagesDoNot)
{
    // Starts from an empty registry, so lists registered earlier do not run along with the one
    // added here.
    builtinlists::clear();
    QComboBox reminder;
    reminder.addItems({QStringLiteral("No remind"), QStringLiteral("0 minutes")});
    // The callback refers to a local combo box, so it must not run once this test has ended.
    // TearDown() empties the registry before another test can switch languages.
    builtinlists::add(QStringLiteral("Russian"), [&reminder] {
        reminder.clear();
        reminder.addItems({QString::fromUtf8("Не напоминать"), QString::fromUtf8("0 минут")});
    });
    // Both files have an empty section, so whatever happens to the list follows from the
    // language's name and not from a text in the file.
    writeLanguage(QStringLiteral("German"), "[MainForm]\n");
    writeLanguage(QStringLiteral("Russian"), "[MainForm]\n");
    makeForm();
    form->applyLanguage(QStringLiteral("German"));
    EXPECT_EQ(reminder.itemText(0), QStringLiteral("No remind"));
    form->applyLanguage(QStringLiteral("Russian"));
    EXPECT_EQ(reminder.itemText(0), QString::fromUtf8("Не напоминать"));
    // Still two entries: the list was replaced, not added to.
    EXPECT_EQ(reminder.count(), 2);
    EXPECT_EQ(languageui::editorLanguage(), QStringLiteral("Russian"));
}

TEST_F(LanguageTest, AtStartTheStoredLanguageIsAppliedWithoutRewritingIt)
{
    writeLanguage(QStringLiteral("German"), "[TipForm]\nNextTipButton=Nächster Tipp\n[Strings]\nWarningString=Warnung\n");
    // The tips are switched off so that no tip window comes up when the main window is shown.
    writeSettings("[General]\nLanguage=German\n[Options]\nShowTipsOnStartup=0\n");
    // The whole file is compared, so a start that writes the language back in another layout or
    // adds a key is noticed as well.
    const QByteArray before = settingsBytes();
    makeForm();
    form->show();
    EXPECT_EQ(form->tool<TTipForm>(QStringLiteral("TipOfTheDayAction"))->NextTipButton->text(), QString::fromUtf8("Nächster Tipp"));
    EXPECT_EQ(form->texts().warning(), QStringLiteral("Warnung"));
    EXPECT_EQ(settingsBytes(), before);
}

// Collects the texts the windows show as entries of the form window/component, then looks for a
// value for each in both shipped files. A new caption in one of these windows therefore needs a
// line in both files before this test passes again.
TEST_F(LanguageTest, TheShippedLanguagesCoverEveryVisibleTextAndEveryMessage)
{
    makeForm();
    const QStringList needed = visibleTexts({QStringLiteral("MainForm"), QStringLiteral("NotesForm"), QStringLiteral("AboutForm"), QStringLiteral("OptionsForm"),
                                  QStringLiteral("TipForm"), QStringLiteral("PasswordForm"), QStringLiteral("PropertiesForm"),
                                  QStringLiteral("SearchForm"), QStringLiteral("DatabaseManagerForm"), QStringLiteral("WaitForm")});
    // These samples guard the collection itself. If it came back short or empty, the loop below
    // would have little to check and would pass all the same.
    ASSERT_TRUE(needed.contains(QStringLiteral("MainForm/AddFolderAction")));
    ASSERT_TRUE(needed.contains(QStringLiteral("OptionsForm/GeneralTabSheet")));
    ASSERT_TRUE(needed.contains(QStringLiteral("TipForm/TipForm")));
    ASSERT_TRUE(needed.contains(QStringLiteral("NotesForm/rvActionFontBold")));
    ASSERT_TRUE(needed.contains(QStringLiteral("MainForm/FontStyleMenu")));
    ASSERT_TRUE(needed.contains(QStringLiteral("PasswordForm/PasswordLabel")));
    ASSERT_TRUE(needed.contains(QStringLiteral("PropertiesForm/FileLabel")));
    ASSERT_TRUE(needed.contains(QStringLiteral("PropertiesForm/ConfirmLabel")));
    ASSERT_TRUE(needed.contains(QStringLiteral("SearchForm/TextToFindLabel")));
    ASSERT_TRUE(needed.contains(QStringLiteral("MainForm/FindAction")));
    ASSERT_TRUE(needed.contains(QStringLiteral("DatabaseManagerForm/NewDatabaseAction")));
    ASSERT_TRUE(needed.contains(QStringLiteral("WaitForm/WaitLabel")));
    const QString shipped = QStringLiteral(KP_FIXTURES_DIR "/../../data/Languages/");
    for (const char *name : {"German", "Russian"}) {
        SCOPED_TRACE(name);
        const IniFile file(shipped + QString::fromLatin1(name) + QStringLiteral(".lng"));
        // A file that cannot be read ends the test here, instead of failing once for each text.
        ASSERT_TRUE(file.loadError().isEmpty());
        for (const QString &entry : needed) {
            // "MainForm/AddFolderAction" gives the section MainForm and the key AddFolderAction.
            // The key is all that follows the first slash.
            const QString section = entry.section(QLatin1Char('/'), 0, 0);
            const QString key = entry.section(QLatin1Char('/'), 1);
            EXPECT_FALSE(language::value(file, section, key).isEmpty()) << entry.toStdString();
        }
        for (const QString &key : InterfaceTexts::keys())
            EXPECT_FALSE(language::value(file, QStringLiteral("Strings"), key).isEmpty()) << key.toStdString();
        // A leading space is part of the text.
        EXPECT_TRUE(language::value(file, QStringLiteral("Strings"), QStringLiteral("FoundString")).startsWith(QLatin1Char(' ')));
    }
}

// The texts a German file changes, and where each shows.
const QByteArray germanFile = "[MainForm]\nMainForm=Korvel Notizblock\nFileMenu=&Datei\nAddFolderAction=Ordner hinzufügen\n"
                              "[OptionsForm]\nStartupWithWindowsCheckBox=Beim Anmelden starten\n"
                              "[PasswordForm]\nPasswordLabel=Kennwort\n"
                              "[Strings]\nErrorString=Fehler\nRecycleBinString=Papierkorb\n";

// The names in menu order, or just the ticked ones. Returning a list lets the checks demand
// exactly one tick: two ticked languages, or none, would not equal a list of one name.
QStringList languageEntries(QMenu *menu, bool checkedOnly = false)
{
    QStringList names;
    for (QAction *a : menu->actions())
        if (!checkedOnly || a->isChecked())
            names << a->text();
    return names;
}

// Gives null when the menu has no such entry. The calls below use the result at once, so the file
// has to be written before the window is made.
QAction *languageEntry(QMenu *menu, const QString &name)
{
    for (QAction *a : menu->actions())
        if (a->text() == name)
            return a;
    return nullptr;
}

// Walks through German, Russian, English, German and English again in one window, so that texts
// left over from an earlier language would show up.
TEST_F(LanguageTest, EnglishIsOfferedAndBringsBackTheDesignedTexts)
{
    writeLanguage(QStringLiteral("German"), germanFile);
    writeLanguage(QStringLiteral("Russian"), "[MainForm]\nAddFolderAction=Добавить папку\n");
    makeForm();
    QMenu *menu = form->languageMenu();
    QStringList offered = languageEntries(menu);
    ASSERT_FALSE(offered.isEmpty());
    // English has its fixed place at the top. The files are sorted before the comparison, so the
    // order in which they are listed does not matter.
    EXPECT_EQ(offered.takeFirst(), QStringLiteral("English"));
    offered.sort();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("German"), QStringLiteral("Russian")}));
    EXPECT_EQ(languageEntries(menu, true), QStringList{QStringLiteral("English")}) << "the language in use";

    QMenu *fileMenu = form->FileMenu;
    // Remembered before any switch, because the way back to English has to restore the tip along
    // with the text.
    const QString addFolderTip = form->AddFolderAction->toolTip();
    languageEntry(menu, QStringLiteral("German"))->trigger();
    EXPECT_EQ(languageEntries(menu, true), QStringList{QStringLiteral("German")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvel Notizblock"));
    EXPECT_EQ(fileMenu->title(), QStringLiteral("&Datei"));
    // Russian is laid over German without going through English first, and its file names just one
    // action. That is why the File menu still reads "&Datei" afterwards.
    languageEntry(menu, QStringLiteral("Russian"))->trigger();
    EXPECT_EQ(languageEntries(menu, true), QStringList{QStringLiteral("Russian")});
    EXPECT_EQ(fileMenu->title(), QStringLiteral("&Datei")) << "a text the file does not name stays";

    // No English file was written, so these texts have to come from the program itself. They
    // include windows other than the main one, the messages and the editor's language.
    languageEntry(menu, QStringLiteral("English"))->trigger();
    EXPECT_EQ(languageEntries(menu, true), QStringList{QStringLiteral("English")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvel Pad"));
    EXPECT_EQ(fileMenu->title(), QStringLiteral("&File"));
    EXPECT_EQ(form->AddFolderAction->text(), QStringLiteral("Add Folder"));
    EXPECT_EQ(form->AddFolderAction->toolTip(), addFolderTip);
    EXPECT_EQ(form->tool<TOptionsForm>(QStringLiteral("OptionsAction"))->StartupWithWindowsCheckBox->text(), QStringLiteral("Start when I log in"));
    EXPECT_EQ(form->passwordForm()->findChild<QLabel *>(QStringLiteral("PasswordLabel"))->text(), QStringLiteral("Password"));
    EXPECT_EQ(form->texts().error(), QStringLiteral("Error"));
    EXPECT_EQ(languageui::editorLanguage(), QStringLiteral("English (US)"));
    EXPECT_EQ(form->settings().language, QStringLiteral("English"));
    EXPECT_EQ(settingsNow().readString(QStringLiteral("General"), QStringLiteral("Language")), "English");

    // German again after English: the file's texts, and English once more the designed ones.
    languageEntry(menu, QStringLiteral("German"))->trigger();
    EXPECT_EQ(form->passwordForm()->findChild<QLabel *>(QStringLiteral("PasswordLabel"))->text(), QStringLiteral("Kennwort"));
    form->applyLanguage(QStringLiteral("English"));
    EXPECT_EQ(form->passwordForm()->findChild<QLabel *>(QStringLiteral("PasswordLabel"))->text(), QStringLiteral("Password"));
}

TEST_F(LanguageTest, EnglishPutsTheDesignedListsBack)
{
    writeLanguage(QStringLiteral("Russian"), "[MainForm]\n");
    makeForm();
    QComboBox *reminder = form->alarmsForm()->TimeBeforeComboBox;
    const QStringList designed = organizer::reminderCaptions();
    // Refilling a combo box loses its current entry, so this choice has to be put back after both
    // switches.
    reminder->setCurrentIndex(3);
    form->applyLanguage(QStringLiteral("Russian"));
    // It is enough that the first caption differs: this proves the list really changed, so the
    // comparison after English means something.
    EXPECT_NE(reminder->itemText(0), designed[0]);
    form->applyLanguage(QStringLiteral("English"));
    QStringList now;
    for (int i = 0; i < reminder->count(); ++i)
        now << reminder->itemText(i);
    EXPECT_EQ(now, designed);
    EXPECT_EQ(reminder->currentIndex(), 3) << "the chosen lead time stays";
}

// The tick follows the language really in use, not the name in the settings. Klingon is stored but
// has no file, so English stays ticked.
TEST_F(LanguageTest, TheStoredLanguageIsTickedAtStartAndAMissingOneLeavesEnglishTicked)
{
    writeLanguage(QStringLiteral("German"), germanFile);
    writeSettings("[General]\nLanguage=German\n[Options]\nShowTipsOnStartup=0\n");
    makeForm();
    form->show();
    EXPECT_EQ(languageEntries(form->languageMenu(), true), QStringList{QStringLiteral("German")});
    // The first window goes before the settings are rewritten, so the second one makes a start of
    // its own from the new text.
    form.reset();
    writeSettings("[General]\nLanguage=Klingon\n[Options]\nShowTipsOnStartup=0\n");
    makeForm();
    form->show();
    EXPECT_EQ(languageEntries(form->languageMenu(), true), QStringList{QStringLiteral("English")});
}

// The same node is used before and after the switches, so the new title must reach it where it
// stands. Its record and what the model gives the view are both checked.
TEST_F(LanguageTest, TheRecycleBinIsRenamedAtOnce)
{
    writeLanguage(QStringLiteral("German"), germanFile);
    createActiveDatabase(QStringLiteral("Tree.mdb"));
    showForm();
    TreeNode *bin = form->workspace().state().binNode();
    ASSERT_NE(bin, nullptr);
    // Holds only while the view uses the item model directly. With a proxy model in between, this
    // cast would be wrong.
    auto *model = static_cast<ItemTreeModel *>(form->treeView()->model());
    EXPECT_EQ(model->data(model->indexOf(bin), Qt::DisplayRole).toString(), QStringLiteral("Recycle Bin"));
    form->applyLanguage(QStringLiteral("German"));
    EXPECT_EQ(bin->record->Title, QStringLiteral("Papierkorb"));
    EXPECT_EQ(model->data(model->indexOf(bin), Qt::DisplayRole).toString(), QStringLiteral("Papierkorb"));
    form->applyLanguage(QStringLiteral("English"));
    EXPECT_EQ(model->data(model->indexOf(bin), Qt::DisplayRole).toString(), QStringLiteral("Recycle Bin"));
}

// A language changes texts only: dates and times, month names and the week's first day stay
// the system's through any switch and back, the calendar highlights the day it shows, and
// the caption keeps the shown item's title before the program's name in the language.
TEST_F(LanguageTest, SwitchingLanguagesChangesOnlyTexts)
{
    writeLanguage(QStringLiteral("German"), germanFile);
    writeLanguage(QStringLiteral("Russian"), "[MainForm]\n");
    const QString path = createActiveDatabase(QStringLiteral("Tree.mdb"));
    {
        // The block closes the connection before the program opens the same file.
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        // The two rows name each other: the item's LinkID is the note's ID 1001, and the note's
        // OwnerID is the item's ID 1.
        c.execute(QStringLiteral("insert into Notes (ID, OwnerID, Memo) values (1001, 1, 'x')"));
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 1, 0, 0, 'Ann', '', 1001)"));
    }
    showForm();
    selectItem(QStringLiteral("Ann"));
    QCalendarWidget *calendar = form->alarmsForm()->MonthCalendar;
    calendar->setSelectedDate(QDate(2026, 12, 15));
    // This is the name Qt itself gives the button inside its calendar, not one set by the program.
    // The check after it catches a Qt that names it differently.
    auto *monthButton = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(monthButton, nullptr);
    struct Look {
        QString created, date, month, caption;
        Qt::DayOfWeek firstDay;
        int highlighted;
    };
    // The date text gets a fresh set of English messages, so wording from the language file cannot
    // change it and a difference can come from the date format alone.
    const auto look = [&] {
        InterfaceTexts english;
        return Look{ItemProperties::creationDateText(QVariant(46371.79), english),
                    QLocale().toString(QDate(2026, 12, 15), QLocale::ShortFormat), monthButton->text(),
                    form->windowTitle(), calendar->firstDayOfWeek(), highlightedDay(calendar)};
    };
    // Taken before any switch and used as the expected state for all rounds.
    const Look system = look();
    EXPECT_EQ(system.firstDay, QLocale::system().firstDayOfWeek());
    EXPECT_EQ(system.highlighted, 15);
    EXPECT_EQ(system.caption, QStringLiteral("Ann - Korvel Pad"));
    // English stands between German and Russian for a reason: the Russian file has no caption of
    // its own, so straight after German the title would still be the German one.
    for (const char *name : {"German", "English", "Russian", "German", "English"}) {
        SCOPED_TRACE(name);
        form->applyLanguage(QString::fromLatin1(name));
        Look now = look();
        if (QLatin1String(name) == QLatin1String("German")) {
            EXPECT_EQ(now.caption, QStringLiteral("Ann - Korvel Notizblock"));
            // The German caption has been checked by now. It is set back so that the comparisons
            // below hold for all the languages alike.
            now.caption = system.caption;
        }
        EXPECT_EQ(now.created, system.created);
        EXPECT_EQ(now.date, system.date);
        EXPECT_EQ(now.month, system.month);
        EXPECT_EQ(now.caption, system.caption);
        EXPECT_EQ(now.firstDay, system.firstDay);
        EXPECT_EQ(now.highlighted, system.highlighted);
    }
}

} // namespace
