#include "storage/enginetypes.h"

namespace kp::engine {

QString columnTypeName(ColumnType type)
{
    switch (type) {
    case ColumnType::Counter:
        return QStringLiteral("counter");
    case ColumnType::Integer:
        return QStringLiteral("integer");
    case ColumnType::Text:
        return QStringLiteral("text");
    case ColumnType::LongBinary:
        return QStringLiteral("longbinary");
    case ColumnType::YesNo:
        return QStringLiteral("yesno");
    case ColumnType::Date:
        return QStringLiteral("date");
    case ColumnType::Time:
        return QStringLiteral("time");
    case ColumnType::DateTime:
        return QStringLiteral("datetime");
    }
    return QString();
}

} // namespace kp::engine
