#pragma once
// What stands in here for the desktop tools of the "Tools" menu (calculator, file manager,
// phone dialer) and where the home page command goes. Each tool is a program found on the PATH,
// or none; a menu entry is offered only for a tool that has one.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QProcess;

namespace kp {

class IniFile;

namespace tools {

// A program to start, by its full path, and its arguments.
struct Program {
    QString program;
    QStringList arguments;
    bool operator==(const Program &) const = default;
};

// Where the look-ups look: the PATH's folders, the home folder the file manager opens, and the
// data folders whose applications/ hold the desktop entries.
struct Environment {
    QStringList path;
    QString home;
    QStringList dataFolders;
    // This process's: $PATH, the home folder, $XDG_DATA_HOME and $XDG_DATA_DIRS.
    static Environment system();
};

// The first known calculator on the path.
std::optional<Program> calculator(const Environment &env);
// The home folder through the desktop's opener, else a known file manager showing it.
std::optional<Program> fileManager(const Environment &env);
// The question whose answer names the desktop's handler of tel: addresses (a desktop entry's
// file name), none when the path has no way to ask.
std::optional<Program> dialerQuery(const Environment &env);
// The handler's program, from its desktop entry's Exec line with the field codes dropped; none
// when the entry or its program is missing.
std::optional<Program> dialer(const Environment &env, const QString &desktopEntry);

// The home page: [Options] HomePage, or our own page when it is not set.
QUrl homePage(const IniFile &settings);
extern const char DefaultHomePage[];

// The three tools of one run, looked for once: the calculator and the file manager at once, the
// dialer when the desktop has answered (the question takes a while, so it does not hold up the
// menu).
class DesktopTools : public QObject {
    Q_OBJECT
public:
    explicit DesktopTools(Environment env, QObject *parent = nullptr);
    ~DesktopTools() override;

    // Starts the look-up the first time; later calls do nothing.
    void look();
    bool looked() const { return m_looked; }
    const std::optional<Program> &calculator() const { return m_calculator; }
    const std::optional<Program> &fileManager() const { return m_fileManager; }
    const std::optional<Program> &dialer() const { return m_dialer; }

signals:
    // A tool was found or the look-up has ended.
    void changed();

private:
    Environment m_env;
    bool m_looked = false;
    std::optional<Program> m_calculator, m_fileManager, m_dialer;
    QProcess *m_query = nullptr;
};

} // namespace tools
} // namespace kp
