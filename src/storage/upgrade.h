#pragma once
namespace kp {
class TDM;
// The conversion of a file of the older layout (no Plans table), run by the first layout step
// (migration.h) when such a file is opened for writing. It converts nothing yet: the step then
// finds no Plans table and fails, so opening such a file is refused with a message and the file
// is left as it was. Opened read-only, such a file is refused too.
void upgradeOlderLayout(TDM &dm);
} // namespace kp
