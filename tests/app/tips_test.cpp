/*
 * Tests how the tip of the day is picked from a tips file, how the counter behind it moves, and
 * how the window shows the result. The plain tests call the picking, storing and page functions on
 * temporary files, while the fixture tests put a tips file in the data folder, drive the window
 * through the main form and read the settings file back. The counter under Options/TipNumber ties
 * it together: a showing reads it, shows that tip and stores the shown number plus one. Settings
 * and language files are written before the form that uses them is made.
 */
#include "app/tips.h"
#include "app/ui/tipform.h"
#include "appfixture.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFragment>

using namespace kp;
using namespace kp::test;

namespace {

// Tip 2 carries markup, so a test can tell the raw text from the rendered one.
const QByteArray threeTips = "[General]\nTipsCount=3\n[Tips]\nTip0=zero\nTip1=one\nTip2=two <b>bold</b>\n";

TEST(Tips, TheCounterPicksTheTipAndWrapsAtTheCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tips.txt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(threeTips);
    // Closing flushes the buffered text to disk, which must happen before tipFor reads the same
    // path.
    f.close();
    struct Case {
        int stored, shown;
        const char *text;
    };
    // Out of range means back to tip 0, not a remainder: 2 is the last valid number of three, 3
    // equals the count and gives 0, and 7 gives 0 where 7 % 3 would give 1. A negative counter
    // gives 0 too.
    for (const Case &c : {Case{0, 0, "zero"}, Case{2, 2, "two <b>bold</b>"}, Case{3, 0, "zero"},
                          Case{7, 0, "zero"}, Case{-1, 0, "zero"}}) {
        const Tip tip = tipFor(path, c.stored);
        EXPECT_EQ(tip.number, c.shown) << c.stored;
        EXPECT_EQ(tip.text, QString::fromLatin1(c.text)) << c.stored;
    }
    // Fewer tips than the count says: a missing key is an empty tip.
    f.open(QIODevice::WriteOnly);
    // Opening with WriteOnly emptied the file, so nothing of the three tips above is left.
    f.write("[General]\nTipsCount=5\n[Tips]\nTip0=zero\n");
    f.close();
    // 3 is below the declared count of 5, so the number stands although there is no Tip3 key; only
    // the text is empty.
    EXPECT_EQ(tipFor(path, 3).text, QString());
    EXPECT_EQ(tipFor(path, 3).number, 3);
}

TEST(Tips, AMissingFileHasNoTipsAndTheCounterStillMoves)
{
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("KorvelPad.ini"));
    IniFile ini(settingsPath);
    Settings s;
    s.tipNumber = 4;
    Tip tip = tipFor(dir.filePath(QStringLiteral("none.txt")), s.tipNumber);
    EXPECT_EQ(tip.number, 0);
    EXPECT_EQ(tip.text, QString());
    // The tip shown was number 0, so 0 + 1 = 1 replaces the old 4, both in the Settings object and
    // in the file.
    storeTipShown(tip, s, ini);
    EXPECT_EQ(s.tipNumber, 1);
    // A second IniFile reads the path afresh, so this checks what reached the disk and not what
    // the first object holds.
    EXPECT_EQ(IniFile(settingsPath).readInteger(QStringLiteral("Options"), QStringLiteral("TipNumber")), 1);
    EXPECT_EQ(tipFor(dir.filePath(QStringLiteral("none.txt")), s.tipNumber).number, 0) << "set back at the next";
}

TEST(Tips, ThePageWrapsTheTipUnchanged)
{
    // The tip is inserted as markup: its tags must not be escaped, or the window would show them
    // as text.
    EXPECT_EQ(tipPage(QStringLiteral("Press <b>F2</b>")),
              QStringLiteral("<html><body bgcolor=white leftmargin=0 topmargin=0 rightmargin=0 bottommargin=0>"
                             "<font face=\"verdana, tahoma\" size=2 color=#0091FF><p>Press <b>F2</b>"
                             "</p></font></body></html>"));
}

class TipFormTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        writeFile(dataDir + QStringLiteral("/Tips.txt"), threeTips);
    }
    // Repeated calls must give the same window, since the tests show it through one call and read
    // it through the next.
    TTipForm *tips() { return form->tool<TTipForm>(QStringLiteral("TipOfTheDayAction")); }
    int storedTipNumber() const
    {
        // The default -99 is no counter a showing stores, so a missing key cannot pass for a real
        // value such as 0.
        return int(settingsNow().readInteger(QStringLiteral("Options"), QStringLiteral("TipNumber"), -99));
    }
};

TEST_F(TipFormTest, EachShowingShowsTheNextTipAndWraps)
{
    writeSettings("[Options]\nTipNumber=2\n");
    makeForm();
    ASSERT_TRUE(form->toolAction(QStringLiteral("TipOfTheDayAction"))->isEnabled());
    form->toolAction(QStringLiteral("TipOfTheDayAction"))->trigger();
    // Triggering the command is recorded as a dialog and leaves the counter alone: the explicit
    // show below still starts at tip 2.
    EXPECT_EQ(prompts.dialogs, QStringList{QStringLiteral("TipForm")});

    tips()->show();
    EXPECT_EQ(tips()->shownTip(), QStringLiteral("two <b>bold</b>"));
    // The counter is stored past the end, as 2 + 1 = 3. It wraps only when next read, where 3
    // gives tip 0 and 1 is stored.
    EXPECT_EQ(storedTipNumber(), 3);
    tips()->OKButton->click();

    tips()->show();
    EXPECT_EQ(tips()->shownTip(), QStringLiteral("zero"));
    EXPECT_EQ(storedTipNumber(), 1);
    tips()->NextTipButton->click();
    EXPECT_EQ(tips()->shownTip(), QStringLiteral("one"));
    EXPECT_EQ(storedTipNumber(), 2);
    tips()->reject();
}

TEST_F(TipFormTest, MarkupIsRenderedInTheBlueTextStyle)
{
    writeSettings("[Options]\nTipNumber=2\n");
    makeForm();
    tips()->show();
    EXPECT_EQ(tips()->WebBrowser->toPlainText(), QStringLiteral("two bold"));
    bool sawBold = false;
    for (QTextBlock b = tips()->WebBrowser->document()->begin(); b.isValid(); b = b.next()) {
        // A fragment is a run of text with one character format, so the bold word comes as a
        // fragment of its own.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_EQ(format.foreground().color(), QColor(0x00, 0x91, 0xFF));
            EXPECT_TRUE(format.fontFamilies().toStringList().contains(QStringLiteral("verdana")));
            sawBold |= it.fragment().text() == QLatin1String("bold") && format.fontWeight() == QFont::Bold;
        }
    }
    EXPECT_TRUE(sawBold);
    tips()->reject();
}

TEST_F(TipFormTest, TheCheckBoxIsWrittenOnlyByOk)
{
    makeForm();
    tips()->show();
    EXPECT_TRUE(tips()->ShowTipsOnStartupCheckBox->isChecked());
    tips()->ShowTipsOnStartupCheckBox->setChecked(false);
    tips()->reject(); // the system menu's close
    // The key is absent from the file altogether, so the box was checked above by the default and
    // not by a stored value.
    EXPECT_FALSE(settingsNow().contains(QStringLiteral("Options"), QStringLiteral("ShowTipsOnStartup")));
    EXPECT_TRUE(form->settings().showTipsOnStartup);

    tips()->show();
    EXPECT_TRUE(tips()->ShowTipsOnStartupCheckBox->isChecked()) << "each showing takes the setting";
    tips()->ShowTipsOnStartupCheckBox->setChecked(false);
    tips()->OKButton->click();
    EXPECT_EQ(settingsNow().readString(QStringLiteral("Options"), QStringLiteral("ShowTipsOnStartup")), "0");
    EXPECT_FALSE(form->settings().showTipsOnStartup);
}

TEST_F(TipFormTest, TheOpenFlagLastsWhileTheWindowIsShown)
{
    makeForm();
    EXPECT_FALSE(form->tipWindowOpen());
    tips()->show();
    EXPECT_TRUE(form->tipWindowOpen());
    tips()->OKButton->click();
    EXPECT_FALSE(form->tipWindowOpen());
    tips()->show();
    tips()->close();
    EXPECT_FALSE(form->tipWindowOpen());
}

