#pragma once
// Interface languages, the widget-free part: which language files there are, which language
// the program starts in, the message texts of a file, and the note editor's own language.
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace kp {

class IniFile;
class InterfaceTexts;

namespace language {

inline constexpr char16_t English[] = u"English";

// The languages offered: each "*.lng" file of the folder, in the order the file system lists
// them, named by the file name less its last four characters.
QStringList available(const QString &folder);
// The file of a language (it may not exist).
QString filePath(const QString &folder, const QString &name);

// The language at start-up. An empty setting takes the desktop's language (the installer's
// choice elsewhere) when a file of that name is offered; the result may still be empty, which
// means English.
QString fromDesktopLocale(const QLocale &locale, const QStringList &available);

// A value of a language file: surrounding quotes ("..." or '...') are taken off, so a text can
// keep a leading or trailing space.
QString value(const IniFile &file, const QString &section, const QString &key);

// Replaces the message texts the file's Strings section names, in reading order; a missing key
// keeps the present text.
void readStrings(const IniFile &file, InterfaceTexts &texts);

// The note editor's own language for an interface language, when the table names one.
std::optional<QString> editorLanguageFor(const QString &name);
// The Qt translation (qtbase_<code>.qm) behind an editor language; empty for English.
QString qtTranslationCode(const QString &editorLanguage);

} // namespace language
} // namespace kp
