#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <span>

namespace obre {

// The one-time proof key of one sign-in attempt (S256). Lives in memory only.
struct PKCEPair {
    QString verifier;  // 128 base64url characters from 96 secure random bytes
    QString challenge; // 43 base64url characters: SHA-256 of the verifier
    QString method;    // always "S256"

    bool operator==(const PKCEPair &) const = default;

    // Fills the whole buffer with secure random bytes, or says it could not.
    using RandomSource = std::function<bool(std::span<char> buffer)>;
    // The kernel's generator (getrandom). Nothing else stands in for it when it fails.
    static bool systemRandom(std::span<char> buffer);

    // A fresh pair; nothing when the source could not give all 96 bytes, so that no pair is
    // ever made from fewer or weaker ones.
    static std::optional<PKCEPair> generate(const RandomSource &source = systemRandom);
    // The S256 transform of a verifier.
    static QString challengeFor(const QString &verifier);
};

} // namespace obre
