#include "notes/dictionary.h"

namespace kp {

namespace {
// No dictionary program is known on this platform, so nothing is found unless one is installed
// through install().
std::unique_ptr<Dictionary> &slot()
{
    static std::unique_ptr<Dictionary> dictionary;
    return dictionary;
}
} // namespace

Dictionary *Dictionary::installed() { return slot().get(); }

void Dictionary::install(std::unique_ptr<Dictionary> dictionary) { slot() = std::move(dictionary); }

} // namespace kp
