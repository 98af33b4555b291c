#pragma once
// The outside dictionary behind the "WordWeb" command. None exists on this platform unless one
// is installed; with none the command does nothing, silently, for the rest of the run.
#include <QString>

#include <memory>
#include <optional>

namespace kp {

class Dictionary {
public:
    virtual ~Dictionary() = default;
    // Shows the dictionary for word; the word the user chose, none when closed without one.
    virtual std::optional<QString> lookUp(const QString &word) = 0;

    // The installed dictionary, looked for once per run; null when there is none.
    static Dictionary *installed();
    // Replaces what installed() returns (tests; null means "none present").
    static void install(std::unique_ptr<Dictionary> dictionary);
};

} // namespace kp
