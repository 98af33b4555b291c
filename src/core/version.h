#pragma once
// Version texts of the program, from its four-part file version (major.minor.release.build).
#include <QString>

namespace kp {

struct VersionTexts {
    QString productName;
    QString version;      // "2.1" for 2.1.0.57; the release's digits follow with every 0 dropped
    QString build;        // everything after the third dot: "57"
    QString legalNotice;

    // Parses a file version such as "2.1.0.57".
    static VersionTexts fromFileVersion(const QString &fileVersion);
    // The running program's own texts.
    static VersionTexts program();
};

// The program's four-part file version, the project's version in CMake ("2.1.0.57").
QString programFileVersion();

} // namespace kp
