/*
 * Paints the program's icons at run time and hands them out by image index. The small icons start
 * from a transparent 16 by 16 canvas; icon picks the drawing for an index, and lockedIcon paints a
 * padlock over what icon returns, each with its own cache. appIcon is drawn separately in three
 * sizes. Pixmaps need a running QGuiApplication, so everything is drawn at the first request and
 * not during static initialisation.
 */
#include "tree/ui/images.h"

#include "tree/itemrecord.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace kp::images {
namespace {

QPixmap canvas(int size = 16)
{
    QPixmap p(size, size);
    // A new pixmap's content is undefined until it is filled.
    p.fill(Qt::transparent);
    return p;
}

QIcon drawFolder()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0xb0, 0x80, 0x20));
    g.setBrush(QColor(0xf5, 0xc8, 0x52));
    // Coordinates ending in .5 centre the one-pixel pen on a pixel: an edge at 1.5 covers pixel 1
    // exactly, while one at 1 would be smeared over pixels 0 and 1 by antialiasing.
    g.drawRect(QRectF(1.5, 4.5, 13, 9));
    g.drawRect(QRectF(1.5, 2.5, 5, 2));
    return QIcon(p);
}

QIcon drawNote()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setPen(QColor(0x60, 0x60, 0x60));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(2.5, 1.5, 11, 13));
    g.setPen(QColor(0x40, 0x70, 0xc0));
    for (int y = 4; y <= 12; y += 2)
        g.drawLine(4, y, 12, y);
    return QIcon(p);
}

QIcon drawContact()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x3a, 0x7b, 0xd5));
    g.drawEllipse(QRectF(5, 1.5, 6, 6));
    g.drawRoundedRect(QRectF(2.5, 8.5, 11, 7), 3, 3);
    return QIcon(p);
}

QIcon drawBookmark()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0x1d, 0x6f, 0x42));
    g.setBrush(QColor(0x9b, 0xd4, 0xa8));
    g.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    g.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    g.drawEllipse(QRectF(5, 1.5, 6, 13));
    return QIcon(p);
}

QIcon drawDatabase()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0x50, 0x50, 0x80));
    g.setBrush(QColor(0xb8, 0xc4, 0xe8));
    g.drawRect(QRectF(2.5, 3.5, 11, 10));
    // Drawn after the body, so the filled lid hides the body's straight top edge, which runs at
    // 3.5 through the lid's middle.
    g.drawEllipse(QRectF(2.5, 1.5, 11, 4));
    // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: starting at
    // 180 and spanning 180 gives the lower half of the ellipse.
    g.drawArc(QRectF(2.5, 6.5, 11, 4), 180 * 16, 180 * 16);
    g.drawArc(QRectF(2.5, 11.5, 11, 4), 180 * 16, 180 * 16);
    return QIcon(p);
}

QIcon drawBin()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0x50, 0x50, 0x50));
    g.setBrush(QColor(0xd8, 0xd8, 0xd8));
    QPainterPath body;
    // The body narrows from 9 wide at the top to 7 at the bottom.
    body.moveTo(3.5, 4.5);
    body.lineTo(12.5, 4.5);
    body.lineTo(11.5, 14.5);
    body.lineTo(4.5, 14.5);
    body.closeSubpath();
    g.drawPath(body);
    g.drawRect(QRectF(2.5, 2.5, 11, 2));
    g.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 12.5));
    g.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    return QIcon(p);
}

QIcon drawAlarm()
{
    QPixmap p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0x80, 0x30, 0x30));
    g.setBrush(QColor(0xf6, 0xe0, 0xa0));
    g.drawEllipse(QRectF(2, 2, 12, 12));
    // Both hands start at the centre (8, 8); y grows downwards, so (8, 4) points straight up.
    g.drawLine(QPointF(8, 8), QPointF(8, 4));
    g.drawLine(QPointF(8, 8), QPointF(11, 9));
    return QIcon(p);
}

} // namespace

QIcon icon(int index)
{
    // An index without a drawing is cached too, as a null icon. Returning by value is cheap
    // because QIcon shares its data.
    static QHash<int, QIcon> cache;
    if (const auto it = cache.constFind(index); it != cache.constEnd())
        return *it;
    QIcon i;
    switch (index) {
    case image::Database: i = drawDatabase(); break;
    case image::RecycleBin: i = drawBin(); break;
    case image::Note: i = drawNote(); break;
    case image::Contact: i = drawContact(); break;
    case image::Alarm: i = drawAlarm(); break;
    case image::Bookmark: i = drawBookmark(); break;
    case image::Folder: i = drawFolder(); break;
    default: break;
    }
    cache.insert(index, i);
    return i;
}

QIcon lockedIcon(int index)
{
    static QHash<int, QIcon> cache;
    if (const auto it = cache.constFind(index); it != cache.constEnd())
        return *it;
    QPixmap p = icon(index).pixmap(16, 16);
    // An index without a drawing gives a null pixmap, which cannot be painted on; an empty canvas
    // takes its place, so the padlock still shows.
    if (p.isNull())
        p = canvas();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(0x70, 0x50, 0x10), 1.2));
    g.setBrush(Qt::NoBrush);
    // The upper half of an ellipse from y 6.5 to 12.5, so its ends meet the lock's top edge at
    // 9.5.
    g.drawArc(QRectF(9.5, 6.5, 5, 6), 0, 180 * 16); // the shackle
    g.setBrush(QColor(0xe8, 0xb0, 0x20));
    g.drawRect(QRectF(8.5, 9.5, 7, 6));
    const QIcon result(p);
    cache.insert(index, result);
    return result;
}

QIcon appIcon()
{
    // The installed icon (hicolor theme) when there is one; in a build tree the drawing below.
    static const QIcon i = [] {
        QIcon result;
        for (int size : {16, 32, 64}) {
            QPixmap p(size, size);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            // The drawing below uses 32 by 32 coordinates for all sizes; the factors are 0.5, 1
            // and 2.
            g.scale(size / 32.0, size / 32.0);
            g.setPen(QPen(QColor(0x2b, 0x4a, 0x8b), 1.5));
            g.setBrush(QColor(0xfd, 0xf6, 0xd8));
            g.drawRoundedRect(QRectF(5, 3, 22, 26), 3, 3);
            g.setBrush(QColor(0x2b, 0x4a, 0x8b));
            g.drawRect(QRectF(5, 3, 5, 26));
            g.setPen(QPen(QColor(0x8a, 0x8a, 0x8a), 1.2));
            for (int y = 10; y <= 24; y += 4)
                g.drawLine(QPointF(13, y), QPointF(24, y));
            result.addPixmap(p);
        }
        // fromTheme takes the drawing as its fallback, so it has to be complete by now even if the
        // theme has the icon.
        return QIcon::fromTheme(QStringLiteral("korvelpad"), result);
    }();
    return i;
}

} // namespace kp::images
