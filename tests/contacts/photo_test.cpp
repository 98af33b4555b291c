/*
 * Checks how contact photos are scaled, recognised and decoded. The size tests feed picture sizes
 * to the fitting functions and compare whole pixels, so a change in rounding shows up. The
 * decoding tests make their own pictures in memory and pass them with a stored type code, or with
 * the format a file would be stored under. An empty error text means success, and bytes that do
 * not match their type must give an error instead of a picture.
 */
#include "contacts/photo.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace kp::contacts;

namespace {

// Encodes a picture of one colour in memory, so the tests need no image files. The expectation
// fails here if Qt has no writer for the format, before a decoding test could fail for that
// reason.
QByteArray encoded(QSize size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

} // namespace

TEST(PhotoFitting, CardBoxKeepsProportionsWithSinglePrecisionFactor)
{
    struct Case {
        QSize picture;
        QSize shown;
        QPoint at; // in the 138 by 170 panel
    };
    // The smaller of the two ratios to the 134 by 166 box sets the factor. For 268 by 166 it is
    // 134 / 268 = 0.5, which gives 134 by 83, and centring in the panel puts it at (138 - 134) / 2
    // = 2 and (170 - 83) / 2 = 43.
    const Case cases[] = {
        {{268, 166}, {134, 83}, {2, 43}},   // wide: full width, centred vertically
        {{50, 50}, {134, 134}, {2, 18}},    // small pictures are enlarged
        {{100, 200}, {82, 165}, {28, 2}},   // the float factor leaves both sides a pixel short
        {{134, 166}, {134, 166}, {2, 2}},   // exactly the box
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        const QSize shown = fitPhoto(c.picture, photoBoxSize);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(centredIn(photoPanelSize, shown).topLeft(), c.at);
    }
    // An empty picture has no ratio to divide by and must come back as an empty size.
    EXPECT_EQ(fitPhoto({0, 0}, photoBoxSize), QSize(0, 0));
}

TEST(PhotoFitting, ReportBoxAndViewerPanel)
{
    EXPECT_EQ(reportPhotoSize({400, 250}), QSize(200, 125));
    EXPECT_EQ(reportPhotoSize({100, 500}), QSize(50, 250));
    EXPECT_EQ(reportPhotoSize({200, 250}), QSize(200, 250));
    EXPECT_EQ(reportPhotoSize({}), QSize(200, 250)); // no photo: the empty framed box

    const QSize screen(1280, 1024);
    // The panel is 3 pixels larger than the picture each way. A picture of 2560 by 512 is halved
    // to the screen's width, 1280 by 256, and gives 1283 by 259.
    EXPECT_EQ(viewerPanelSize({640, 480}, screen), QSize(643, 483));
    EXPECT_EQ(viewerPanelSize({2560, 512}, screen), QSize(1283, 259));  // too wide only
    EXPECT_EQ(viewerPanelSize({1000, 2048}, screen), QSize(503, 1027)); // too high
    EXPECT_EQ(viewerPanelSize({3000, 3000}, screen), QSize(1027, 1027)); // both: by the height
}

TEST(PhotoFormat, ChosenByExtensionInAnyCase)
{
    // Only the last extension counts, so "me.jpg.txt" is no photo, and neither is "jpg", which has
    // no dot.
    const std::pair<const char *, std::optional<PhotoFormat>> cases[] = {
        {"/home/ann/PHOTO.JPG", PhotoFormat::Jpeg}, {"me.jpeg", PhotoFormat::Jpeg},
        {"me.Bmp", PhotoFormat::Bitmap},           {"me.png", std::nullopt},
        {"jpg", std::nullopt},                     {"me.jpg.txt", std::nullopt},
    };
    for (const auto &[path, format] : cases)
        EXPECT_EQ(photoFormatForFile(QString::fromLatin1(path)), format) << path;
}

TEST(PhotoDecoding, ByStoredTypeOnly)
{
    const QByteArray bmp = encoded({30, 20}, "BMP");
    const QByteArray jpeg = encoded({30, 20}, "JPEG");
    const QByteArray png = encoded({30, 20}, "PNG");

    // Type 1 is a bitmap, 2 a JPEG and 0 no photo; with 0, empty bytes are not an error.
    EXPECT_EQ(decodePhoto(bmp, 1).image.size(), QSize(30, 20));
    EXPECT_EQ(decodePhoto(jpeg, 2).image.size(), QSize(30, 20));
    EXPECT_TRUE(decodePhoto(bmp, 1).error.isEmpty());

    const DecodedPhoto none = decodePhoto(QByteArray(), 0);
    EXPECT_TRUE(none.image.isNull());
    EXPECT_TRUE(none.error.isEmpty());

    // Bytes of another format, an unknown code, damaged and empty bytes: an error and no picture.
    const std::pair<QByteArray, int> bad[] = {
        {png, 2}, {jpeg, 1}, {bmp, 3}, {bmp, -1}, {QByteArray("\xff\xd8\xff garbage", 12), 2},
        {bmp.left(20), 1}, {QByteArray(), 2},
    };
    // The stored type decides which decoder is used and the bytes are not probed for another, so a
    // good JPEG stored as type 1 still fails.
    for (const auto &[bytes, type] : bad) {
        const DecodedPhoto photo = decodePhoto(bytes, type);
        EXPECT_TRUE(photo.image.isNull()) << type;
        EXPECT_FALSE(photo.error.isEmpty()) << type;
    }
}

TEST(PhotoDecoding, ChosenFileMustDecodeAsTheTypeItWouldBeStoredUnder)
{
    EXPECT_TRUE(photoFileProblem(encoded({8, 8}, "JPEG"), PhotoFormat::Jpeg).isEmpty());
    EXPECT_TRUE(photoFileProblem(encoded({8, 8}, "BMP"), PhotoFormat::Bitmap).isEmpty());
    EXPECT_FALSE(photoFileProblem(encoded({8, 8}, "PNG"), PhotoFormat::Jpeg).isEmpty());
    EXPECT_FALSE(photoFileProblem(encoded({8, 8}, "JPEG"), PhotoFormat::Bitmap).isEmpty());
    EXPECT_FALSE(photoFileProblem(QByteArray(), PhotoFormat::Jpeg).isEmpty());
    // PhotoFormat::None is refused too, so a file of no supported type cannot get through as "no
    // photo".
    EXPECT_FALSE(photoFileProblem(encoded({8, 8}, "PNG"), PhotoFormat::None).isEmpty());
}
