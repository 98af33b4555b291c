#pragma once
namespace kp {
class TDM;
// Brings a file of the older layout (no Plans table) up to the current one. Files of the
// older layout are not converted yet; they open as they are.
void upgradeOlderLayout(TDM &dm);
} // namespace kp
