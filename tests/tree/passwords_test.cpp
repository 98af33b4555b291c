/*
 * Checks how item passwords are turned into a stored text and compared with what a user types.
 * makeVerifier yields 32 characters: the prefix $a2$, 12 characters of salt and 16 of hash;
 * isVerifier judges that form alone, and matches accepts either a verifier or an older password
 * stored as plain text. One case recomputes the hash with libsodium from the stored text, which
 * pins the format for files already written. Two tables of cases cover the form and the
 * comparison, and the cases that need a verifier of "Secret" share one.
 */
#include "tree/passwords.h"

#include <QByteArray>
#include <sodium.h>

#include <gtest/gtest.h>

using namespace kp;

namespace {

// Each verifier below costs one Argon2id hash; the cases share them.
const QString &verifierOfSecret()
{
    // Hashed at the first call and kept for the rest of the run.
    static const QString v = passwords::makeVerifier(QStringLiteral("Secret"));
    return v;
}

TEST(Verifier, HasTheDocumentedFormAndFitsTheColumn)
{
    const QString v = verifierOfSecret();
    // 4 for the prefix, 12 for 9 bytes of salt and 16 for 12 bytes of hash.
    EXPECT_EQ(v.size(), 32);
    EXPECT_TRUE(v.startsWith(QLatin1String("$a2$"))) << v.toStdString();
    EXPECT_TRUE(passwords::isVerifier(v));
    EXPECT_FALSE(v.contains(QLatin1String("Secret")));
}

TEST(Verifier, TheSamePasswordGetsAFreshSaltEachTime)
{
    const QString again = passwords::makeVerifier(QStringLiteral("Secret"));
    EXPECT_NE(again, verifierOfSecret());
    // The salt part must differ by itself; the inequality above would also hold if something else
    // varied.
    EXPECT_NE(again.mid(4, 12), verifierOfSecret().mid(4, 12));
    EXPECT_TRUE(passwords::matches(QStringLiteral("Secret"), again));
}

TEST(Verifier, IsArgon2idOverTheUtf8BytesWithTheWidenedSalt)
{
    // Recomputed here from the stored form alone, as another program reading the file would.
    const QString password = QStringLiteral("Pässwörd ✓");
    const QString v = passwords::makeVerifier(password);
    // The URL alphabet uses - and _ in place of + and /. Salt and hash are multiples of three
    // bytes, so they would need no padding anyway.
    const auto b64 = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray salt = QByteArray::fromBase64(v.mid(4, 12).toLatin1(), b64);
    const QByteArray hash = QByteArray::fromBase64(v.mid(16).toLatin1(), b64);
    ASSERT_EQ(salt.size(), 9);
    ASSERT_EQ(hash.size(), 12);

    // The 9 stored bytes are too few for crypto_pwhash, so an unkeyed generic hash stretches them
    // to the salt size it demands.
    unsigned char wide[crypto_pwhash_SALTBYTES];
    crypto_generichash(wide, sizeof wide, reinterpret_cast<const unsigned char *>(salt.constData()),
                       size_t(salt.size()), nullptr, 0);
    const QByteArray utf8 = password.toUtf8();
    // 16 bytes is the least crypto_pwhash gives, and 12 of them are stored. The requested length
    // enters into Argon2, so asking for another length would change those 12 as well.
    unsigned char out[16];
    ASSERT_EQ(crypto_pwhash(out, sizeof out, utf8.constData(), size_t(utf8.size()), wide,
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13),
              0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out), 12), hash);
    EXPECT_TRUE(passwords::matches(password, v));
}

TEST(Verifier, AnEmptyPasswordHasNone)
{
    EXPECT_TRUE(passwords::makeVerifier(QString()).isEmpty());
}

struct FormCase {
    const char *name;
    QString stored;
    bool isVerifier;
};

class VerifierForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(VerifierForm, TellsVerifiersFromOlderPlainPasswords)
{
    EXPECT_EQ(passwords::isVerifier(GetParam().stored), GetParam().isVerifier);
}

// 12 characters in the place of the salt and 16 in that of the hash, with - and _ among them, so
// the prefix brings it to 32.
const QString body28 = QStringLiteral("abcdefghijkl") + QStringLiteral("ABCDEFGH-_012345");

