/*
 * Carries settings from the ini file into memory and the window's last state back into it, and
 * packs and unpacks colour numbers. Settings::read() only stores what it finds; the file size
 * limit takes effect when applyFileSizeLimit() is called after it. writeExitSettings() writes just
 * the values in ExitState, so the other settings are not saved by it.
 */
#include "core/settings.h"

#include "core/inifile.h"
#include "core/userfile.h"

#include <algorithm>

namespace kp {
namespace {
const QString General = QStringLiteral("General");
const QString Options = QStringLiteral("Options");
const QString MainForm = QStringLiteral("MainForm");
} // namespace

// maxFileSize counts megabytes and the limit is set in bytes: 10 becomes 10485760. Zero, negative
// and too large numbers all pass 0. The limit belongs to userfile, not to this object.
void Settings::applyFileSizeLimit() const
{
    // Beyond 1 TB the number is a typo rather than a limit.
    userfile::setSizeLimit(maxFileSize > 0 && maxFileSize <= 1024 * 1024 ? maxFileSize * 1024 * 1024 : 0);
}

// Most fields hand over their present value as the default, so a missing key leaves them as they
// were before the call.
void Settings::read(const IniFile &ini)
{
    language = ini.readString(General, QStringLiteral("Language"), language);
    autosort = ini.readBool(General, QStringLiteral("Autosort"), autosort);
    theme = ini.readString(General, QStringLiteral("Theme"), theme);

    startupWithWindows = ini.readBool(Options, QStringLiteral("StartupWithWindows"), startupWithWindows);
    runMinimized = ini.readBool(Options, QStringLiteral("RunMinimized"), runMinimized);
    xMinimize = ini.readBool(Options, QStringLiteral("XMinimize"), xMinimize);
    minimizeToTray = ini.readBool(Options, QStringLiteral("MinimizeToTray"), minimizeToTray);
    soundFile = ini.readString(Options, QStringLiteral("SoundFile"), soundFile);
    playSoundOnAlarm = ini.readBool(Options, QStringLiteral("PlaySoundOnAlarm"), playSoundOnAlarm);
    showActualAlarmsOnStartup = ini.readBool(Options, QStringLiteral("ShowActualAlarmsOnStartup"),
                                             showActualAlarmsOnStartup);
    showTipsOnStartup = ini.readBool(Options, QStringLiteral("ShowTipsOnStartup"), showTipsOnStartup);
    tipNumber = int(ini.readInteger(Options, QStringLiteral("TipNumber"), tipNumber));
    // A negative number of days (typed into an older version) reminds of no one: none ahead.
    remindBirthday = int(std::clamp<qint64>(ini.readInteger(Options, QStringLiteral("RemindBirthday"), remindBirthday), 0, 365));
    // Kept apart from the field so that a negative number can fall back on the value held before:
    // -5 changes nothing, 0 stays 0, 7200 becomes 3600. The cap is applied in 64 bits, before the
    // cast to int could wrap a huge number.
    const qint64 autosave = ini.readInteger(Options, QStringLiteral("AutosaveSeconds"), autosaveSeconds);
    // A negative value is no pause: the default. An hour at the most.
    autosaveSeconds = autosave < 0 ? autosaveSeconds : int(std::min<qint64>(autosave, 3600));
    maxFileSize = ini.readInteger(Options, QStringLiteral("MaxFileSize"), maxFileSize);
    favoritesFolder = ini.readString(Options, QStringLiteral("FavoritesFolder"), favoritesFolder);
    backupPassword = ini.readString(Options, QStringLiteral("BackupPassword"), backupPassword);

    // The flag tells a value found in the file from a default that happens to equal it. It is set
    // on every read, while the value changes only when the key is there. value + 0 yields a plain
    // arithmetic type for the cast; decltype(value) would be a reference.
    auto readInt = [&](const char *key, bool &has, auto &value) {
        const QString k = QString::fromLatin1(key);
        has = ini.contains(Options, k);
        if (has)
            value = decltype(value + 0)(ini.readInteger(Options, k, value));
    };
    auto readBool = [&](const char *key, bool &has, bool &value) {
        const QString k = QString::fromLatin1(key);
        has = ini.contains(Options, k);
        if (has)
            value = ini.readBool(Options, k, value);
    };
    TreeFontSettings &f = treeFont;
    readInt("TreeFontCharset", f.hasCharset, f.charset);
    readInt("TreeFontColor", f.hasColor, f.color);
    readInt("TreeFontHeight", f.hasHeight, f.height);
    f.hasName = ini.contains(Options, QStringLiteral("TreeFontName"));
    f.name = ini.readString(Options, QStringLiteral("TreeFontName"), f.name);
    readInt("TreeFontPitch", f.hasPitch, f.pitch);
    readInt("TreeFontSize", f.hasSize, f.size);
    readBool("TreeFontStylefsBold", f.hasBold, f.bold);
    readBool("TreeFontStylefsItalic", f.hasItalic, f.italic);
    readBool("TreeFontStylefsUnderline", f.hasUnderline, f.underline);
    readBool("TreeFontStylefsStrikeOut", f.hasStrikeOut, f.strikeOut);
    readInt("TreeBackgroundColor", hasTreeBackgroundColor, treeBackgroundColor);

    left = int(ini.readInteger(MainForm, QStringLiteral("Left"), left));
    top = int(ini.readInteger(MainForm, QStringLiteral("Top"), top));
    height = int(ini.readInteger(MainForm, QStringLiteral("Height"), height));
    width = int(ini.readInteger(MainForm, QStringLiteral("Width"), width));
    maximized = ini.readBool(MainForm, QStringLiteral("Maximized"), maximized);
    hasTreeViewWidth = ini.contains(MainForm, QStringLiteral("TreeViewWidth"));
    // The default here is 0, not the present width, so hasTreeViewWidth is what tells a stored 0
    // from a missing key.
    treeViewWidth = int(ini.readInteger(MainForm, QStringLiteral("TreeViewWidth"), 0));
}

QString settingsLoadWarning(const IniFile &ini)
{
    // An empty load error means there is nothing to tell the user, and the result is empty too.
    if (ini.loadError().isEmpty())
        return {};
    return ini.loadError()
        + QStringLiteral("\n\nThe default settings are used. Settings you change are kept until the program "
                         "ends but not saved: the file is left as it is.");
}

bool writeExitSettings(IniFile &ini, const ExitState &s)
{
    // Checked before the first write, so false means that ini was not touched at all.
    if (!ini.savesChanges())
        return false;
    // Otherwise the file keeps the four numbers of the last normal window, and only the flag and
    // the values below change. Writing them regardless would lose the size to go back to.
    if (s.normal) {
        ini.writeInteger(MainForm, QStringLiteral("Left"), s.left);
        ini.writeInteger(MainForm, QStringLiteral("Top"), s.top);
        ini.writeInteger(MainForm, QStringLiteral("Height"), s.height);
        ini.writeInteger(MainForm, QStringLiteral("Width"), s.width);
    }
    ini.writeBool(MainForm, QStringLiteral("Maximized"), s.maximized);
    ini.writeInteger(MainForm, QStringLiteral("TreeViewWidth"), s.treeViewWidth);
    ini.writeInteger(General, QStringLiteral("Mode"), s.mode);
    ini.writeBool(General, QStringLiteral("Autosort"), s.autosort);
    return true;
}

// The top bit marks a system colour, and going through qint32 makes the result negative: index 5
// gives 0x80000005, which is -2147483643. Widened directly, it would be a positive number.
qint64 systemColor(int index) { return qint64(qint32(0x80000000u | quint32(index))); }

// Red is the lowest byte: 0xFF8040 splits into red 64, green 128, blue 255. Higher bits are
// dropped, so a system colour must be told apart by its sign first; index 5 would read as red 5,
// green 0, blue 0.
int colorRed(qint64 bgr) { return int(bgr & 0xFF); }
int colorGreen(qint64 bgr) { return int((bgr >> 8) & 0xFF); }
int colorBlue(qint64 bgr) { return int((bgr >> 16) & 0xFF); }
qint64 colorFromRgb(int red, int green, int blue)
{
    // Each part is masked so that it can't spill into its neighbour: 256 becomes 0. Red 255, green
    // 128, blue 0 gives 0x80FF, or 33023. The result is never negative and so never equals a
    // system colour.
    return qint64(red & 0xFF) | (qint64(green & 0xFF) << 8) | (qint64(blue & 0xFF) << 16);
}

} // namespace kp
