/*
 * Chooses a tips file, reads one tip from it, wraps the tip in a page and stores the counter for
 * the next showing. The counter is stored unwrapped, and tipFor() brings it back into range when
 * it is next used.
 */
#include "app/tips.h"

#include "core/inifile.h"
#include "core/settings.h"

#include <QFileInfo>

namespace kp {

QString tipPage(const QString &tip)
{
    // Joined rather than filled in with arg(), so a "%1" inside a tip stays as it is.
    return QStringLiteral("<html><body bgcolor=white leftmargin=0 topmargin=0 rightmargin=0 "
                          "bottommargin=0><font face=\"verdana, tahoma\" size=2 "
                          "color=#0091FF><p>")
        + tip + QStringLiteral("</p></font></body></html>");
}

QString tipsFileFor(const QString &dataFolder, const QString &language)
{
    // A name with a slash, or "..", would lead out of the Languages folder, so it gets the general
    // file.
    if (!language.isEmpty() && !language.contains(QLatin1Char('/')) && language != QLatin1String("..")) {
        const QString own = dataFolder + QStringLiteral("/Languages/") + language + QStringLiteral("/Tips.txt");
        if (QFileInfo(own).isFile())
            return own;
    }
    return dataFolder + QStringLiteral("/Tips.txt");
}

Tip tipFor(const QString &tipsFile, int tipNumber)
{
    const IniFile tips(tipsFile); // a missing or unreadable file has no tips
    const qint64 count = tips.readInteger(QStringLiteral("General"), QStringLiteral("TipsCount"), 0);
    Tip tip;
    // With 5 tips, 4 shows Tip4 and stores 5, which then gives 0. No tips also gives 0.
    tip.number = (tipNumber < 0 || tipNumber >= count) ? 0 : tipNumber;
    tip.text = tips.readString(QStringLiteral("Tips"), QStringLiteral("Tip") + QString::number(tip.number));
    return tip;
}

void storeTipShown(const Tip &tip, Settings &settings, IniFile &ini)
{
    // Memory comes first here, so the counter advances even when the write fails.
    settings.tipNumber = tip.number + 1;
    ini.writeInteger(QStringLiteral("Options"), QStringLiteral("TipNumber"), settings.tipNumber);
}

void storeShowTipsOnStartup(bool checked, Settings &settings, IniFile &ini)
{
    if (checked == settings.showTipsOnStartup)
        return;
    ini.writeBool(QStringLiteral("Options"), QStringLiteral("ShowTipsOnStartup"), checked);
    settings.showTipsOnStartup = checked;
}

} // namespace kp
