#pragma once
// One program per user and settings folder: a second start hands its request (bring the window
// forward, perhaps open a database) to the copy already running, through a local socket in the
// user's runtime folder, and ends.
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace kp {

// The socket of this user's program for this settings folder: in the runtime folder, named by
// the user and a digest of the per-user folder, so separate settings run separate programs.
QString instanceServerName();


class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QString serverName, QObject *parent = nullptr);

    enum class HandOver {
        Taken,       // a running copy took the request: this start ends
        NoneRunning, // nobody listens (a socket left by a crash may be there)
        NoAnswer,    // something listens but did not answer in time
    };
    // Gives the request to a running copy and waits for its answer.
    HandOver handOver(const QString &databasePath, int timeoutMs = 5000);
    // Listens for later starts. A socket file left behind by a crashed copy is removed first
    // when removeStale is set (only after a hand-over found nobody). False when it cannot listen.
    bool listen(bool removeStale);
    bool listening() const { return m_server.isListening(); }
    // Takes no more requests and frees the name for the next start.
    void stopListening();
    QString serverName() const { return m_name; }

signals:
    // A later start asked for the window (and for this database, when not empty).
    void requested(const QString &databasePath);

private:
    void accept();

    QString m_name;
    QLocalServer m_server;
};

} // namespace kp
