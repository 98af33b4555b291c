#include "notes/rtf/metafile.h"

#include <QtEndian>

namespace kp::rtf {

namespace {

quint16 u16(const QByteArray &in, qsizetype at)
{
    return at >= 0 && at + 2 <= in.size() ? qFromLittleEndian<quint16>(in.constData() + at) : 0;
}

quint32 u32(const QByteArray &in, qsizetype at)
{
    return at >= 0 && at + 4 <= in.size() ? qFromLittleEndian<quint32>(in.constData() + at) : 0;
}

// Width times height of a bitmap header, for choosing the largest; 0 when it is no header.
qint64 area(const QByteArray &dib)
{
    const quint32 headerSize = u32(dib, 0);
    if (headerSize == 12)
        return qint64(u16(dib, 4)) * u16(dib, 6);
    if (headerSize < 40 || headerSize > quint32(dib.size()))
        return 0;
    return qAbs(qint64(qint32(u32(dib, 4)))) * qAbs(qint64(qint32(u32(dib, 8))));
}

void keepLargest(QByteArray &best, QByteArray candidate)
{
    if (area(candidate) > area(best))
        best = std::move(candidate);
}

} // namespace

QByteArray bitmapFromWmf(const QByteArray &wmf)
{
    qsizetype at = 0;
    if (u32(wmf, 0) == 0x9AC6CDD7u)
        at = 22; // the placeable header of .wmf files
    const quint16 type = u16(wmf, at);
    const quint16 headerWords = u16(wmf, at + 2);
    if ((type != 1 && type != 2) || headerWords != 9)
        return {};
    at += 18;

    QByteArray best;
    while (at + 6 <= wmf.size()) {
        const qint64 bytes = qint64(u32(wmf, at)) * 2;
        const quint16 function = u16(wmf, at + 4);
        if (bytes < 6 || at + bytes > wmf.size() || function == 0)
            break; // the end record, or damage
        // Where the bitmap starts in each record that carries one: after the record's own
        // fields (size, function, then the parameters).
        qsizetype dibAt = -1;
        switch (function) {
        case 0x0F43: dibAt = 6 + 4 + 2 + 16; break; // StretchDIBits
        case 0x0B41: dibAt = 6 + 4 + 16; break;     // DIBStretchBlt
        case 0x0940: dibAt = 6 + 4 + 12; break;     // DIBBitBlt
        case 0x0D33: dibAt = 6 + 18; break;         // SetDIBitsToDevice
        default: break;
        }
        if (dibAt > 0 && dibAt < bytes)
            keepLargest(best, wmf.mid(at + dibAt, bytes - dibAt));
        at += bytes;
    }
    return best;
}

QByteArray bitmapFromEmf(const QByteArray &emf)
{
    if (u32(emf, 0) != 1 || u32(emf, 40) != 0x464D4520u) // the header record and " EMF"
        return {};
    QByteArray best;
    qsizetype at = 0;
    while (at + 8 <= emf.size()) {
        const quint32 type = u32(emf, at);
        const qint64 bytes = u32(emf, at + 4);
        if (bytes < 8 || bytes % 4 != 0 || at + bytes > emf.size() || type == 14) // 14: the end record
            break;
        // Where the record keeps the offsets and sizes of its bitmap header and pixels.
        qsizetype fields = -1;
        switch (type) {
        case 76: // BitBlt
        case 77: // StretchBlt
            fields = 84;
            break;
        case 80: // SetDIBitsToDevice
        case 81: // StretchDIBits
            fields = 48;
            break;
        default: break;
        }
        if (fields > 0 && fields + 16 <= bytes) {
            const qint64 headerAt = u32(emf, at + fields), headerSize = u32(emf, at + fields + 4);
            const qint64 bitsAt = u32(emf, at + fields + 8), bitsSize = u32(emf, at + fields + 12);
            if (headerSize >= 12 && headerAt + headerSize <= bytes && bitsAt + bitsSize <= bytes)
                keepLargest(best, emf.mid(at + headerAt, headerSize) + emf.mid(at + bitsAt, bitsSize));
        }
        at += bytes;
    }
    return best;
}

} // namespace kp::rtf
