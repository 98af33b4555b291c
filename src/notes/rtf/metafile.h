#pragma once
// Pictures that Windows programs store in RTF as metafiles (\wmetafile, \emfblip) are most
// often one bitmap wrapped in a drawing record. We do not draw metafiles; we take that bitmap
// out, so the picture shows. Metafiles without one stay unread.
#include <QByteArray>

namespace kp::rtf {

// The device-independent bitmap (header, colour table, pixels; as \dibitmap holds it) of the
// largest bitmap record in a Windows metafile, placeable or not; empty when there is none
// or the data is damaged.
QByteArray bitmapFromWmf(const QByteArray &wmf);

// The same for an enhanced metafile.
QByteArray bitmapFromEmf(const QByteArray &emf);

} // namespace kp::rtf
