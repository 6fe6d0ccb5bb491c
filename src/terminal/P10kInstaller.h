#pragma once

#include <QString>

#include <expected>

namespace obre {

class UserDefaults;

// The Powerlevel10k release the installer downloads: the archive's address, the commit it must
// hold and its SHA-256, kept in the settings so a newer release is a reviewed change of three
// values. Defaults: v1.20.0 of the public Powerlevel10k repository.
struct P10kInstallPin {
    QString archiveUrl;
    QString commit;
    QString sha256;

    static inline const QString archiveUrlKey = QStringLiteral("terminalP10kArchiveURL");
    static inline const QString commitKey = QStringLiteral("terminalP10kCommit");
    static inline const QString sha256Key = QStringLiteral("terminalP10kSHA256");
    static P10kInstallPin defaults();
    static P10kInstallPin fromSettings(const UserDefaults &settings);

    // Why the pin cannot be used (an address other than https, a commit other than 40
    // hexadecimal digits, a checksum other than 64); empty when it can.
    QString problem() const;
    bool operator==(const P10kInstallPin &) const = default;
};

// The installer script: downloads the pinned archive, checks its checksum and commit, unpacks
// it into ~/powerlevel10k (nothing is replaced when it or the oh-my-zsh theme folder exists),
// prints the ~/.zshrc lines and starts the configuration wizard. Every command it runs is
// printed before it runs; any failure stops it with a "==> Powerlevel10k install failed" line.
QString p10kInstallScript(const P10kInstallPin &pin);

inline const QString p10kInstallScriptName = QStringLiteral("obre_p10k_install.command");

// Writes the script into the folder (mode 0755, replacing an earlier one) and returns the
// command line that runs it, or the reason it could not.
std::expected<QString, QString> writeP10kInstallScript(const P10kInstallPin &pin, const QString &folder);

} // namespace obre
