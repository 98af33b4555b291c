#pragma once
// The tip of the day: tips come from Tips.txt ([General] TipsCount, [Tips] Tip0, Tip1, ...),
// one per showing; a counter in the settings says which comes next and wraps at the end.
#include <QString>

namespace kp {

class IniFile;
struct Settings;

// The page shown around a tip (an HTML fragment, used unchanged).
QString tipPage(const QString &tip);

struct Tip {
    int number = 0;
    QString text; // empty when the file or the key is missing
};

// The tips of a language: Languages/<language>/Tips.txt in the data folder when there is one,
// otherwise the program's own Tips.txt (English).
QString tipsFileFor(const QString &dataFolder, const QString &language);

// The tip to show for a stored counter: the counter itself, or 0 when it is not below the
// number of tips (a negative counter included). The file is read for each tip.
Tip tipFor(const QString &tipsFile, int tipNumber);

// After a tip was shown: TipNumber becomes the number after it, in memory and in the file.
// A settings file that could not be read is not replaced for this (memory still advances).
void storeTipShown(const Tip &tip, Settings &settings, IniFile &ini);

// "OK" of the tip window: writes ShowTipsOnStartup only when the check box changed it.
void storeShowTipsOnStartup(bool checked, Settings &settings, IniFile &ini);

} // namespace kp
