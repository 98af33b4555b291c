#pragma once
// The outside dictionary behind the "WordWeb" command: a dictionary program of the desktop,
// looked for on the PATH once per run. With none the command does nothing, silently, for the
// rest of the run.
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kp {

class Dictionary {
public:
    virtual ~Dictionary() = default;
    // Shows the dictionary for word; the word the user chose, none when closed without one.
    virtual std::optional<QString> lookUp(const QString &word) = 0;

    // The installed dictionary, looked for once per run; null when there is none.
    static Dictionary *installed();
    // Replaces what installed() returns (tests; null means "none present").
    static void install(std::unique_ptr<Dictionary> dictionary);
};

// A dictionary program started with the word, which it shows in a window of its own. It hands
// no choice back, so the note keeps its word.
class ProgramDictionary : public Dictionary {
public:
    ProgramDictionary(QString program, QString option);
    // The first known dictionary program in these folders, none when they hold none.
    static std::unique_ptr<ProgramDictionary> find(const QStringList &path);
    // The program and the arguments that show word.
    QStringList command(const QString &word) const;
    std::optional<QString> lookUp(const QString &word) override;

private:
    QString m_program;
    QString m_option; // the word's option ("--look-up="), empty when the word stands alone
};

} // namespace kp
