// The internet shortcut reader on any bytes: the address it finds is written and read back the
// same, and any text made a file name stays one entry of its folder.
#include "bookmarks/shortcutfile.h"
#include "core/inifile.h"
#include "fuzzmain.h"

#include <cstdlib>

namespace {

void checkName(const QString &title)
{
    const QString suffix = QString::fromLatin1(kp::bookmarks::ShortcutExtension);
    const QString name = kp::bookmarks::safeFileName(title, suffix);
    const QByteArray bytes = (name + suffix).toUtf8();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || bytes.contains('/')
        || bytes.contains('\0') || bytes.size() > kp::bookmarks::MaxFileNameBytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = kp::fuzz::bytes(data, size);
    const QString address = kp::bookmarks::readShortcut(input);
    // A value in quotes loses them once more when read again; text that is no valid Unicode
    // cannot travel as UTF-8.
    const bool quoted = address.size() >= 2 && address.front() == QLatin1Char('"') && address.back() == QLatin1Char('"');
    if (!quoted && QString::fromUtf8(address.toUtf8()) == address
        && kp::bookmarks::readShortcut(kp::bookmarks::shortcutBytes(address)) != address)
        std::abort();
    checkName(address);
    checkName(kp::decodeText(input));
    return 0;
}
