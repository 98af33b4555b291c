/*
 * Finds language files, picks one for the desktop's locale and reads message texts from it. It
 * also maps an interface language to the note editor's name for it, and that name to a Qt
 * translation code: "French" gives "Francais", which gives "fr". The functions keep no state, and
 * an unknown language yields an empty result rather than an error.
 */
#include "app/language.h"

#include "core/inifile.h"
#include "core/interfacetexts.h"

#include <QDir>

#include <utility>

namespace kp::language {
namespace {
// Interface language, the editor's name for it, and the Qt translation that carries it.
struct EditorLanguage {
    const char *interface;
    const char *editor;
    const char *qtCode;
};
constexpr EditorLanguage editorLanguages[] = {
    {"English", "English (US)", ""},  {"Russian", "Russian", "ru"},
    {"German", "German", "de"},       {"French", "Francais", "fr"},
    {"Dutch", "Dutch (NL)", "nl"},    {"Italian", "Italian", "it"},
    {"Spanish", "Spanish", "es"},     {"Turkish", "Turkish", "tr"},
    {"Ukrainian", "Ukrainian", "uk"},
};
} // namespace

QStringList available(const QString &folder)
{
    QStringList names;
    const QDir dir(folder);
    for (const QString &file : dir.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::NoSort))
        names.append(file.left(file.size() - 4));
    return names;
}

QString filePath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".lng");
}

QString fromDesktopLocale(const QLocale &locale, const QStringList &available)
{
    // The C locale names no real language, so there is nothing to match.
    if (locale.language() == QLocale::C)
        return {};
    // A file may be named in English ("German") or in the language itself ("Deutsch").
    const QStringList candidates = {QLocale::languageToString(locale.language()),
                                    QLocale(locale.language()).nativeLanguageName()};
    // The English name is tried against all files before the native one: with "Deutsch" and
    // "German" both offered, a German desktop gets "German". The file's own spelling is returned,
    // so filePath() also works where file names are case-sensitive.
    for (const QString &candidate : candidates) {
        for (const QString &name : available) {
            if (!candidate.isEmpty() && name.compare(candidate, Qt::CaseInsensitive) == 0)
                return name;
        }
    }
    return {};
}

QString value(const IniFile &file, const QString &section, const QString &key)
{
    QString text = file.readString(section, key);
    // A single quote character alone is not a pair and stays. One matching pair is removed, so "'
    // Open '" keeps its blanks.
    if (text.size() >= 2) {
        const QChar first = text.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && text.back() == first)
            text = text.mid(1, text.size() - 2);
    }
    return text;
}

void readStrings(const IniFile &file, InterfaceTexts &texts)
{
    const QString section = QStringLiteral("Strings");
    for (const QString &key : InterfaceTexts::keys()) {
        // Asking first tells a missing key from an empty value, which does replace the text.
        if (file.contains(section, key))
            texts.setText(key, value(file, section, key));
    }
}

std::optional<QString> editorLanguageFor(const QString &name)
{
    for (const EditorLanguage &l : editorLanguages) {
        if (name == QLatin1String(l.interface))
            return QString::fromLatin1(l.editor);
    }
    return std::nullopt;
}

// Takes the editor's name, not the interface's: "Dutch (NL)" gives "nl", but "Dutch" gives an
// empty code, as English does.
QString qtTranslationCode(const QString &editorLanguage)
{
    for (const EditorLanguage &l : editorLanguages) {
        if (editorLanguage == QLatin1String(l.editor))
            return QString::fromLatin1(l.qtCode);
    }
    return {};
}

} // namespace kp::language
