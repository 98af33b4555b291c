// The settings file as the main window meets it: an unreadable file gives the defaults and one
// warning, and it is never written: what the user changes lasts for the run only.
#include "app/ui/optionsform.h"
#include "app/ui/tipform.h"
#include "appfixture.h"
#include "contacts/ui/contactsform.h"
#include "storage/connection.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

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

TEST_F(DamagedSettingsTest, GivesDefaultsAndOneWarningAndIsKeptThroughARunWithoutChanges)
{
    writeFile(dataDir + QStringLiteral("/Tips.txt"), "[General]\nTipsCount=1\n[Tips]\nTip0=x\n");
    writeSettings(damaged());
    makeForm();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Warning"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(prompts.messages[0].text.contains(QDir::toNativeSeparators(paths::settingsFile())));
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("not saved")));
    EXPECT_EQ(form->pos(), QPoint(10, 10));
    EXPECT_EQ(form->settings().language, QString());
    form->show();
    form->tool<TTipForm>(QStringLiteral("TipOfTheDayAction"))->show(); // the tip counter moves in memory only
    form->tool<TTipForm>(QStringLiteral("TipOfTheDayAction"))->reject();
    EXPECT_GE(form->settings().tipNumber, 1);
    form->close();
    form.reset();
    EXPECT_EQ(settingsBytes(), damaged());
}

// Every path that writes a setting (the language chosen at start-up and from the menu, the
// Options dialog with the tree's font and colour, the tip window's counter and check box, the
// contact card's tab, the window's state at exit) keeps the change in memory and leaves the
// damaged file's bytes as they were.
TEST_F(DamagedSettingsTest, NoChangeEverReplacesIt)
{
    writeFile(dataDir + QStringLiteral("/Tips.txt"), "[General]\nTipsCount=2\n[Tips]\nTip0=x\nTip1=y\n");
    writeLanguage(QStringLiteral("German"), "[MainForm]\nMainForm=Notizen\n");
    // The default database list: "sample.mdb" in the per-user folder, holding one contact.
    const QString path = createActiveDatabase(QStringLiteral("sample.mdb"));
    {
        engine::Connection c;
        c.setConnectionString(connectionStringFor(path));
        c.open();
        c.execute(QStringLiteral("insert into Contacts (ID, OwnerID, FirstName) values (501, 1, 'Ann')"));
        c.execute(QStringLiteral("insert into Items (ID, OwnerID, Mode, State, Flags, Title, [Password], LinkID) "
                                 "values (1, 0, 2, 0, 0, 'Ann', '', 501)"));
        c.close();
    }
    writeSettings(damaged());
    showForm(); // the language of the desktop and the first tip
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(settingsBytes(), damaged());

    form->applyLanguage(QStringLiteral("German"));
    EXPECT_EQ(form->ini().readString(QStringLiteral("General"), QStringLiteral("Language")), QStringLiteral("German"));
    EXPECT_EQ(settingsBytes(), damaged()) << "language";

    auto *options = form->tool<TOptionsForm>(QStringLiteral("OptionsAction"));
    prompts.onDialog = [&](const QString &name) {
        if (name == QLatin1String("FontDialog"))
            options->FontDialog->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 12));
        if (name == QLatin1String("ColorDialog"))
            options->ColorDialog->setCurrentColor(QColor(0x20, 0x40, 0x60));
        return true;
    };
    options->show();
    options->XMinimizeCheckBox->setChecked(true);
    options->RemindBirthdayEdit->setText(QStringLiteral("9"));
    options->TreeFontButton->click();
    options->TreeBackgroundButton->click();
    options->OKButton->click();
    prompts.onDialog = nullptr;
    EXPECT_FALSE(options->isVisible());
    EXPECT_TRUE(form->settings().xMinimize);
    EXPECT_EQ(form->settings().remindBirthday, 9);
    EXPECT_EQ(form->ini().readInteger(QStringLiteral("Options"), QStringLiteral("TreeFontSize")), 12);
    EXPECT_EQ(form->ini().readInteger(QStringLiteral("Options"), QStringLiteral("TreeBackgroundColor")), 0x604020);
    EXPECT_EQ(settingsBytes(), damaged()) << "options";

    auto *tips = form->tool<TTipForm>(QStringLiteral("TipOfTheDayAction"));
    const int tipBefore = form->settings().tipNumber;
    tips->show();
    tips->ShowTipsOnStartupCheckBox->setChecked(false);
    tips->OKButton->click();
    EXPECT_FALSE(form->settings().showTipsOnStartup);
    EXPECT_NE(form->settings().tipNumber, tipBefore);
    EXPECT_EQ(settingsBytes(), damaged()) << "tips";

    selectItem(QStringLiteral("Ann"));
    auto *card = form->findChild<TContactsForm *>(QStringLiteral("ContactsForm"));
    ASSERT_NE(card, nullptr);
    card->PageControl->setCurrentIndex(2);
    form->showMaximized();
    form->close();
    form.reset(); // the card's tab and the window's state
    EXPECT_EQ(settingsBytes(), damaged()) << "exit";
    EXPECT_EQ(prompts.messages.size(), 1) << "said once";
}

} // namespace
