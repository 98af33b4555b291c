/*
 * Keeps functions by language in one process-wide table; add() appends to it and applyFor() runs a
 * language's functions in order.
 */
#include "core/builtinlists.h"

#include <QHash>
#include <QList>

namespace kp::builtinlists {
namespace {
QHash<QString, QList<std::function<void()>>> &registry()
{
    // Made on first use, so static initialisers can already register.
    static QHash<QString, QList<std::function<void()>>> r;
    return r;
}
} // namespace

void add(const QString &language, std::function<void()> apply)
{
    registry()[language].append(std::move(apply));
}

void applyFor(const QString &language)
{
    const auto list = registry().value(language); // a copy: an apply may register more
    for (const auto &apply : list)
        apply();
}

void clear() { registry().clear(); }

} // namespace kp::builtinlists
