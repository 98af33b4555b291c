#pragma once
// A contact's photo: the stored type code, decoding the stored bytes, and the fitting arithmetic
// shared by the card, the viewer, the birthday window and the report.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace kp::contacts {

// The `PhotoType` column: how `Photo` is decoded. The bytes themselves are never converted.
enum class PhotoFormat : int { None = 0, Bitmap = 1, Jpeg = 2 };

// The card's photo panel as designed, and the box pictures are fitted into (less 4 each way).
inline constexpr QSize photoPanelSize{138, 170};
inline constexpr QSize photoBoxSize{134, 166};

// The report's photo box in design pixels (52.9 by 66.1 mm).
inline constexpr QSize reportPhotoBoxSize{200, 250};

// The format a chosen file is stored under, by its extension in any letter case: ".bmp" is a
// bitmap, ".jpg" and ".jpeg" JPEG; anything else has none.
std::optional<PhotoFormat> photoFormatForFile(const QString &path);

struct DecodedPhoto {
    QImage image;  // null when there is no photo or it does not decode
    QString error; // empty unless the bytes could not be shown
};

// Decodes `Photo` by its `PhotoType` code. Code 0 (or empty bytes) is no photo and no error; an
// unknown code or bytes that are not a picture of that type give an error and no picture.
DecodedPhoto decodePhoto(const QByteArray &bytes, int typeCode);

// Why a chosen file cannot be stored under `format`, or empty when it decodes as that format.
// Keeps a PNG named ".jpg" from being stored as a photo nothing can show.
QString photoFileProblem(const QByteArray &bytes, PhotoFormat format);

// Fits a picture of natural size `picture` into `box`, keeping its proportions: the factor is the
// larger of the two side ratios in single precision, each side divided by it and cut toward zero.
// Smaller pictures are enlarged.
QSize fitPhoto(QSize picture, QSize box);

// Where a control of `size` stands centred in `panel` (integer halving).
QRect centredIn(QSize panel, QSize size);

// The report's photo box for a picture: w x 0.005 and h x 0.004 in single precision, the larger is
// the factor; without a picture the whole 200 by 250 box.
QSize reportPhotoSize(QSize picture);

// The viewer's picture panel for a picture shown on a screen of `screen`: natural size plus 3 when
// it fits, otherwise scaled down to the screen's height (or width) with the same proportions.
QSize viewerPanelSize(QSize picture, QSize screen);

} // namespace kp::contacts
