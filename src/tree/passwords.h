#pragma once
// Item passwords are kept as a salted, deliberately slow one-way verifier (Argon2id) that fits
// the 32-character Password column: "$a2$", 12 characters of salt and 16 of hash (base64url).
// Files written earlier may hold plain passwords; those are compared as plain text.
#include <QString>

namespace kp::passwords {

// A new verifier for a non-empty password (a fresh random salt each time).
QString makeVerifier(const QString &password);
// Whether a stored value has the verifier's form (else it is an older plain password).
bool isVerifier(const QString &stored);
// Whether typed matches stored: by the verifier, or exactly (letter case included) for a
// plain stored password. Empty typed text never matches; an empty stored value means none.
bool matches(const QString &typed, const QString &stored);

} // namespace kp::passwords