// Each wrong form breaks one rule: OneShort has 31 characters and OneLong 33, while the cases with
// +, = or a non-ASCII letter keep the length of 32 and fail by that character.
INSTANTIATE_TEST_SUITE_P(
    Passwords, VerifierForm,
    ::testing::Values(
        FormCase{"WellFormed", QStringLiteral("$a2$") + body28, true},
        FormCase{"Empty", QString(), false},
        FormCase{"PlainPassword", QStringLiteral("hunter2"), false},
        FormCase{"PrefixAlone", QStringLiteral("$a2$"), false},
        FormCase{"OneShort", QStringLiteral("$a2$") + body28.left(27), false},
        FormCase{"OneLong", QStringLiteral("$a2$") + body28 + QLatin1Char('A'), false},
        FormCase{"OtherPrefix", QStringLiteral("$a3$") + body28, false},
        FormCase{"PlainBase64Characters", QStringLiteral("$a2$") + body28.left(27) + QLatin1Char('+'),
                 false},
        FormCase{"Padding", QStringLiteral("$a2$") + body28.left(27) + QLatin1Char('='), false},
        FormCase{"NonAscii", QStringLiteral("$a2$") + body28.left(27) + QChar(0xE9), false},
        FormCase{"ThirtyTwoPlainCharacters", QStringLiteral("abcdefghijklmnopqrstuvwxyz012345"),
                 false}),
    [](const auto &c) { return std::string(c.param.name); });

struct MatchCase {
    const char *name;
    QString typed;
    // A tag instead of the text itself, so that no hash is computed while the table is built.
    // VerifierText also replaces what is typed by the stored verifier.
    enum { Verifier, Plain, Empty, VerifierText } stored;
    bool matches;
};

class PasswordMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PasswordMatching, ComparesTypedTextWithWhatIsStored)
{
    const MatchCase &c = GetParam();
    QString stored;
    switch (c.stored) {
    case MatchCase::Verifier: stored = verifierOfSecret(); break;
    case MatchCase::Plain: stored = QStringLiteral("Secret"); break;
    case MatchCase::Empty: break;
    case MatchCase::VerifierText: stored = verifierOfSecret(); break;
    }
    const QString typed = c.stored == MatchCase::VerifierText ? verifierOfSecret() : c.typed;
    EXPECT_EQ(passwords::matches(typed, stored), c.matches);
}

INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordMatching,
    ::testing::Values(
        MatchCase{"VerifierRightText", QStringLiteral("Secret"), MatchCase::Verifier, true},
        MatchCase{"VerifierOtherCase", QStringLiteral("secret"), MatchCase::Verifier, false},
        MatchCase{"VerifierTrailingSpace", QStringLiteral("Secret "), MatchCase::Verifier, false},
        MatchCase{"VerifierPrefixOnly", QStringLiteral("Secre"), MatchCase::Verifier, false},
        MatchCase{"VerifierEmptyTyped", QString(), MatchCase::Verifier, false},
        // The stored verifier is not itself a password that opens the item.
        MatchCase{"VerifierTypedAsText", QString(), MatchCase::VerifierText, false},
        MatchCase{"PlainRightText", QStringLiteral("Secret"), MatchCase::Plain, true},
        MatchCase{"PlainOtherCase", QStringLiteral("SECRET"), MatchCase::Plain, false},
        MatchCase{"PlainEmptyTyped", QString(), MatchCase::Plain, false},
        MatchCase{"NoPasswordEmptyTyped", QString(), MatchCase::Empty, false},
        MatchCase{"NoPasswordAnyTyped", QStringLiteral("Secret"), MatchCase::Empty, false}),
    [](const auto &c) { return std::string(c.param.name); });

TEST(Verifier, AnyAlteredCharacterNoLongerMatches)
{
    const QString v = verifierOfSecret();
    for (int at : {4, 15, 16, 31}) { // first and last of salt, first and last of hash
        QString altered = v;
        // Picks a letter that differs from the present one. 12 and 16 base64 characters carry
        // exactly 9 and 12 bytes with no spare bits, so a change at the last position alters the
        // bytes too.
        altered[at] = altered[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        // The form stays valid, so the refusal below comes from the comparison of hashes.
        EXPECT_TRUE(passwords::isVerifier(altered));
        EXPECT_FALSE(passwords::matches(QStringLiteral("Secret"), altered)) << "position " << at;
    }
}

} // namespace
