#pragma once
// A database file in a private home with Contacts rows written straight into it, opened on the
// data module the program uses.
#include "core/oledate.h"
#include "storage/datamodule.h"
#include "testsupport.h"

#include <QBuffer>
#include <QDate>
#include <QImage>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace kp::test {

inline double oleDay(QDate date) { return oledate::fromDateTime(QDateTime(date, QTime(0, 0))); }

// A picture of that size encoded in a stored photo format ("BMP", "JPEG").
inline QByteArray pictureBytes(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Writes a Contacts row (and, with a title, its contact item at the root) into the closed file
// at path; returns the Contacts ID, and the item's ID through itemId.
inline qint64 addContactRow(const QString &path, const QVariantMap &columns, const QString &title = {},
                            qint64 *itemId = nullptr)
{
    engine::Connection c;
    c.setConnectionString(connectionStringFor(path));
    c.open();
    QStringList names, marks;
    QVariantList values;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << QLatin1Char('[') + it.key() + QLatin1Char(']');
        marks << QStringLiteral("?");
        values << it.value();
    }
    c.execute(QStringLiteral("insert into Contacts (%1) values (%2)").arg(names.join(u','), marks.join(u',')), values);
    auto maxId = [&c](const char *table) {
        engine::Query q(c);
        q.setSql(QStringLiteral("select max(ID) from ") + QLatin1String(table));
        q.open();
        return q.integer(0);
    };
    const qint64 id = maxId("Contacts");
    if (!title.isNull()) {
        c.execute(QStringLiteral("insert into Items (OwnerID, Mode, State, Flags, Title, LinkID) values (0, 2, 0, ?, ?, ?)"),
                  {int(id), title, int(id)});
        const qint64 item = maxId("Items");
        c.execute(QStringLiteral("update Contacts set OwnerID = ? where ID = ?"), {item, id});
        if (itemId)
            *itemId = item;
    }
    c.close();
    return id;
}

class ContactFixture {
public:
    ContactFixture()
    {
        path = home.filePath(QStringLiteral("Contacts.mdb"));
        TDM().CreateDatabase(path);
    }
    ~ContactFixture() { dm.Connection.close(); }

    qint64 addContact(const QVariantMap &columns) { return addContactRow(path, columns); }

    // Opens the file on the data module, the Contacts table open on its first row.
    void open()
    {
        dm.Connection.setConnectionString(connectionStringFor(path));
        dm.Connection.open();
        dm.ContactsTable.open();
    }

    TempHome home;
    QString path;
    TDM dm;
};

} // namespace kp::test
