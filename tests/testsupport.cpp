/*
 * Gives tests a private home folder, runs of the command-line program, snapshots of files and a
 * database in an older layout. TempHome changes two environment variables of the whole process
 * until it is destroyed; a program started by runCli meanwhile inherits them, so a test that wants
 * both creates the home first. Snapshots from fileState are taken before and after an operation
 * and compared, and PrintTo shortens them for the failure message.
 */
#include "testsupport.h"

#include "core/paths.h"
#include "storage/datamodule.h"
#include "storage/engine.h"
#include "storage/schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kp::test {

// The flags are kept beside the values because qgetenv gives an empty array both for an unset
// variable and for an empty one.
TempHome::TempHome()
    : m_oldData(qgetenv("XDG_DATA_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
      m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME")), m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    // The initializers have already read the old values, so overwriting the variables loses
    // nothing.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
}

// An unset variable is unset again: an empty XDG_CONFIG_HOME left behind makes programs the
// tests start (LibreOffice) hang.
TempHome::~TempHome()
{
    if (m_hadData)
        qputenv("XDG_DATA_HOME", m_oldData);
    else
        qunsetenv("XDG_DATA_HOME");
    if (m_hadConfig)
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString TempHome::userFolder() const
{
    const QString folder = paths::userFolder();
    QDir().mkpath(folder);
    return folder;
}

QString fixture(const QString &name)
{
    return QStringLiteral(KP_FIXTURES_DIR "/") + name;
}

QString binary(const QString &name) { return QStringLiteral(KP_BIN_DIR "/") + name; }

CliResult runCli(const QStringList &args)
{
    QProcess p;
    p.setProgram(binary(QStringLiteral("korvelpad-cli")));
    p.setArguments(args);
    p.start();
    // Waits at most 60 seconds. A program that cannot be started ends here too, and p's destructor
    // kills one still running.
    if (!p.waitForFinished(60000))
        return {-1, {}, QStringLiteral("korvelpad-cli did not finish")};
    // The exit code means nothing after a crash, so -1 replaces it.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

FileState fileState(const QString &path)
{
    FileState state;
    QFile file(path);
    // A file that cannot be opened leaves the bytes empty; only the folder list then tells a
    // missing file from an empty one.
    if (file.open(QIODevice::ReadOnly))
        state.bytes = file.readAll();
    // Hidden files are listed so that a dot-named leftover shows, and sorting by name makes two
    // lists of the same files compare equal.
    state.folder = QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return state;
}

void PrintTo(const FileState &state, std::ostream *os)
{
    *os << state.bytes.size() << " bytes (sha256 "
        << QCryptographicHash::hash(state.bytes, QCryptographicHash::Sha256).toHex().left(12).toStdString()
        << "), beside: " << state.folder.join(QStringLiteral(", ")).toStdString();
}

} // namespace kp::test

namespace kp::test {

void createOlderLayoutFile(const QString &path)
{
    engine::Connection::createDatabase(connectionStringFor(path));
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    // These four tables take today's schema statements, so a change to the schema reaches this
    // file too; only Contacts is spelled out.
    for (const char *table : {"Items", "Notes", "Alarms", "Links"})
        c.execute(schema::createTableStatement(QString::fromLatin1(table)));
    // Contacts as files of that layout have it: the later columns missing.
    c.execute(QStringLiteral(
        "create table Contacts (ID counter, FirstName text(255), MiddleName text(255), "
        "LastName text(255), Nickname text(255), Gender integer, Birthday date, "
        "Family text(255), Saluation integer, Suffix integer, PhotoType integer, "
        "Photo longbinary, [Memo] longbinary, PersonalAddress text(255), "
        "PersonalPhone text(255), PersonalMobile text(255), PersonalWeb text(255), "
        "PersonalEmail text(255), PersonalICQ text(255), PersonalMemo longbinary, "
        "Company text(255), Department text(255), [Position] text(255), "
        "BusinessAddress text(255), BusinessPhone text(255), BusinessMobile text(255), "
        "BusinessWeb text(255), BusinessEmail text(255), BusinessFax text(255), "
        "BusinessMemo longbinary, Personal01 text(255), Personal02 text(255), "
        "Personal01Type integer, Personal02Type integer, Business01 text(255), "
        "Business02 text(255), Business01Type integer, Business02Type integer, OwnerID integer)"));
    for (const char *table : {"Items", "Notes", "Contacts", "Alarms", "Links"})
        c.execute(schema::primaryIndexStatement(QString::fromLatin1(table)));
}

} // namespace kp::test
