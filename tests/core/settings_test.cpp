// Reading the settings file into the in-memory settings: every key's default, stored values
// whatever the case of their names.
#include "core/settings.h"

#include "core/inifile.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kp;

namespace {

TEST(Settings, EveryKeyHasItsDefault)
{
    QTemporaryDir dir;
    Settings s;
    // The folder is new, so none.ini does not exist and every value below has to come from the
    // defaults.
    s.read(IniFile(dir.filePath(QStringLiteral("none.ini"))));
    EXPECT_EQ(s.language, QString());
    EXPECT_EQ(s.theme, QStringLiteral("Default"));
    EXPECT_TRUE(s.autosort);
    EXPECT_FALSE(s.startupWithWindows);
    EXPECT_FALSE(s.runMinimized);
    EXPECT_TRUE(s.minimizeToTray);
    EXPECT_FALSE(s.xMinimize);
    EXPECT_TRUE(s.showTipsOnStartup);
    EXPECT_EQ(s.tipNumber, 0);
    EXPECT_EQ(s.remindBirthday, 2);
    EXPECT_EQ(s.soundFile, QStringLiteral("ding.wav"));
    EXPECT_TRUE(s.playSoundOnAlarm);
    EXPECT_TRUE(s.showActualAlarmsOnStartup);
    // The has... flags tell an absent key from a stored one that happens to equal the default. The
    // font fields still hold usable values while their flags are false, as the next checks show.
    EXPECT_FALSE(s.treeFont.hasName || s.treeFont.hasColor || s.hasTreeBackgroundColor);
    EXPECT_EQ(s.treeFont.name, QStringLiteral("Tahoma"));
    EXPECT_EQ(s.treeFont.height, -11);
    EXPECT_EQ(s.treeFont.size, 8);
    EXPECT_EQ(s.treeFont.color, systemColor(ColorWindowText));
    EXPECT_LT(s.treeFont.color, 0) << "a system colour is stored as a negative number";
    EXPECT_EQ(s.treeBackgroundColor, 0xFFFFFF);
    EXPECT_EQ(s.left, 10);
    EXPECT_EQ(s.top, 10);
    EXPECT_EQ(s.height, 450);
    EXPECT_EQ(s.width, 600);
    EXPECT_FALSE(s.maximized);
    // Only the flag is checked, because the width has no default that this test relies on.
    EXPECT_FALSE(s.hasTreeViewWidth);
}

TEST(Settings, StoredValuesAreReadWhateverTheCaseOfTheirNames)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KorvelPad.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Section and key names are written in mixed case on purpose, after a comment line. Each value
    // differs from the default tested above (TipNumber 12 against 0, AUTOSORT 0 against true), so
    // a key that was not matched would show up as its default.
    f.write("; kept\n[GENERAL]\nlanguage=Russian\ntheme=Stripes\nAUTOSORT=0\n"
            "[options]\nStartupWithWindows=-1\nRunMinimized=7\nMinimizeToTray=0\nXMinimize=1\n"
            "ShowTipsOnStartup=0\nTipNumber=12\nRemindBirthday=9\nSoundFile=bell.wav\n"
            "PlaySoundOnAlarm=0\nShowActualAlarmsOnStartup=0\nTreeFontName=Liberation Mono\n"
            "TreeFontColor=255\nTreeBackgroundColor=-2147483643\nTreeFontStylefsBold=1\n"
            "[MainForm]\nLeft=-5\nTop=20\nHeight=500\nWidth=700\nMaximized=1\nTreeViewWidth=180\n");
    // QFile buffers what it writes and `f` stays in scope, so without the close IniFile could open
    // a file that is still empty.
    f.close();
    Settings s;
    s.read(IniFile(path));
    EXPECT_EQ(s.language, QStringLiteral("Russian"));
    EXPECT_EQ(s.theme, QStringLiteral("Stripes"));
    EXPECT_FALSE(s.autosort);
    EXPECT_TRUE(s.startupWithWindows) << "any non-zero number is true";
    EXPECT_TRUE(s.runMinimized);
    EXPECT_FALSE(s.minimizeToTray);
    EXPECT_TRUE(s.xMinimize);
    EXPECT_FALSE(s.showTipsOnStartup);
    EXPECT_EQ(s.tipNumber, 12);
    EXPECT_EQ(s.remindBirthday, 9);
    EXPECT_EQ(s.soundFile, QStringLiteral("bell.wav"));
    EXPECT_FALSE(s.playSoundOnAlarm);
    EXPECT_FALSE(s.showActualAlarmsOnStartup);
    EXPECT_TRUE(s.treeFont.hasName && s.treeFont.hasColor && s.treeFont.hasBold);
    // The file has no size for the font, so this flag stays false beside three that are true: each
    // part of the font is tracked by itself.
    EXPECT_FALSE(s.treeFont.hasSize);
    EXPECT_EQ(s.treeFont.name, QStringLiteral("Liberation Mono"));
    // The stored 255 is 0x0000FF, so red sits in the lowest byte of a colour number.
    EXPECT_EQ(colorRed(s.treeFont.color), 255);
    // A system colour is the lowest 32-bit number plus its index: -2147483648 + 5 = -2147483643,
    // the value in the file.
    EXPECT_EQ(s.treeBackgroundColor, systemColor(5));
    // A negative position is kept as stored, not raised to 0 or replaced by the default 10.
    EXPECT_EQ(s.left, -5);
    EXPECT_EQ(s.width, 700);
    EXPECT_TRUE(s.maximized);
    EXPECT_TRUE(s.hasTreeViewWidth);
    EXPECT_EQ(s.treeViewWidth, 180);
}

} // namespace
