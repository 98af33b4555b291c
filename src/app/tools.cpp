/*
 * Turns short lists of known program names into full paths, and follows a desktop entry to the
 * program behind it. The free functions take their folders from the Environment passed in, so a
 * caller can aim them at other folders than the system's. DesktopTools holds the results of one
 * run: look() fills the calculator and the file manager, emits changed(), then starts the process
 * from dialerQuery(). When that process ends, its output goes to dialer() as a desktop entry's
 * name and changed() is emitted again.
 */
#include "app/tools.h"

#include "core/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kp::tools {

const char DefaultHomePage[] = "https://korvelpad.example.org/";

namespace {

// An empty list would make Qt search the process's own PATH instead.
QString find(const QString &name, const QStringList &path)
{
    return path.isEmpty() ? QString() : QStandardPaths::findExecutable(name, path);
}

// The order of names is the order of preference: the first one found wins, and it gets the same
// arguments whichever it is.
std::optional<Program> firstOf(std::initializer_list<const char *> names, const Environment &env,
                               const QStringList &arguments = {})
{
    for (const char *name : names)
        if (const QString found = find(QLatin1String(name), env.path); !found.isEmpty())
            return Program{found, arguments};
    return std::nullopt;
}

// The Exec value of a desktop entry's [Desktop Entry] group, empty when there is none.
QString execLine(const QString &file)
{
    // A desktop entry is a small regular file; anything else (a pipe, a huge file) is not one.
    if (!QFileInfo(file).isFile())
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return {};
    // An Exec key counts only between the [Desktop Entry] header and the next header, so one in a
    // further group, such as an action's, is passed over.
    bool inEntry = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            return line.mid(5).trimmed();
    }
    return {};
}

} // namespace

Environment Environment::system()
{
    Environment env;
    // Empty parts are dropped, so "/usr/bin::/bin" gives two folders. An unset PATH gives an empty
    // list, for which find() finds nothing.
    env.path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    env.home = QDir::homePath();
    env.dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return env;
}

std::optional<Program> calculator(const Environment &env)
{
    return firstOf({"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "qalculate-qt",
                    "xcalc"},
                   env);
}

std::optional<Program> fileManager(const Environment &env)
{
    return firstOf({"xdg-open", "nautilus", "dolphin", "thunar", "pcmanfm", "caja", "nemo"}, env, {env.home});
}

std::optional<Program> dialerQuery(const Environment &env)
{
    return firstOf({"xdg-mime"}, env,
                   {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/tel")});
}

std::optional<Program> dialer(const Environment &env, const QString &desktopEntry)
{
    // A name with a folder in it is no desktop entry's name.
    if (!desktopEntry.endsWith(QLatin1String(".desktop")) || desktopEntry.contains(QLatin1Char('/')))
        return std::nullopt;
    // The first folder that holds the entry decides. When its Exec line or program is of no use
    // the answer is none, and later folders are not asked.
    for (const QString &folder : env.dataFolders) {
        const QString file = folder + QStringLiteral("/applications/") + desktopEntry;
        if (!QFileInfo::exists(file))
            continue;
        QStringList words = QProcess::splitCommand(execLine(file));
        if (words.isEmpty())
            return std::nullopt;
        // The dialer opens without a number: every field code goes, and "%%" is a percent sign.
        QStringList arguments;
        // For the line "dial --gain=50%% %u" the first word is the program, "%u" is dropped and
        // "--gain=50%" remains as the only argument.
        for (const QString &w : words.mid(1))
            if (!(w.size() == 2 && w.startsWith(QLatin1Char('%')) && w != QLatin1String("%%")))
                arguments << QString(w).replace(QLatin1String("%%"), QLatin1String("%"));
        const QString program =
            QDir::isAbsolutePath(words.first())
                ? (QFileInfo(words.first()).isExecutable() ? words.first() : QString())
                : find(words.first(), env.path);
        if (program.isEmpty())
            return std::nullopt;
        return Program{program, arguments};
    }
    return std::nullopt;
}

QUrl homePage(const IniFile &settings)
{
    // Trimming comes before the test, so a value of blanks counts as not set.
    const QString text = settings.readString(QStringLiteral("Options"), QStringLiteral("HomePage")).trimmed();
    return QUrl::fromUserInput(text.isEmpty() ? QString::fromLatin1(DefaultHomePage) : text);
}

DesktopTools::DesktopTools(Environment env, QObject *parent) : QObject(parent), m_env(std::move(env)) {}

DesktopTools::~DesktopTools()
{
    if (m_query) {
        // A question still unanswered when the window goes is ended, not waited for.
        m_query->disconnect(this);
        // The disconnect has to come first: killing and waiting can make the process emit
        // finished, which would run look()'s handler on an object being destroyed.
        m_query->kill();
        m_query->waitForFinished(1000);
    }
}

void DesktopTools::look()
{
    if (m_looked)
        return;
    // Set before the first changed(), so a slot that calls look() again returns at once.
    m_looked = true;
    m_calculator = tools::calculator(m_env);
    m_fileManager = tools::fileManager(m_env);
    emit changed();
    const std::optional<Program> query = dialerQuery(m_env);
    if (!query)
        return;
    m_query = new QProcess(this);
    m_query->setProgram(query->program);
    m_query->setArguments(query->arguments);
    m_query->setStandardInputFile(QProcess::nullDevice());
    m_query->setStandardErrorFile(QProcess::nullDevice());
    // Whichever signal comes first takes the process out of m_query; a later call finds null and
    // returns, so the answer is read once. The process is released with deleteLater because this
    // runs inside one of its own signals.
    auto done = [this] {
        if (!m_query)
            return;
        QProcess *asked = std::exchange(m_query, nullptr);
        if (asked->exitStatus() == QProcess::NormalExit && asked->exitCode() == 0)
            m_dialer = tools::dialer(m_env, QString::fromUtf8(asked->readAllStandardOutput()).trimmed());
        asked->deleteLater();
        emit changed();
    };
    connect(m_query, &QProcess::finished, this, done);
    // A process that fails to start emits no finished, so that case ends the look-up here. After a
    // crash finished still comes, and the handler must wait for it.
    connect(m_query, &QProcess::errorOccurred, this, [this, done](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            done();
    });
    m_query->start();
}

} // namespace kp::tools
