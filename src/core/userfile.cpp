/*
 * Reads a file whole under a size limit, and carries file names between bytes and QString without
 * loss. read opens the path through encodeName, checks the open descriptor, then copies the
 * content in blocks; failures are thrown as Error, with the name made readable by displayName. A
 * name from decodeName may hold lone surrogates for invalid bytes, so it must go back to the
 * system through encodeName; displayName and titleText make one-way text for people.
 */
#include "core/userfile.h"

#include "core/errors.h"

#include <QFile>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp::userfile {

namespace {

std::atomic<qint64> g_limit{DefaultSizeLimit};

constexpr char16_t KeptByteBase = 0xDC00; // U+DC80..U+DCFF stand for the bytes 0x80..0xFF

bool isKeptByte(QChar c) { return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF; }

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype utf8Length(const QByteArray &b, qsizetype at)
{
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off at the end
    // counts as invalid.
    const auto byte = [&](qsizetype i) { return i < b.size() ? uchar(b[i]) : 0; };
    const uchar c = byte(at);
    const auto cont = [&](qsizetype i) { return (byte(i) & 0xC0) == 0x80; };
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const uchar d = byte(at + 1);
        // E0 followed by less than A0 is overlong, and ED followed by A0 or more encodes a
        // surrogate. ED B2 80 would be U+DC80, the very mark of a kept byte 80, so its three bytes
        // are kept one by one instead.
        if (!cont(at + 1) || !cont(at + 2) || (c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uchar d = byte(at + 1);
        if (!cont(at + 1) || !cont(at + 2) || !cont(at + 3) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

QString mb(qint64 bytes)
{
    // Whole megabytes print without decimals: 268435456 gives 256, 1572864 gives 1.5.
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', bytes % (1024 * 1024) == 0 ? 0 : 1);
}

[[noreturn]] void fail(const QString &what, const QString &path, int error)
{
    throw Error(QStringLiteral("%1 \"%2\": %3").arg(what, displayName(path), qt_error_string(error)));
}

} // namespace

qint64 sizeLimit() { return g_limit.load(); }

void setSizeLimit(qint64 bytes) { g_limit.store(bytes > 0 ? bytes : DefaultSizeLimit); }

QByteArray read(const QString &path, qint64 limit)
{
    const QByteArray native = encodeName(path);
    // A zero byte would end the C string early and open some other, shorter path.
    if (native.isEmpty() || native.contains('\0'))
        fail(QStringLiteral("Cannot open file"), path, ENOENT);
    // Non-blocking, so a FIFO with no writer is refused instead of waiting for one.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        fail(QStringLiteral("Cannot open file"), path, errno);
    // Closes the descriptor on the normal return and on every throw below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // fstat looks at the file already open, so the checks hold for the very file that is read,
    // even if the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0)
        fail(QStringLiteral("Cannot read file"), path, errno);
    if (S_ISDIR(st.st_mode))
        throw Error(QStringLiteral("\"%1\" is a folder, not a file").arg(displayName(path)));
    if (!S_ISREG(st.st_mode))
        throw Error(QStringLiteral("\"%1\" is not a regular file (a device, a pipe or a socket)").arg(displayName(path)));
    const auto tooLarge = [&] {
        return Error(QStringLiteral("The file \"%1\" is larger than %2 MB, the most that is read")
                         .arg(displayName(path), mb(limit)));
    };
    if (st.st_size > limit)
        throw tooLarge();
    // The size stat gives may be 0 (files under /proc) or change while we read: read to the end,
    // but never past the limit.
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                throw Error(QStringLiteral("\"%1\" is not a regular file").arg(displayName(path)));
            fail(QStringLiteral("Cannot read file"), path, errno);
        }
        if (got == 0)
            break;
        // Tested before appending, so data never outgrows the limit: with a limit of 100000,
        // blocks of 65536 and 34465 throw at the second, while 34464 still fits.
        if (data.size() + got > limit)
            throw tooLarge();
        data.append(buffer, got);
    }
    return data;
}

QString decodeName(const QByteArray &bytes)
{
    const QString plain = QFile::decodeName(bytes);
    if (QFile::encodeName(plain) == bytes)
        return plain;
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = utf8Length(bytes, i);
        if (n == 0) {
            out += QChar(char16_t(KeptByteBase + uchar(bytes[i])));
            ++i;
        } else {
            out += QString::fromUtf8(bytes.constData() + i, n);
            i += n;
        }
    }
    return out;
}

QByteArray encodeName(const QString &name)
{
    bool kept = false;
    for (const QChar c : name)
        kept = kept || isKeptByte(c);
    if (!kept)
        return QFile::encodeName(name);
    QByteArray out;
    qsizetype start = 0;
    // The loop runs one step past the end so that the text after the last kept byte is written
    // too. For a, U+DCFF, b: a and the byte FF go out at index 1, b at index 3.
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isKeptByte(name[i]))
            continue;
        out += QFile::encodeName(name.mid(start, i - start));
        if (i < name.size())
            out += char(name[i].unicode() - KeptByteBase);
        start = i + 1;
    }
    return out;
}

QString displayName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (isKeptByte(c))
            out += QLatin1String("\\x") + QString::number(c.unicode() - KeptByteBase, 16).toUpper();
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QLatin1String("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString titleText(const QString &name)
{
    // Each such character gives one space, and a name made only of them ends up empty.
    QString out = name;
    for (QChar &c : out)
        if (isKeptByte(c) || c.category() == QChar::Other_Control || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return out.trimmed();
}

} // namespace kp::userfile
