#pragma once
// Reading a backup archive's one database entry with libzip: the part of restoring that sees
// the archive's bytes, kept apart from the database code so the fuzz harness runs it alone.
#include "storage/backup.h"

#include <QString>

#include <functional>

#include <zip.h>

namespace kp::backup {

// A name "longer than three characters" that ends in the four of end (".mdb", ".zip"), in
// any case.
bool endsWithNoCase(const QString &text, QLatin1String end);
QString zipError(zip_error_t *error);

using Sink = std::function<bool(const char *, qint64)>;
// The archive's one database entry, decrypted and inflated into sink, at most maxBytes of it.
RestoreResult readEntry(zip_t *archive, const QString &password, qint64 maxBytes, const Sink &sink);

} // namespace kp::backup
