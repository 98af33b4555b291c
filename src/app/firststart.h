#pragma once
// The first start: when the settings name the example database and no such database is there,
// the per-user folder is made and given a small example database, so a new user opens a working
// tree rather than an error.
#include <QString>

namespace kp {

// Creates the per-user folder and sample.mdb in it when the active database of the settings is
// the bare name sample.mdb (as it is with no settings) and that file is missing or empty (an
// empty one holds nothing to lose). The file is made under a temporary name and renamed into
// place, so an interrupted start leaves either no sample.mdb or a whole one; leftovers of
// interrupted starts are removed. Returns true when it made the file.
bool prepareFirstStart();

// Writes the example tree into a new database file at path (which must not exist).
void createSampleDatabase(const QString &path);

} // namespace kp
