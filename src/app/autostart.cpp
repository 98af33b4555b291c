/*
 * Turns starting with the desktop session on or off by writing or removing one desktop entry in
 * the user's configuration folder. setEnabled drives the rest: entryPath says where the entry
 * lies, and entryText builds its content, passing the program path through quoteExecArgument. No
 * state is kept here, so the file itself is the setting. Failures to write or remove it reach the
 * caller as Error.
 */
#include "app/autostart.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kp::autostart {

QString entryPath()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME (~/.config by default).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/korvelpad.desktop");
}

// Two passes whose order matters: the second doubles the backslashes the first one added. So
// /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b", while a single backslash in the path ends up
// as four.
QString quoteExecArgument(const QString &argument)
{
    // Inside double quotes, " ` $ and \ take a backslash; % is a field code unless doubled.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The string escapes apply first when the line is read, so they are added last.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            value += QStringLiteral("\\t");
        else
            value += c;
    }
    return value;
}

QByteArray entryText(const QString &programPath)
{
    // The path goes in with a single arg call, so percent signs within it are not taken for
    // further placeholders.
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Korvel Pad\n"
                                  "Comment=Notes, contacts and appointments\n"
                                  "Exec=%1\n"
                                  "Icon=korvelpad\n"
                                  "Terminal=false\n"
                                  "X-GNOME-Autostart-enabled=true\n")
                       .arg(quoteExecArgument(programPath));
    return text.toUtf8();
}

void setEnabled(bool on, const QString &programPath)
{
    const QString path = entryPath();
    const QString native = QDir::toNativeSeparators(path);
    if (!on) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw Error(QStringLiteral("Cannot remove the start-up entry \"%1\".").arg(native));
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw Error(QStringLiteral("Cannot write the start-up entry \"%1\": its folder cannot be "
                                   "created.").arg(native));
    QSaveFile file(path);
    const QByteArray bytes = entryText(programPath);
    // The chain stops at the first failure. Until commit succeeds the bytes are in a temporary
    // file, so an earlier entry stays whole when a write fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()
        || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        // Both values go into one arg call: with chained calls, a "%2" inside the path would be
        // replaced by the reason.
        throw Error(QStringLiteral("Cannot write the start-up entry \"%1\": %2").arg(native, reason));
    }
}

} // namespace kp::autostart
