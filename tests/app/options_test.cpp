/*
 * Checks how options travel from the dialog to memory, the settings file and the running program.
 * storeOptions() is first tested alone: it compares typed values with the current Settings, writes
 * those that changed to the IniFile and calls the matching effect. Number parsing, tree font and
 * colour storage and the autostart entry follow, then the same paths through the real dialog of a
 * main window with scripted prompts. Order matters throughout, since values handled before a
 * failing one stay stored.
 */
#include "app/autostart.h"
#include "app/options.h"
#include "app/themes.h"
#include "app/ui/optionsform.h"
#include "appfixture.h"
#include "core/errors.h"
#include "core/settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>

using namespace kp;
using namespace kp::test;

namespace {

// Needs no window. The ini file doesn't exist until something is written, so QFile::exists(path())
// tells whether a call stored anything, and a fresh Settings holds the defaults, such as 2 days
// for birthdays.
class StoreOptionsTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("KorvelPad.ini")); }
    QTemporaryDir dir;
    Settings settings;
};

TEST_F(StoreOptionsTest, UnchangedValuesWriteNothingAndCallNothing)
{
    IniFile ini(path());
    int effects = 0;
    // The callbacks stand in the order autostart, tray, theme. All three count into one number, so
    // a call to any of them fails the test.
    OptionsEffects e{[&](bool) { ++effects; }, [&] { ++effects; }, [&] { ++effects; }};
    OptionsValues v = optionsFromSettings(settings);
    // The text is compared by its number and not by its characters, so the blanks don't count as a
    // change.
    v.remindBirthdayText = QStringLiteral(" 2 "); // the same number, typed with blanks
    storeOptions(v, settings, ini, e);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(effects, 0);
}

