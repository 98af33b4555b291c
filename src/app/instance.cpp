/*
 * Passes a database path from a newly started program to a copy already running, as one short
 * exchange over a local socket. The starting side calls handOver(), which blocks until it has an
 * outcome; listen(true) deletes an existing socket file, so it belongs after a hand-over that
 * found nobody. On the listening side accept() gathers what each connection sends until
 * completeRequest() finds a whole request, then answers and emits requested(). Both sides must use
 * the same server name.
 */
#include "app/instance.h"

#include "core/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace kp {
namespace {
// A request is this line, the path's line, and an empty line; the answer is "ok".
const QByteArray Greeting = "korvelpad-request 1\n";
const QByteArray Answer = "ok\n";
constexpr qsizetype LongestRequest = 64 * 1024;

// A local socket is a byte stream, so a request may arrive in pieces; false means keep collecting.
// An empty path is valid and comes out as an empty string.
bool completeRequest(const QByteArray &data, QString &path)
{
    if (!data.startsWith(Greeting) || !data.endsWith("\n\n"))
        return false;
    const QByteArray rest = data.mid(Greeting.size());
    path = QString::fromUtf8(rest.left(rest.indexOf('\n')));
    return true;
}
} // namespace

QString instanceServerName()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // The path is cleaned first, so "/x/kp/" and "/x/kp" give the same name. 16 hex digits keep 64
    // bits of the digest and the socket path short.
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(paths::userFolder()).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return folder + QStringLiteral("/korvelpad-%1-%2").arg(qulonglong(::getuid())).arg(QString::fromLatin1(digest));
}

InstanceChannel::InstanceChannel(QString serverName, QObject *parent)
    : QObject(parent), m_name(std::move(serverName))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
}

InstanceChannel::HandOver InstanceChannel::handOver(const QString &databasePath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return HandOver::NoneRunning;
    socket.write(Greeting + databasePath.toUtf8() + "\n\n");
    if (!socket.waitForBytesWritten(timeoutMs))
        return HandOver::NoAnswer;
    QByteArray answer;
    // The answer may come in pieces too. The timeout applies to each wait, not to the whole
    // exchange.
    while (answer.size() < Answer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    socket.disconnectFromServer();
    return answer.startsWith(Answer) ? HandOver::Taken : HandOver::NoAnswer;
}

bool InstanceChannel::listen(bool removeStale)
{
    // Listening would replace a socket that is there, a live copy's included: only one that
    // nobody answers on is taken over.
    if (QFileInfo::exists(m_name)) {
        if (!removeStale)
            return false;
        QLocalServer::removeServer(m_name);
    }
    return m_server.listen(m_name);
}

void InstanceChannel::stopListening()
{
    m_server.close(); // removes the socket file as well
}

void InstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The bytes so far are kept on the socket itself, so connections do not mix and the
            // buffer goes away with its socket.
            QByteArray data = socket->property("request").toByteArray() + socket->readAll();
            if (data.size() > LongestRequest) {
                socket->abort(); // not one of ours
                return;
            }
            socket->setProperty("request", data);
            QString path;
            if (!completeRequest(data, path))
                return;
            // Answered before the signal, so slow work in a connected slot does not use up the
            // waiting start's timeout.
            socket->write(Answer);
            socket->flush();
            socket->disconnectFromServer();
            emit requested(path);
        });
    }
}

} // namespace kp
