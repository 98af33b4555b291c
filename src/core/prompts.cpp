/*
 * Holds one process-wide pointer to the prompts in use; current() throws while it is null, where
 * installed() just returns it.
 */
#include "core/prompts.h"

#include "core/errors.h"

namespace kp {
namespace {
Prompts *installedPrompts = nullptr;
}

Prompts &Prompts::current()
{
    if (!installedPrompts)
        throw Error(QStringLiteral("No prompts installed"));
    return *installedPrompts;
}

Prompts *Prompts::installed() { return installedPrompts; }
void Prompts::install(Prompts *prompts) { installedPrompts = prompts; }

} // namespace kp
