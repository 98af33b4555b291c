// The settings file as the main window meets it: an unreadable file gives the defaults and a
// warning, and stays as it was until the user changes a setting.
#include "app/ui/tipform.h"
#include "appfixture.h"

using namespace kp;
using namespace kp::test;

namespace {

class DamagedSettingsTest : public AppTest {
protected:
    QByteArray damaged() const
    {
        static const char raw[] = "[General]\nLanguage=German\n\0\0\xff[MainForm]\nLeft=300\n";
        return QByteArray(raw, sizeof(raw) - 1);
    }
};

TEST_F(DamagedSettingsTest, GivesDefaultsAWarningAndIsKeptThroughARunWithoutChanges)
{
    writeFile(dataDir + QStringLiteral("/Tips.txt"), "[General]\nTipsCount=1\n[Tips]\nTip0=x\n");
    writeLanguage(QStringLiteral("German"), "[MainForm]\nMainForm=Notizen\n");
    writeSettings(damaged());
    makeForm();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(prompts.messages[0].text.contains(QDir::toNativeSeparators(paths::settingsFile())));
    EXPECT_EQ(form->pos(), QPoint(10, 10));
    EXPECT_EQ(form->settings().language, QString());
    form->show();
    form->tool<TTipForm>(QStringLiteral("TipOfTheDayAction"))->show(); // the tip counter moves in memory only
    form->tool<TTipForm>(QStringLiteral("TipOfTheDayAction"))->reject();
    EXPECT_EQ(form->settings().tipNumber, 1);
    form->close();
    form.reset();
    EXPECT_EQ(settingsBytes(), damaged());

    // The first change the user makes replaces it.
    makeForm();
    form->applyLanguage(QStringLiteral("German"));
    EXPECT_TRUE(settingsNow().loadError().isEmpty());
    EXPECT_EQ(settingsNow().readString(QStringLiteral("General"), QStringLiteral("Language")), "German");
    form.reset();
    EXPECT_EQ(settingsNow().readString(QStringLiteral("MainForm"), QStringLiteral("Left")), "10")
        << "from then on the exit writes as usual";
}

} // namespace