TEST_F(TipFormTest, StartUpShowsTheTipOnlyWhenEnabled)
{
    makeForm();
    form->show();
    EXPECT_TRUE(prompts.dialogs.contains(QStringLiteral("TipForm")));
    // The first form goes before the settings change, so that the second one starts from the new
    // file.
    form.reset();
    // Without this the record of the first start would make the last check fail.
    prompts.dialogs.clear();
    writeSettings("[Options]\nShowTipsOnStartup=0\n");
    makeForm();
    form->show();
    EXPECT_FALSE(prompts.dialogs.contains(QStringLiteral("TipForm")));
}

TEST_F(TipFormTest, ALanguageWithTipsOfItsOwnShowsThemAndEnglishTheProgramsAgain)
{
    writeLanguage(QStringLiteral("German"), "[TipForm]\nTipForm=Tipp des Tages\n");
    // This language is installed but has no tips file, which is the case that must fall back to
    // the program's tips.
    writeLanguage(QStringLiteral("Russian"), "[TipForm]\n"); // no tips of its own
    writeFile(dataDir + QStringLiteral("/Languages/German/Tips.txt"),
              "[General]\nTipsCount=1\n[Tips]\nTip0=null <b>fett</b>\n");
    EXPECT_EQ(tipsFileFor(dataDir, QStringLiteral("German")), dataDir + QStringLiteral("/Languages/German/Tips.txt"));
    EXPECT_EQ(tipsFileFor(dataDir, QStringLiteral("Russian")), dataDir + QStringLiteral("/Tips.txt"));
    EXPECT_EQ(tipsFileFor(dataDir, QStringLiteral("English")), dataDir + QStringLiteral("/Tips.txt"));
    EXPECT_EQ(tipsFileFor(dataDir, QStringLiteral("../German")), dataDir + QStringLiteral("/Tips.txt"));

    makeForm();
    // One counter serves all languages: German shows its only tip, 0, and stores 1; Russian then
    // shows tip 1 of the program's file and stores 2, which English shows.
    form->applyLanguage(QStringLiteral("German"));
    tips()->show();
    EXPECT_EQ(tips()->shownTip(), QStringLiteral("null <b>fett</b>"));
    tips()->reject();
    form->applyLanguage(QStringLiteral("Russian"));
    tips()->show();
    EXPECT_EQ(tips()->shownTip(), QStringLiteral("one")) << "the counter goes on in the program's tips";
    tips()->reject();
    form->applyLanguage(QStringLiteral("English"));
    tips()->show();
    EXPECT_EQ(tips()->shownTip(), QStringLiteral("two <b>bold</b>"));
    tips()->reject();
}

TEST(ShippedTips, AtLeastFifteenTipsAllPresentInEveryLanguage)
{
    const QString data = QStringLiteral(KP_FIXTURES_DIR "/../../data/");
    qint64 english = 0;
    for (const char *file : {"Tips.txt", "Languages/German/Tips.txt", "Languages/Russian/Tips.txt"}) {
        SCOPED_TRACE(file);
        const IniFile tips(data + QLatin1String(file));
        ASSERT_TRUE(tips.loadError().isEmpty());
        const qint64 count = tips.readInteger(QStringLiteral("General"), QStringLiteral("TipsCount"));
        EXPECT_GE(count, 15);
        // The first file in the list sets the count that the later ones must match.
        if (english == 0)
            english = count;
        EXPECT_EQ(count, english) << "every tip in every language";
        for (qint64 i = 0; i < count; ++i)
            EXPECT_FALSE(tips.readString(QStringLiteral("Tips"), QStringLiteral("Tip%1").arg(i)).trimmed().isEmpty()) << i;
        // Tip0 to the last one are known to be filled by now, so an equal number of keys rules out
        // a stray extra key.
        EXPECT_EQ(tips.keys(QStringLiteral("Tips")).size(), count) << "no tip beyond the count";
    }
}

} // namespace
