/*
 * Turns an item password into a short text that can be stored, and tests typed text against a
 * stored one. makeVerifier draws a random salt, hashes the password with it and writes both behind
 * a fixed prefix; matches cuts a stored text apart again, hashes the typed text with the same salt
 * and compares. Both go through hashOf, so a change there makes verifiers already stored in files
 * fail.
 */
#include "tree/passwords.h"

#include "core/errors.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace kp::passwords {
namespace {

const QLatin1String prefix("$a2$");
// Both byte counts are multiples of 3, so base64 needs no padding: 9 / 3 * 4 = 12 and 12 / 3 * 4 =
// 16 characters.
constexpr int SaltBytes = 9;  // 12 characters of base64url
constexpr int HashBytes = 12; // 16 characters of base64url
constexpr int SaltChars = 12;
constexpr int HashChars = 16;
constexpr int VerifierLength = 4 + SaltChars + HashChars; // the Password column's 32

void ensureSodium()
{
    // Runs once and the result is kept, so after a failure each later call throws as well. A
    // result of 1 means the library was already running, which is no error.
    static const int ready = sodium_init();
    if (ready < 0)
        throw Error(QStringLiteral("Cannot start the password library."));
}

QByteArray toBase64Url(const unsigned char *bytes, size_t length)
{
    return QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length))
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The first HashBytes of Argon2id over the password's UTF-8 bytes. The stored salt is short to
// fit the column; it is widened to the size Argon2 wants by a keyless hash, the same every time.
std::array<unsigned char, HashBytes> hashOf(const QString &password,
                                            const std::array<unsigned char, SaltBytes> &salt)
{
    ensureSodium();
    std::array<unsigned char, crypto_pwhash_SALTBYTES> wideSalt{};
    crypto_generichash(wideSalt.data(), wideSalt.size(), salt.data(), salt.size(), nullptr, 0);

    QByteArray utf8 = password.toUtf8();
    std::array<unsigned char, crypto_pwhash_BYTES_MIN> out{};
    static_assert(crypto_pwhash_BYTES_MIN >= HashBytes);
    // The verifier has no room for these cost settings: change one and stored verifiers no longer
    // match. The same holds for the output length, which Argon2 mixes into its hash.
    const int rc = crypto_pwhash(out.data(), out.size(), utf8.constData(), size_t(utf8.size()),
                                 wideSalt.data(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                 crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13);
    // Comes before the test of rc so that the failing path wipes this copy too.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    if (rc != 0)
        throw Error(QStringLiteral("Not enough memory to check the password."));
    std::array<unsigned char, HashBytes> hash{};
    std::copy_n(out.begin(), HashBytes, hash.begin());
    sodium_memzero(out.data(), out.size());
    return hash;
}

bool isBase64UrlChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-'
           || u == '_';
}

// Decodes a run of base64url characters of exactly the expected length.
template <size_t N> std::array<unsigned char, N> fromBase64Url(QStringView text)
{
    // fromBase64 skips invalid characters instead of failing, so isVerifier has to pass the text
    // first.
    const QByteArray bytes = QByteArray::fromBase64(
        text.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    std::array<unsigned char, N> out{};
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), N), out.begin());
    return out;
}

} // namespace

QString makeVerifier(const QString &password)
{
    if (password.isEmpty())
        return {}; // the empty text is never a password
    ensureSodium();
    std::array<unsigned char, SaltBytes> salt{};
    randombytes_buf(salt.data(), salt.size());
    const auto hash = hashOf(password, salt);
    return prefix + QString::fromLatin1(toBase64Url(salt.data(), salt.size()))
           + QString::fromLatin1(toBase64Url(hash.data(), hash.size()));
}

bool isVerifier(const QString &stored)
{
    if (stored.size() != VerifierLength || !stored.startsWith(prefix))
        return false;
    return std::all_of(stored.begin() + prefix.size(), stored.end(), isBase64UrlChar);
}

bool matches(const QString &typed, const QString &stored)
{
    if (typed.isEmpty() || stored.isEmpty())
        return false;
    if (!isVerifier(stored))
        return typed == stored; // an older file's plain password
    const QStringView rest = QStringView(stored).mid(prefix.size());
    const auto salt = fromBase64Url<SaltBytes>(rest.left(SaltChars));
    const auto expected = fromBase64Url<HashBytes>(rest.mid(SaltChars));
    const auto hash = hashOf(typed, salt);
    // Takes the same time wherever the bytes differ.
    return sodium_memcmp(hash.data(), expected.data(), HashBytes) == 0;
}

} // namespace kp::passwords
