#include "notes/dictionary.h"

#include <QProcess>
#include <QStandardPaths>

namespace kp {

namespace {
struct Slot {
    bool looked = false;
    std::unique_ptr<Dictionary> dictionary;
};
Slot &slot()
{
    static Slot s;
    return s;
}
} // namespace

Dictionary *Dictionary::installed()
{
    Slot &s = slot();
    if (!s.looked) {
        s.looked = true;
        s.dictionary = ProgramDictionary::find(qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts));
    }
    return s.dictionary.get();
}

void Dictionary::install(std::unique_ptr<Dictionary> dictionary)
{
    slot().looked = true;
    slot().dictionary = std::move(dictionary);
}

ProgramDictionary::ProgramDictionary(QString program, QString option)
    : m_program(std::move(program)), m_option(std::move(option))
{
}

std::unique_ptr<ProgramDictionary> ProgramDictionary::find(const QStringList &path)
{
    // Each takes the word to show on its command line.
    const std::pair<const char *, const char *> known[] = {
        {"goldendict", ""}, {"gnome-dictionary", "--look-up="}, {"mate-dictionary", "--look-up="},
        {"xfce4-dictionary", ""}};
    if (path.isEmpty()) // an empty list would search our own PATH
        return nullptr;
    for (const auto &[name, option] : known) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name), path);
        if (!found.isEmpty())
            return std::make_unique<ProgramDictionary>(found, QLatin1String(option));
    }
    return nullptr;
}

QStringList ProgramDictionary::command(const QString &word) const
{
    // A selection may span paragraphs; a leading '-' would read as an option.
    QString w = QString(word).replace(QChar::ParagraphSeparator, QLatin1Char(' ')).trimmed();
    while (w.startsWith(QLatin1Char('-')))
        w.remove(0, 1);
    QStringList command{m_program};
    if (!w.isEmpty()) // with nothing to look up the program just opens
        command << m_option + w;
    return command;
}

std::optional<QString> ProgramDictionary::lookUp(const QString &word)
{
    const QStringList c = command(word);
    QProcess::startDetached(c.first(), c.mid(1)); // a program that fails to start says nothing
    return std::nullopt;
}

} // namespace kp
