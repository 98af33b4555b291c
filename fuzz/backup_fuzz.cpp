// The backup archive reader on any bytes: it answers with one of its outcomes, never hands out
// more than it was allowed, and an archive it accepts gives the same bytes when read again.
#include "fuzzmain.h"
#include "storage/backup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    kp::fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = kp::fuzz::bytes(data, size);
    constexpr qint64 most = 1 << 20;
    QByteArray out;
    const kp::backup::RestoreResult r = kp::backup::extractFromBytes(input, QStringLiteral("QORLUMBEX"), most, &out);
    if (out.size() > most)
        std::abort();
    if (r.failure == kp::backup::RestoreFailure::None) {
        QByteArray again;
        if (kp::backup::extractFromBytes(input, QStringLiteral("QORLUMBEX"), most, &again).failure
                != kp::backup::RestoreFailure::None
            || again != out)
            std::abort();
    }
    return 0;
}
