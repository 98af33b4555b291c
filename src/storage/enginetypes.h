#pragma once
// What every part of the engine layer shares: its error, the Jet column types and how a file
// is opened.
#include "core/errors.h"

#include <QString>

namespace kp::engine {

// Raised for every engine failure; the text names what failed.
class EngineError : public Error {
public:
    using Error::Error;
};

// Column types of the Jet dialect, as declared in `create table`.
enum class ColumnType { Counter, Integer, Text, LongBinary, YesNo, Date, Time, DateTime };

struct ColumnInfo {
    QString name;
    ColumnType type = ColumnType::Integer;
    int width = 0; // characters, for Text columns only
};

QString columnTypeName(ColumnType type); // "counter", "integer", "text", ...

// How a connection opens its file. ReadOnly never writes the file or the journal beside it:
// every statement that would change the database fails with an EngineError.
enum class Access { ReadWrite, ReadOnly };

} // namespace kp::engine
