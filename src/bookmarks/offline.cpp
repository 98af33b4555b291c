#include "bookmarks/offline.h"

#include <QDir>

namespace kp::bookmarks {

bool leavesMachine(const QUrl &url)
{
    static const QStringList local = {QStringLiteral("file"), QStringLiteral("data"), QStringLiteral("blob"),
                                      QStringLiteral("about"), QStringLiteral("qrc"), QStringLiteral("chrome"),
                                      QStringLiteral("devtools"), QStringLiteral("chrome-error")};
    // An empty or unknown scheme may still reach the network: only the known local ones stay.
    return !local.contains(url.scheme().toLower());
}

QUrl addressUrl(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1Char('/')) || trimmed.startsWith(QLatin1String("~/"))) {
        QString path = trimmed;
        if (path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        return QUrl::fromLocalFile(path);
    }
    return QUrl::fromUserInput(trimmed);
}

} // namespace kp::bookmarks
