#pragma once
// The in-memory settings the main window holds, read from the settings file at start-up in the
// order the window needs them, and the writes made when the window goes away.
#include <QString>

namespace kp {

class IniFile;

struct TreeFontSettings {
    // Each value is optional: a missing key keeps the tree's designed font.
    bool hasCharset = false, hasColor = false, hasHeight = false, hasName = false,
         hasPitch = false, hasSize = false, hasBold = false, hasItalic = false,
         hasUnderline = false, hasStrikeOut = false;
    int charset = 1;               // the default character set
    qint64 color = -2147483640;    // 0x00BBGGRR, or a system colour index with the top bit set:
                                   // the window-text colour (index 8) as designed
    int height = -11; // pixels, negative for character height
    QString name = QStringLiteral("Tahoma");
    int pitch = 0;
    int size = 8;
    bool bold = false, italic = false, underline = false, strikeOut = false;
};

struct Settings {
    // [General]
    QString language;
    QString theme = QStringLiteral("Default");
    bool autosort = true;
    // [Options]
    bool startupWithWindows = false;
    bool runMinimized = false;
    bool xMinimize = false;
    bool minimizeToTray = true;
    bool showTipsOnStartup = true;
    int tipNumber = 0;
    int remindBirthday = 2;
    QString soundFile = QStringLiteral("ding.wav");
    bool playSoundOnAlarm = true;
    bool showActualAlarmsOnStartup = true;
    // Seconds of pause in typing after which a page's pending edits are stored; 0 stores them
    // only when the page is left.
    int autosaveSeconds = 3;
    // The largest note file, picture or attachment read, in MB (pictures also stay within
    // Qt's own image allocation limit).
    qint64 maxFileSize = 256;
    // The folder of internet shortcuts the bookmarks are exchanged with; empty: none, and the
    // favorites commands do nothing.
    QString favoritesFolder;
    // The password of backup archives (the traditional zip encryption): backing up encrypts
    // with it, restoring decrypts with it.
    QString backupPassword = QStringLiteral("QORLUMBEX");
    TreeFontSettings treeFont;
    bool hasTreeBackgroundColor = false;
    qint64 treeBackgroundColor = 0x00FFFFFF; // white
    // [MainForm]
    int left = 10, top = 10, height = 450, width = 600;
    bool maximized = false;
    bool hasTreeViewWidth = false;
    int treeViewWidth = 0;

    void read(const IniFile &ini);
    // Makes maxFileSize the limit of userfile::read.
    void applyFileSizeLimit() const;
};

// The window's state at exit: placement only in the normal state (neither minimised nor
// maximised); always Maximized, TreeViewWidth, Mode and Autosort.
struct ExitState {
    bool normal = true;
    bool maximized = false;
    int left = 0, top = 0, height = 0, width = 0;
    int treeViewWidth = 0;
    int mode = 0;
    bool autosort = true;
};
// Returns false and writes nothing when the settings file could not be read: it is never
// replaced.
bool writeExitSettings(IniFile &ini, const ExitState &state);

// The warning shown once at start-up when the settings file could not be read (naming it,
// and saying that changed settings are not saved); empty when it was read.
QString settingsLoadWarning(const IniFile &ini);

// A system colour: its index with the top bit set, stored as a negative 32-bit number.
qint64 systemColor(int index);
inline constexpr int ColorWindowText = 8; // the tree font's designed colour

// 0x00BBGGRR colours of the settings file, as 0xAARRGGBB-free RGB triples and back.
int colorRed(qint64 bgr);
int colorGreen(qint64 bgr);
int colorBlue(qint64 bgr);
qint64 colorFromRgb(int red, int green, int blue);

} // namespace kp
