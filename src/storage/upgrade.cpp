#include "storage/upgrade.h"

namespace kp {
void upgradeOlderLayout(TDM &) {}
} // namespace kp
