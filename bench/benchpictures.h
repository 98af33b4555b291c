#pragma once
// Pictures for the note benchmarks: noise that compresses about as badly as a photograph.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>

namespace kp::bench {

// A side x side picture encoded in the given format ("PNG", "JPEG").
inline QByteArray noisePicture(int side, const char *format, quint32 seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 3 + int(rng.bounded(40))) & 255, (y * 2) & 255, int(rng.bounded(256))));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

} // namespace kp::bench
