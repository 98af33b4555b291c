#pragma once
// Lists a language file cannot reach (the items of drop-down lists, a few captions) have built-in
// translations. A window that owns such a list registers, once when it is built, a function that
// puts the translated list in place; applying a language runs the functions registered for it.
#include <QString>

#include <functional>

namespace kp::builtinlists {

void add(const QString &language, std::function<void()> apply);
// Runs every function registered for the language, in registration order.
void applyFor(const QString &language);
// Forgets all registrations (tests).
void clear();

} // namespace kp::builtinlists
