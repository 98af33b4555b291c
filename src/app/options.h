#pragma once
// What the Options dialog shows and what its "OK" stores: each value that differs from the
// in-memory setting is stored in memory, written to the settings file and applied, in a fixed
// order; the others are left alone, so "OK" without changes writes nothing.
#include "core/settings.h"

#include <QString>

#include <functional>

namespace kp {

class IniFile;

struct OptionsValues {
    bool startupWithWindows = false;
    bool runMinimized = false;
    bool showTipsOnStartup = true;
    bool xMinimize = false;
    bool minimizeToTray = true;
    QString theme;
    QString remindBirthdayText; // as typed; must be a decimal whole number in the range below
    QString favoritesFolder;    // as typed; empty for none
};
inline constexpr int MinRemindBirthday = 0;
inline constexpr int MaxRemindBirthday = 365;

OptionsValues optionsFromSettings(const Settings &settings);

// What changing a value does beyond the file.
struct OptionsEffects {
    std::function<void(bool on)> startupWithSystem; // write or remove the autostart entry
    std::function<void()> minimizeToTray;           // the tray behaviour follows the setting
    std::function<void()> theme;                    // restyle menus and toolbars
};

// Handles the values in the dialog's order. A birthday text that is no whole number throws
// kp::Error after the values before it have been stored.
void storeOptions(const OptionsValues &values, Settings &settings, IniFile &ini,
                  const OptionsEffects &effects);

// A decimal whole number (optional sign, surrounding blanks allowed); throws kp::Error otherwise.
int wholeNumberFromText(const QString &text);

// The tree font chosen in the font dialog: stored, and its ten keys written at once in order.
void storeTreeFont(const TreeFontSettings &font, Settings &settings, IniFile &ini);
// The tree background chosen in the colour dialog (0x00BBGGRR).
void storeTreeBackground(qint64 color, Settings &settings, IniFile &ini);

} // namespace kp
