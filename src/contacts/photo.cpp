/*
 * Turns stored photo bytes into an image and works out the sizes and places at which pictures are
 * shown. Decoding a stored photo and checking a chosen file both go through readAs, so a file is
 * tested by the same rules that later decode it. The sizing functions are plain arithmetic without
 * shared state and can be called in any order.
 */
#include "contacts/photo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace kp::contacts {

namespace {

// Whatever is not Bitmap comes out as JPEG, so callers sort out None and unknown codes first.
const char *formatName(PhotoFormat format)
{
    return format == PhotoFormat::Bitmap ? "BMP" : "JPEG";
}

QString tr(const char *text)
{
    return QCoreApplication::translate("kp::contacts::Photo", text);
}

// Decodes with the named format only, so the type code decides, never the bytes' own signature.
QImage readAs(const QByteArray &bytes, PhotoFormat format, QString &error)
{
    // The reader keeps just a pointer to the buffer, so the buffer is declared first and outlives
    // it.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatName(format));
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull()) {
        error = format == PhotoFormat::Bitmap ? tr("The photo is not a readable bitmap (BMP) picture")
                                              : tr("The photo is not a readable JPEG picture");
        const QString why = reader.errorString();
        if (!why.isEmpty())
            error += QStringLiteral(": ") + why;
        error += QLatin1Char('.');
    }
    return image;
}

} // namespace

std::optional<PhotoFormat> photoFormatForFile(const QString &path)
{
    // Takes what follows the last dot: "a.b.JPG" gives "jpg".
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp"))
        return PhotoFormat::Bitmap;
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return PhotoFormat::Jpeg;
    return std::nullopt;
}

DecodedPhoto decodePhoto(const QByteArray &bytes, int typeCode)
{
    DecodedPhoto result;
    // Tested before the bytes are looked at, so code 0 with bytes left in the column is still no
    // photo.
    if (typeCode == static_cast<int>(PhotoFormat::None))
        return result;
    if (typeCode != static_cast<int>(PhotoFormat::Bitmap) && typeCode != static_cast<int>(PhotoFormat::Jpeg)) {
        result.error = tr("The photo is stored with an unknown type (%1).").arg(typeCode);
        return result;
    }
    if (bytes.isEmpty()) {
        result.error = tr("The photo is empty.");
        return result;
    }
    result.image = readAs(bytes, static_cast<PhotoFormat>(typeCode), result.error);
    return result;
}

QString photoFileProblem(const QByteArray &bytes, PhotoFormat format)
{
    if (format == PhotoFormat::None)
        return tr("Only bitmap (.bmp) and JPEG (.jpg, .jpeg) pictures can be a contact's photo.");
    QString error;
    if (bytes.isEmpty())
        return tr("The file is empty.");
    // The image is dropped; the error text is the answer and stays empty when decoding works.
    readAs(bytes, format, error);
    return error;
}

QSize fitPhoto(QSize picture, QSize box)
{
    if (picture.width() <= 0 || picture.height() <= 0 || box.width() <= 0 || box.height() <= 0)
        return {0, 0};
    // Each ratio is rounded to single precision; the division by it is done in double.
    const float byWidth = static_cast<float>(static_cast<double>(picture.width()) / box.width());
    const float byHeight = static_cast<float>(static_cast<double>(picture.height()) / box.height());
    // The larger ratio belongs to the tighter side, so the other side fits too: 268 by 166 into
    // 134 by 166 has ratios 2 and 1 and gives 134 by 83.
    const double r = std::max(byWidth, byHeight);
    return {static_cast<int>(picture.width() / r), static_cast<int>(picture.height() / r)};
}

QRect centredIn(QSize panel, QSize size)
{
    return {(panel.width() - size.width()) / 2, (panel.height() - size.height()) / 2, size.width(),
            size.height()};
}

QSize reportPhotoSize(QSize picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return reportPhotoBoxSize;
    const float byWidth = static_cast<float>(picture.width()) * 0.005f;
    const float byHeight = static_cast<float>(picture.height()) * 0.004f;
    // 400 by 250 has factors 2 and 1, which gives 200 by 125.
    const double r = std::max(byWidth, byHeight);
    return {static_cast<int>(picture.width() / r), static_cast<int>(picture.height() / r)};
}

QSize viewerPanelSize(QSize picture, QSize screen)
{
    const int w = picture.width();
    const int h = picture.height();
    const int W = screen.width();
    const int H = screen.height();
    if (w <= W && h <= H)
        return {w + 3, h + 3};
    // The height fits here, so the width is what exceeds: 3840 by 800 on 1920 by 1080 has r = 2
    // and gives 1923 by 403.
    if (h < H) {
        const double r = static_cast<double>(w) / W;
        return {W + 3, static_cast<int>(h / r) + 3};
    }
    const double r = static_cast<double>(h) / H;
    return {static_cast<int>(w / r) + 3, H + 3};
}

} // namespace kp::contacts
