/*
 * Takes the single .mdb entry out of a zip archive and hands its inflated bytes on in pieces. An
 * archive held in memory is opened first, then its entry count and entry name are checked before
 * any data is read, so a foreign zip is turned down early. Failures come back in the
 * RestoreResult, and bytes delivered before a failure are not taken back.
 */
#include "storage/backuparchive.h"

#include <memory>

namespace kp::backup {
namespace {
constexpr qint64 Chunk = 1 << 20;
} // namespace

bool endsWithNoCase(const QString &text, QLatin1String end)
{
    return text.size() > 3 && text.endsWith(end, Qt::CaseInsensitive);
}

QString zipError(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// The archive's one database entry, decrypted and inflated into sink.
RestoreResult readEntry(zip_t *archive, const QString &password, qint64 maxBytes, const Sink &sink)
{
    RestoreResult result;
    if (zip_get_num_entries(archive, 0) != 1) {
        result.failure = RestoreFailure::NotABackup;
        return result;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // libzip marks in valid which fields it filled in; the name is read only when its bit is set.
    if (zip_stat_index(archive, 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME)) {
        result.failure = RestoreFailure::NotABackup;
        return result;
    }
    result.entryName = QString::fromUtf8(stat.name);
    if (!isDatabaseEntryName(result.entryName)) {
        result.failure = RestoreFailure::NotABackup;
        return result;
    }
    // An unencrypted entry is opened without the password, so whatever was typed makes no
    // difference to it.
    const bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    const QByteArray key = password.toUtf8();
    zip_file_t *file = encrypted ? zip_fopen_index_encrypted(archive, 0, 0, key.constData())
                                 : zip_fopen_index(archive, 0, 0);
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive));
        result.failure = code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD ? RestoreFailure::WrongPassword
                                                                               : RestoreFailure::Failed;
        result.error = zipError(zip_get_error(archive));
        return result;
    }
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closing(file, zip_fclose);
    QByteArray buffer(Chunk, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            const int code = zip_error_code_zip(zip_file_get_error(file));
            // The password's check byte matches one wrong password in 256: the data then
            // fails to inflate or to match its checksum.
            const bool garbled = code == ZIP_ER_CRC || code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA;
            result.failure = encrypted && garbled ? RestoreFailure::WrongPassword : RestoreFailure::Failed;
            result.error = zipError(zip_file_get_error(file));
            return result;
        }
        if (n == 0)
            break;
        total += n;
        // Counts inflated bytes, before the sink sees them: with a limit of 1.5 MiB, a full first
        // chunk of 1 MiB is delivered, and a second one is refused whole.
        if (total > maxBytes) {
            result.failure = RestoreFailure::Failed;
            result.error = QStringLiteral("its entry is larger than %1 bytes").arg(maxBytes);
            return result;
        }
        // A sink that returns false stops the reading; error stays unset here.
        if (!sink(buffer.constData(), n)) {
            result.failure = RestoreFailure::Failed;
            return result;
        }
    }
    return result;
}

bool isDatabaseEntryName(const QString &entryName)
{
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole name; "old/data.MDB" gives
    // "data.MDB", which passes.
    const QString name = entryName.mid(entryName.lastIndexOf(QLatin1Char('/')) + 1);
    return endsWithNoCase(name, QLatin1String(".mdb"));
}

RestoreResult extractFromBytes(const QByteArray &bytes, const QString &password, qint64 maxBytes, QByteArray *data)
{
    RestoreResult result;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the memory with the caller: libzip reads straight from bytes,
    // which must outlive the archive.
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // A successful open takes the source over; after a failed one it must still be freed here.
        if (source)
            zip_source_free(source);
        result.failure = RestoreFailure::NotABackup;
        return result;
    }
    const std::unique_ptr<zip_t, void (*)(zip_t *)> closing(archive, zip_discard);
    // Bytes that don't open as a zip leave data untouched; a later failure can leave it partly
    // filled.
    data->clear();
    return readEntry(archive, password, maxBytes, [data](const char *chunk, qint64 n) {
        data->append(chunk, n);
        return true;
    });
}

} // namespace kp::backup
