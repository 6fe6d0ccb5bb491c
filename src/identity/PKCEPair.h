#pragma once

#include <QString>

namespace obre {

// The one-time proof key of one sign-in attempt (S256). Lives in memory only.
struct PKCEPair {
    QString verifier;  // 128 base64url characters from 96 secure random bytes
    QString challenge; // 43 base64url characters: SHA-256 of the verifier
    QString method;    // always "S256"

    bool operator==(const PKCEPair &) const = default;

    static PKCEPair generate();
    // The S256 transform of a verifier.
    static QString challengeFor(const QString &verifier);
};

} // namespace obre
