/*
 * Moves option values between the in-memory settings, the dialog's value struct and the settings
 * file. optionsFromSettings() fills the struct, and storeOptions() compares it with the settings
 * and stores and applies what differs. The font and background functions stand apart from that:
 * they write their keys on each call, without comparing. Invalid input is reported by throwing
 * Error.
 */
#include "app/options.h"

#include "core/errors.h"
#include "core/inifile.h"

namespace kp {
namespace {
const QString General = QStringLiteral("General");
const QString Options = QStringLiteral("Options");

// Writes a truth value when it differs; returns whether it did.
bool storeBool(bool value, bool &current, IniFile &ini, const QString &key)
{
    if (value == current)
        return false;
    ini.writeBool(Options, key, value);
    current = value;
    return true;
}
} // namespace

// The birthday days become text because the user edits them as text; storeOptions() parses them
// back, so an untouched "7" equals the stored 7 and causes no write.
OptionsValues optionsFromSettings(const Settings &s)
{
    OptionsValues v;
    v.startupWithWindows = s.startupWithWindows;
    v.runMinimized = s.runMinimized;
    v.showTipsOnStartup = s.showTipsOnStartup;
    v.xMinimize = s.xMinimize;
    v.minimizeToTray = s.minimizeToTray;
    v.theme = s.theme;
    v.remindBirthdayText = QString::number(s.remindBirthday);
    v.favoritesFolder = s.favoritesFolder;
    return v;
}

// " +7 " gives 7, while an empty text, "7.5", "0x10" and a number too large for int throw. The
// message quotes the text untrimmed, as the user typed it.
int wholeNumberFromText(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw Error(QStringLiteral("\"%1\" is not a valid whole number.").arg(text));
    return value;
}

void storeOptions(const OptionsValues &v, Settings &s, IniFile &ini, const OptionsEffects &effects)
{
    // The file is written before memory changes, so a failed write leaves both as they were.
    if (v.startupWithWindows != s.startupWithWindows) {
        // The entry first: when it cannot be made, the setting does not claim it was.
        if (effects.startupWithSystem)
            effects.startupWithSystem(v.startupWithWindows);
        ini.writeBool(Options, QStringLiteral("StartupWithWindows"), v.startupWithWindows);
        s.startupWithWindows = v.startupWithWindows;
    }
    storeBool(v.runMinimized, s.runMinimized, ini, QStringLiteral("RunMinimized"));
    // storeBool() comes first in the condition, so the value is stored even when no effect is set.
    // The effect takes no argument and runs after memory has changed, so it can read the new
    // setting.
    if (storeBool(v.minimizeToTray, s.minimizeToTray, ini, QStringLiteral("MinimizeToTray"))
        && effects.minimizeToTray)
        effects.minimizeToTray();
    storeBool(v.xMinimize, s.xMinimize, ini, QStringLiteral("XMinimize"));
    storeBool(v.showTipsOnStartup, s.showTipsOnStartup, ini, QStringLiteral("ShowTipsOnStartup"));
    // The effect runs last for the same reason: it must find the new theme name in the settings.
    if (v.theme != s.theme) {
        ini.writeString(General, QStringLiteral("Theme"), v.theme);
        s.theme = v.theme;
        if (effects.theme)
            effects.theme();
    }
    // Parsed and range-checked even when unchanged. Both limits are allowed: 0 and 365 pass, 366
    // throws. A throw here leaves the favorites folder below unstored, while the values above stay
    // stored and applied.
    const int days = wholeNumberFromText(v.remindBirthdayText);
    if (days < MinRemindBirthday || days > MaxRemindBirthday)
        throw Error(QStringLiteral("The days to remind of a birthday before must be a number from %1 to %2.")
                        .arg(MinRemindBirthday)
                        .arg(MaxRemindBirthday));
    if (days != s.remindBirthday) {
        ini.writeString(Options, QStringLiteral("RemindBirthday"), QString::number(days));
        s.remindBirthday = days;
    }
    // Kept as typed, blanks and all: a folder's name may have them.
    if (v.favoritesFolder != s.favoritesFolder) {
        ini.writeString(Options, QStringLiteral("FavoritesFolder"), v.favoritesFolder);
        s.favoritesFolder = v.favoritesFolder;
    }
}

void storeTreeFont(const TreeFontSettings &font, Settings &s, IniFile &ini)
{
    TreeFontSettings f = font;
    // All ten values are about to be written, so each counts as present from now on, whatever
    // flags the caller passed. The copy reaches the settings only after the last write, so a write
    // that throws leaves the old font in memory.
    f.hasCharset = f.hasColor = f.hasHeight = f.hasName = f.hasPitch = f.hasSize = f.hasBold =
        f.hasItalic = f.hasUnderline = f.hasStrikeOut = true;
    ini.writeInteger(Options, QStringLiteral("TreeFontCharset"), f.charset);
    ini.writeInteger(Options, QStringLiteral("TreeFontColor"), f.color);
    ini.writeInteger(Options, QStringLiteral("TreeFontHeight"), f.height);
    ini.writeString(Options, QStringLiteral("TreeFontName"), f.name);
    ini.writeInteger(Options, QStringLiteral("TreeFontPitch"), f.pitch);
    ini.writeInteger(Options, QStringLiteral("TreeFontSize"), f.size);
    ini.writeBool(Options, QStringLiteral("TreeFontStylefsBold"), f.bold);
    ini.writeBool(Options, QStringLiteral("TreeFontStylefsItalic"), f.italic);
    ini.writeBool(Options, QStringLiteral("TreeFontStylefsUnderline"), f.underline);
    ini.writeBool(Options, QStringLiteral("TreeFontStylefsStrikeOut"), f.strikeOut);
    s.treeFont = f;
}

// The flag is set along with the colour, so the settings show that a background was chosen, even
// when its value is 0, which is black.
void storeTreeBackground(qint64 color, Settings &s, IniFile &ini)
{
    ini.writeInteger(Options, QStringLiteral("TreeBackgroundColor"), color);
    s.treeBackgroundColor = color;
    s.hasTreeBackgroundColor = true;
}

} // namespace kp
