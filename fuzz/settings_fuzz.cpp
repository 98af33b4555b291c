// The settings file reader on any bytes: every section and key read, and the text it would
// write parsed again.
#include "core/inifile.h"
#include "core/settings.h"
#include "fuzzmain.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// Set once in LLVMFuzzerInitialize; each input then overwrites this one file.
QString g_path;

void readAll(const QString &path)
{
    const kp::IniFile ini(path);
    kp::Settings settings;
    settings.read(ini);
    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section)) {
            (void)ini.readString(section, key);
            (void)ini.readInteger(section, key, 7);
            (void)ini.readBool(section, key);
        }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    // Static, so the folder outlives this function: QTemporaryDir deletes its folder when
    // destroyed, and g_path points into it.
    static QTemporaryDir folder;
    g_path = folder.filePath(QStringLiteral("KorvelPad.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = kp::fuzz::bytes(data, size);
    {
        QFile f(g_path);
        // A short write ends the run, so the reader is not given a truncated input. The enclosing
        // block closes the file before readAll reads it.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(input) != input.size())
            return 0;
    }
    readAll(g_path);
    // Serialized in full before the block below, since opening with Truncate empties the file this
    // text is read from.
    const QByteArray written = kp::IniFile(g_path).serialize();
    {
        QFile f(g_path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(written);
    }
    readAll(g_path);
    (void)kp::decodeText(input);
    return 0;
}
