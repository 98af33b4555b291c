#pragma once
// The first start: with no per-user folder yet, the folder is made and given a small example
// database, so a new user opens a working tree rather than an error.
#include <QString>

namespace kp {

// Creates the per-user folder and sample.mdb in it when the folder does not exist yet.
// Returns true when it made them.
bool prepareFirstStart();

// Writes the example tree into a new database file at path (which must not exist).
void createSampleDatabase(const QString &path);

} // namespace kp