TEST_F(StoreOptionsTest, EachChangedValueWritesOnlyItsKey)
{
    struct Case {
        const char *name;
        std::function<void(OptionsValues &)> change;
        const char *section, *key, *value;
    };
    const Case cases[] = {
        {"startup", [](OptionsValues &v) { v.startupWithWindows = true; }, "Options", "StartupWithWindows", "1"},
        {"minimized", [](OptionsValues &v) { v.runMinimized = true; }, "Options", "RunMinimized", "1"},
        {"tray", [](OptionsValues &v) { v.minimizeToTray = false; }, "Options", "MinimizeToTray", "0"},
        {"x", [](OptionsValues &v) { v.xMinimize = true; }, "Options", "XMinimize", "1"},
        {"tips", [](OptionsValues &v) { v.showTipsOnStartup = false; }, "Options", "ShowTipsOnStartup", "0"},
        {"theme", [](OptionsValues &v) { v.theme = QStringLiteral("Office2003"); }, "General", "Theme", "Office2003"},
        {"birthday", [](OptionsValues &v) { v.remindBirthdayText = QStringLiteral("7"); }, "Options", "RemindBirthday", "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file and with fresh defaults, or the key written by the case
        // before would appear in the text compared below.
        QFile::remove(path());
        Settings s;
        IniFile ini(path());
        OptionsValues v = optionsFromSettings(s);
        c.change(v);
        // No callbacks are set here, although the startup, tray and theme cases would use them, so
        // storeOptions() has to cope with empty ones.
        storeOptions(v, s, ini, {});
        const QByteArray expected = QByteArray("[") + c.section + "]\n" + c.key + "=" + c.value + "\n";
        // The whole text is compared, so one key too many fails as well. The theme case must give
        // exactly [General] and Theme=Office2003.
        EXPECT_EQ(ini.serialize(), expected);
        EXPECT_EQ(optionsFromSettings(s).remindBirthdayText, v.remindBirthdayText.trimmed());
        EXPECT_EQ(s.theme, v.theme);
        EXPECT_EQ(s.startupWithWindows, v.startupWithWindows);
        EXPECT_EQ(s.minimizeToTray, v.minimizeToTray);
        EXPECT_EQ(s.showTipsOnStartup, v.showTipsOnStartup);
    }
}

TEST_F(StoreOptionsTest, ABirthdayTextThatIsNoNumberStopsAfterTheValuesBeforeIt)
{
    IniFile ini(path());
    QStringList calls;
    OptionsEffects e{[&](bool on) { calls << (on ? "autostart on" : "autostart off"); },
                     [&] { calls << "tray"; }, [&] { calls << "theme"; }};
    OptionsValues v = optionsFromSettings(settings);
    v.startupWithWindows = true;
    v.minimizeToTray = false;
    v.theme = QStringLiteral("Stripes");
    v.remindBirthdayText = QStringLiteral("3 days");
    try {
        // The birthday text is converted after the startup, tray and theme values are dealt with.
        // The exception therefore leaves those three stored and applied, while the birthday
        // setting keeps its 2.
        storeOptions(v, settings, ini, e);
        FAIL() << "no conversion error";
    } catch (const Error &err) {
        EXPECT_EQ(err.message(), QStringLiteral("\"3 days\" is not a valid whole number."));
    }
    EXPECT_EQ(calls, QStringList({"autostart on", "tray", "theme"}));
    // A new IniFile reads from disk, which shows that the values were saved before the exception
    // and not just held in ini.
    const IniFile reread(path());
    EXPECT_EQ(reread.readString(QStringLiteral("Options"), QStringLiteral("StartupWithWindows")), "1");
    EXPECT_EQ(reread.readString(QStringLiteral("General"), QStringLiteral("Theme")), "Stripes");
    EXPECT_FALSE(reread.contains(QStringLiteral("Options"), QStringLiteral("RemindBirthday")));
    EXPECT_EQ(settings.remindBirthday, 2);
    EXPECT_EQ(settings.theme, QStringLiteral("Stripes"));
}

// The days ahead of a birthday are 0 to 365: another number is refused and nothing of it is
// stored; a negative number already in the file counts as 0, so birthdays of the day are
// still announced.
TEST_F(StoreOptionsTest, BirthdayDaysStayWithinAYear)
{
    // Both ends of the range, 0 and 365, are accepted; -1 and 366 are the first numbers outside
    // it.
    const struct {
        const char *typed;
        bool refused;
    } cases[] = {{"-1", true}, {"-30", true}, {"366", true}, {"0", false}, {"365", false}, {"3", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        QFile::remove(path());
        Settings s;
        IniFile ini(path());
        OptionsValues v = optionsFromSettings(s);
        v.remindBirthdayText = QString::fromLatin1(c.typed);
        if (c.refused) {
            EXPECT_THROW(storeOptions(v, s, ini, {}), Error);
            EXPECT_EQ(s.remindBirthday, 2);
            EXPECT_FALSE(QFile::exists(path()));
        } else {
            storeOptions(v, s, ini, {});
            EXPECT_EQ(s.remindBirthday, QByteArray(c.typed).toInt());
        }
    }
    // Reading is milder than typing: a number out of range is moved to the nearest limit and not
    // refused, so -5 becomes 0 and 400 becomes 365.
    for (const auto &[stored, read] : {std::pair{"-5", 0}, std::pair{"400", 365}, std::pair{"12", 12}}) {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Options]\nRemindBirthday=") + stored + "\n");
        f.close();
        Settings s;
        s.read(IniFile(path()));
        EXPECT_EQ(s.remindBirthday, read) << stored;
    }
}

TEST_F(StoreOptionsTest, AFailedAutostartEntryStoresNoStartupSetting)
{
    IniFile ini(path());
    OptionsValues v = optionsFromSettings(settings);
    v.startupWithWindows = true;
    OptionsEffects e;
    // The callback runs before the setting is stored. When it throws, neither memory nor file
    // claims an autostart entry that could not be made.
    e.startupWithSystem = [](bool) { throw Error(QStringLiteral("Cannot write the start-up entry")); };
    EXPECT_THROW(storeOptions(v, settings, ini, e), Error);
    EXPECT_FALSE(settings.startupWithWindows);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST(WholeNumberFromText, AcceptsDecimalWholeNumbersOnly)
{
    EXPECT_EQ(wholeNumberFromText(QStringLiteral("14")), 14);
    EXPECT_EQ(wholeNumberFromText(QStringLiteral(" -3 ")), -3);
    EXPECT_EQ(wholeNumberFromText(QStringLiteral("+5")), 5);
    // Blanks around a number are dropped, but not those inside it, as in "1 2". 99999999999 has
    // digits only and is refused because it doesn't fit an int.
    for (const char *bad : {"", " ", "1.5", "0x10", "ten", "99999999999", "1 2"})
        EXPECT_THROW(wholeNumberFromText(QString::fromLatin1(bad)), Error) << bad;
}

TEST_F(StoreOptionsTest, TheTreeFontWritesItsTenKeysInOrderAndBackgroundItsColour)
{
    IniFile ini(path());
    TreeFontSettings f;
    f.charset = 204;
    // Colours are stored with red in the lowest byte: 0x11, 0x22, 0x33 become 0x332211, which is
    // 3351057 in the file, and 0xFF, 0xEE, 0x00 become 0x00EEFF, or 61183.
    f.color = colorFromRgb(0x11, 0x22, 0x33);
    f.height = -13;
    f.name = QStringLiteral("DejaVu Sans");
    f.pitch = 2;
    f.size = 10;
    f.bold = true;
    f.strikeOut = true;
    storeTreeFont(f, settings, ini);
    storeTreeBackground(colorFromRgb(0xFF, 0xEE, 0x00), settings, ini);
    // The styles that are off are written as 0, so a font chosen later without bold also replaces
    // an older 1.
    EXPECT_EQ(ini.serialize(), QByteArray("[Options]\nTreeFontCharset=204\nTreeFontColor=3351057\n"
                                          "TreeFontHeight=-13\nTreeFontName=DejaVu Sans\n"
                                          "TreeFontPitch=2\nTreeFontSize=10\nTreeFontStylefsBold=1\n"
                                          "TreeFontStylefsItalic=0\nTreeFontStylefsUnderline=0\n"
                                          "TreeFontStylefsStrikeOut=1\nTreeBackgroundColor=61183\n"));
    // Read back as the next start reads it.
    Settings next;
    next.read(IniFile(path()));
    // The has... flags tell a stored value from a default, so they must be set after reading.
    EXPECT_TRUE(next.treeFont.hasName && next.treeFont.hasStrikeOut && next.hasTreeBackgroundColor);
    EXPECT_EQ(next.treeFont.name, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(next.treeFont.color, 0x332211);
    EXPECT_EQ(next.treeBackgroundColor, 0x00EEFF);
}

TEST(Autostart, ExecQuotesThePathAsDesktopEntriesRequire)
{
    struct Case {
        const char *path, *exec;
    };
    // Two layers of escaping add up. Inside the quotes, a double quote, backtick, dollar sign or
    // backslash gets a backslash before it; then each backslash is doubled, as in any string of a
    // desktop entry. So $ ends up behind two backslashes, and a single backslash becomes four. A
    // percent sign is doubled because it would otherwise begin a field code.
    const Case cases[] = {
        {"/usr/bin/korvelpad", R"("/usr/bin/korvelpad")"},
        {"/opt/Korvel Pad/bin/korvelpad", R"("/opt/Korvel Pad/bin/korvelpad")"},
        {"/home/a\"b/k", R"("/home/a\\"b/k")"},
        {"/home/$HOME/`x`/k", R"("/home/\\$HOME/\\`x\\`/k")"},
        {"/home/back\\slash/k", R"("/home/back\\\\slash/k")"},
        {"/home/100%/k", R"("/home/100%%/k")"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(autostart::quoteExecArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
    const QByteArray entry = autostart::entryText(QStringLiteral("/opt/Korvel Pad/korvelpad"));
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(entry.contains("\nType=Application\n"));
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Korvel Pad/korvelpad\"\n"));
}

TEST(Autostart, IsWrittenIntoTheConfigFolderAndRemoved)
{
    TempHome home;
    const QString entry = home.filePath(QStringLiteral("config/autostart/korvelpad.desktop"));
    EXPECT_EQ(autostart::entryPath(), entry);
    autostart::setEnabled(false, QStringLiteral("/x")); // nothing there: no error
    autostart::setEnabled(true, QStringLiteral("/usr/bin/korvelpad"));
    ASSERT_TRUE(QFile::exists(entry));
    // Hidden files are listed too, so a temporary file with a leading dot would be found.
    EXPECT_EQ(QDir(QFileInfo(entry).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("korvelpad.desktop")}) << "no temporary file left";
    autostart::setEnabled(false, QStringLiteral("/usr/bin/korvelpad"));
    EXPECT_FALSE(QFile::exists(entry));
}

class OptionsFormTest : public AppTest {
protected:
    // Looks the dialog up in the current form on each call, so no pointer is kept that
    // form.reset() would leave dangling. makeForm() must come first.
    TOptionsForm *options() { return form->tool<TOptionsForm>(QStringLiteral("OptionsAction")); }
    // Opens the dialog as the user would see it, without a modal loop.
    void open()
    {
        options()->show();
        // A failed ASSERT leaves open() but not the test that called it.
        ASSERT_TRUE(options()->isVisible());
    }
};

TEST_F(OptionsFormTest, TheActionOpensTheDialogWhichShowsTheInMemoryValues)
{
    // Luna is not among the offered themes. The combo box shows it as text without adding it to
    // the list, and the program keeps the default look.
    writeSettings("[General]\nTheme=Luna\n[Options]\nXMinimize=1\nMinimizeToTray=0\nRemindBirthday=5\n");
    makeForm();
    ASSERT_TRUE(form->toolAction(QStringLiteral("OptionsAction"))->isEnabled());
    form->toolAction(QStringLiteral("OptionsAction"))->trigger();
    EXPECT_EQ(prompts.dialogs, QStringList{QStringLiteral("OptionsForm")});
    open();
    EXPECT_TRUE(options()->XMinimizeCheckBox->isChecked());
    EXPECT_FALSE(options()->MinimizeToTrayCheckBox->isChecked());
    EXPECT_TRUE(options()->ShowTipsOnStartupCheckBox->isChecked());
    EXPECT_EQ(options()->RemindBirthdayEdit->text(), QStringLiteral("5"));
    EXPECT_EQ(options()->ThemeComboBox->currentText(), QStringLiteral("Luna")) << "a name not offered is shown";
    QStringList offered;
    for (int i = 0; i < options()->ThemeComboBox->count(); ++i)
        offered << options()->ThemeComboBox->itemText(i);
    EXPECT_EQ(offered, themes::names());
    EXPECT_TRUE(qApp->styleSheet().isEmpty()) << "a name not offered looks like Default";
    EXPECT_TRUE(options()->OKButton->isDefault());
}

// A dialog of ours is closed or answered, never minimized or maximized.
TEST_F(OptionsFormTest, NoDialogHasAMinimizeOrMaximizeButton)
{
    makeForm();
    QList<QDialog *> dialogs = form->findChildren<QDialog *>();
    // The size is checked first, because the loop would pass without testing anything if no
    // dialogs were found.
    ASSERT_GE(dialogs.size(), 4);
    for (QDialog *d : dialogs) {
        SCOPED_TRACE(d->objectName().toStdString());
        EXPECT_FALSE(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    }
}

TEST_F(OptionsFormTest, OkWithoutChangesWritesNothing)
{
    writeSettings("[Options]\nRemindBirthday=4\nStartupWithWindows=0\n");
    makeForm();
    // Taken after the form is built, so what is compared is the effect of the OK button alone.
    const QByteArray before = settingsBytes();
    open();
    options()->OKButton->click();
    EXPECT_FALSE(options()->isVisible());
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_FALSE(QFile::exists(autostart::entryPath()));
}

TEST_F(OptionsFormTest, StartupWithWindowsWritesAndRemovesTheAutostartEntry)
{
    makeForm();
    open();
    options()->StartupWithWindowsCheckBox->setChecked(true);
    options()->OKButton->click();
    ASSERT_TRUE(QFile::exists(autostart::entryPath()));
    const QString exec = QStringLiteral("Exec=")
        + autostart::quoteExecArgument(QCoreApplication::applicationFilePath());
    // The text is split so that the whole Exec line must match, not just a part of it.
    EXPECT_TRUE(QString::fromUtf8(readFile(autostart::entryPath())).split(QLatin1Char('\n')).contains(exec));
    EXPECT_TRUE(QFileInfo(QCoreApplication::applicationFilePath()).isAbsolute());
    EXPECT_EQ(settingsNow().readString(QStringLiteral("Options"), QStringLiteral("StartupWithWindows")), "1");
    EXPECT_TRUE(form->settings().startupWithWindows);

    open();
    EXPECT_TRUE(options()->StartupWithWindowsCheckBox->isChecked());
    options()->StartupWithWindowsCheckBox->setChecked(false);
    options()->OKButton->click();
    EXPECT_FALSE(QFile::exists(autostart::entryPath()));
    // Switching the option off removes the entry but keeps the key, now as 0.
    EXPECT_EQ(settingsNow().readString(QStringLiteral("Options"), QStringLiteral("StartupWithWindows")), "0");
}

TEST_F(OptionsFormTest, ABadBirthdayTextIsReportedAndTheDialogStaysOpen)
{
    makeForm();
    open();
    options()->XMinimizeCheckBox->setChecked(true);
    options()->ThemeComboBox->setEditText(QStringLiteral("Aluminum"));
    options()->RemindBirthdayEdit->setText(QStringLiteral("two"));
    // XMinimize and the theme come before the birthday number, so they are stored and applied
    // although the dialog reports an error and stays open. The second click then stores the
    // corrected number.
    options()->OKButton->click();
    EXPECT_TRUE(options()->isVisible());
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("\"two\"")));
    const IniFile ini = settingsNow();
    EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("XMinimize")), "1");
    EXPECT_EQ(ini.readString(QStringLiteral("General"), QStringLiteral("Theme")), "Aluminum");
    EXPECT_FALSE(ini.contains(QStringLiteral("Options"), QStringLiteral("RemindBirthday")));
    EXPECT_EQ(qApp->styleSheet(), themes::styleSheet(QStringLiteral("Aluminum"))) << "applied at once";

    options()->RemindBirthdayEdit->setText(QStringLiteral("10"));
    options()->OKButton->click();
    EXPECT_FALSE(options()->isVisible());
    EXPECT_EQ(settingsNow().readString(QStringLiteral("Options"), QStringLiteral("RemindBirthday")), "10");
    EXPECT_EQ(form->settings().remindBirthday, 10);
    // The style sheet belongs to the application and outlives the form, so it is cleared for the
    // tests that expect an empty one.
    qApp->setStyleSheet(QString());
}

TEST_F(OptionsFormTest, TreeFontAndBackgroundApplyAtOnceAndCancelKeepsThem)
{
    makeForm();
    QTreeView *tree = form->findChild<QTreeView *>(QStringLiteral("TreeView"));
    ASSERT_NE(tree, nullptr);
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(12);
    chosen.setItalic(true);
    // Called for each scripted dialog with its name. It makes the choice a user would make, and
    // true answers the dialog with OK.
    prompts.onDialog = [&](const QString &name) {
        if (name == QLatin1String("FontDialog"))
            options()->FontDialog->setCurrentFont(chosen);
        if (name == QLatin1String("ColorDialog"))
            options()->ColorDialog->setCurrentColor(QColor(0x20, 0x40, 0x60));
        return true;
    };
    open();
    options()->TreeFontButton->click();
    options()->TreeBackgroundButton->click();
    // Font and colour are stored as soon as their own dialogs are accepted, so Cancel has nothing
    // of them to take back.
    options()->CancelButton->click();
    EXPECT_FALSE(options()->isVisible());
    EXPECT_EQ(prompts.dialogs, QStringList({"FontDialog", "ColorDialog"}));

    EXPECT_EQ(tree->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(tree->font().pointSize(), 12);
    EXPECT_TRUE(tree->font().italic());
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(0x20, 0x40, 0x60));
    const IniFile ini = settingsNow();
    const QString o = QStringLiteral("Options");
    // The exact key list also shows that Cancel stored none of the other options.
    EXPECT_EQ(ini.keys(o), QStringList({"TreeFontCharset", "TreeFontColor", "TreeFontHeight", "TreeFontName",
                                         "TreeFontPitch", "TreeFontSize", "TreeFontStylefsBold",
                                         "TreeFontStylefsItalic", "TreeFontStylefsUnderline",
                                         "TreeFontStylefsStrikeOut", "TreeBackgroundColor"}));
    EXPECT_EQ(ini.readString(o, QStringLiteral("TreeFontName")), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(ini.readInteger(o, QStringLiteral("TreeFontSize")), 12);
    // The height is in pixels and negative: 12 points at 96 dots per inch are 12 * 96 / 72 = 16.
    EXPECT_EQ(ini.readInteger(o, QStringLiteral("TreeFontHeight")), -16);
    EXPECT_EQ(ini.readString(o, QStringLiteral("TreeFontStylefsItalic")), "1");
    EXPECT_EQ(ini.readInteger(o, QStringLiteral("TreeFontColor")), systemColor(ColorWindowText))
        << "the font dialog chooses no colour: the designed one stays";
    EXPECT_EQ(ini.readInteger(o, QStringLiteral("TreeBackgroundColor")), 0x604020);

    // The next start shows the same tree.
    form.reset();
    makeForm();
    // The old tree went with the first form, so the pointer has to be fetched again.
    tree = form->findChild<QTreeView *>(QStringLiteral("TreeView"));
    EXPECT_EQ(tree->font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(tree->font().italic());
    EXPECT_EQ(tree->palette().color(QPalette::Base), QColor(0x20, 0x40, 0x60));
}

TEST_F(OptionsFormTest, ACancelledFontDialogChangesNothing)
{
    makeForm();
    prompts.answerDialog(false);
    open();
    options()->TreeFontButton->click();
    // Building the form and opening the dialog write no settings, so a file here could come only
    // from the refused font.
    EXPECT_FALSE(QFile::exists(paths::settingsFile()));
}

TEST(Themes, EachOfferedNameLooksDifferentAndOthersLookLikeDefault)
{
    QStringList sheets;
    for (const QString &name : themes::names())
        sheets << themes::styleSheet(name);
    EXPECT_TRUE(sheets[0].isEmpty()) << "Default keeps the platform's look";
    // Starts at 1 because the first name is Default, whose sheet is empty.
    for (qsizetype i = 1; i < sheets.size(); ++i) {
        // The blank after the name matters: without it, a rule for QMenuBar alone would match too.
        EXPECT_TRUE(sheets[i].contains(QStringLiteral("QMenu ")));
        EXPECT_TRUE(sheets[i].contains(QStringLiteral("QToolBar ")));
        EXPECT_EQ(sheets.count(sheets[i]), 1) << "each theme differs";
    }
    EXPECT_TRUE(themes::styleSheet(QStringLiteral("Luna")).isEmpty());
    EXPECT_TRUE(themes::styleSheet(QStringLiteral("officexp")).isEmpty()) << "names match exactly";
}

} // namespace
