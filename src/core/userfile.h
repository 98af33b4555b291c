#pragma once
// Reading a file the user chose (a note to open or import, a picture, an attachment): only
// regular files, never more than a size limit, read errors reported. And file names as the
// system keeps them, as bytes: a name that is not valid UTF-8 still names its file.
#include <QByteArray>
#include <QString>

namespace kp::userfile {

inline constexpr qint64 DefaultSizeLimit = 256LL * 1024 * 1024;

// The largest file read whole, in bytes (the setting; DefaultSizeLimit until set).
qint64 sizeLimit();
// A value <= 0 restores the default.
void setSizeLimit(qint64 bytes);

// The whole file. Throws kp::Error, with the file's name, when it is not a regular file
// (a folder, a device, a FIFO: refused before anything is read), is larger than limit
// (refused before it is read), or cannot be opened or read to its end.
QByteArray read(const QString &path, qint64 limit = sizeLimit());

// A file name's bytes as text. A name that does not survive QFile::decodeName/encodeName keeps
// each byte that is not part of valid UTF-8 as the lone surrogate U+DC80 + byte, so
// encodeName gives the very bytes back.
QString decodeName(const QByteArray &bytes);
QByteArray encodeName(const QString &name);

// A name fit for a message: kept bytes written \xNN, control characters \n, \t or \xNN.
QString displayName(const QString &name);

// A file name made fit for an item's title: control characters and kept bytes become spaces,
// and the result is trimmed.
QString titleText(const QString &name);

} // namespace kp::userfile
