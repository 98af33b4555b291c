#include "core/version.h"

#include "core/paths.h"

#include <QStringList>

namespace kp {

VersionTexts VersionTexts::fromFileVersion(const QString &fileVersion)
{
    VersionTexts texts;
    // At most four pieces: whatever follows the third dot is the build, dots and all.
    const QStringList parts = fileVersion.trimmed().split(QLatin1Char('.'));
    const auto part = [&](qsizetype i) { return i < parts.size() ? parts[i] : QString(); };

    texts.version = part(0);
    if (parts.size() > 1) {
        QString release = part(2);
        release.remove(QLatin1Char('0'));
        texts.version += QLatin1Char('.') + part(1) + release;
    }
    if (parts.size() > 3)
        texts.build = parts.mid(3).join(QLatin1Char('.'));
    return texts;
}

VersionTexts VersionTexts::program()
{
    VersionTexts texts = fromFileVersion(programFileVersion());
    texts.productName = QString::fromUtf16(paths::productName);
    texts.legalNotice = QStringLiteral("Copyright \u00A9 2026 ") + QString::fromUtf16(paths::makerName);
    return texts;
}

} // namespace kp
