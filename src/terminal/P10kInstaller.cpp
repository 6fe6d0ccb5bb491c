/*
 * Produces a bash installer from a pinned archive address, commit and checksum, and saves it as an
 * executable file. The pin comes from the settings or the built-in defaults, is checked by
 * problem(), and is then put into the script's text in place of three markers.
 * writeP10kInstallScript ties these steps together and gives back a command line; it does not run
 * the script itself.
 */
#include "terminal/P10kInstaller.h"

#include "platform/UserDefaults.h"
#include "terminal/TerminalLaunch.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace obre {

P10kInstallPin P10kInstallPin::defaults()
{
    return {QStringLiteral("https://github.com/romkatv/powerlevel10k/archive/refs/tags/v1.20.0.tar.gz"),
            QStringLiteral("35833ea15f14b71dbcebc7e54c104d8d56ca5268"),
            QStringLiteral("d8187d44b697b3a37a8c4896678b4380e717cbf2850179529358348780a2d3d7")};
}

// Each value falls back on its own, so a settings file that sets only the address is paired with
// the default commit and checksum. The two hashes are lowered because problem() accepts lower case
// only and the script compares them as plain text with the lower-case output of sha256sum and git.
P10kInstallPin P10kInstallPin::fromSettings(const UserDefaults &settings)
{
    const P10kInstallPin fallback = defaults();
    return {settings.stringOr(archiveUrlKey, fallback.archiveUrl).trimmed(),
            settings.stringOr(commitKey, fallback.commit).trimmed().toLower(),
            settings.stringOr(sha256Key, fallback.sha256).trimmed().toLower()};
}

// Checks address, commit and checksum in that order and reports only the first that fails.
// Characters such as "$" and "(" may stand in the address because single quotes keep the shell
// from expanding them; a single quote itself would end the quoting, so it is not in the set.
QString P10kInstallPin::problem() const
{
    // The values go into the script between single quotes: only these characters may.
    static const QRegularExpression url(QStringLiteral("^https://[A-Za-z0-9._~:/?#\\[\\]@!$&()*+,;=%-]+$"));
    static const QRegularExpression hex40(QStringLiteral("^[0-9a-f]{40}$"));
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    if (!url.match(archiveUrl).hasMatch())
        return QStringLiteral("The Powerlevel10k archive address must be an https address (setting \"%1\").")
            .arg(archiveUrlKey);
    if (!hex40.match(commit).hasMatch())
        return QStringLiteral("The Powerlevel10k commit must be 40 hexadecimal digits (setting \"%1\").")
            .arg(commitKey);
    if (!hex64.match(sha256).hasMatch())
        return QStringLiteral("The Powerlevel10k checksum must be 64 hexadecimal digits (setting \"%1\").")
            .arg(sha256Key);
    return {};
}

QString p10kInstallScript(const P10kInstallPin &pin)
{
    // The target folder is created only by the final mv, after both the checksum and the commit
    // have matched, so a failed download leaves nothing there to be taken for an installation. The
    // "|| true" after git get-tar-commit-id keeps pipefail from stopping the script early: an
    // archive without a commit reaches the comparison and is reported as "none", and gzip may be
    // cut off because git reads just the start of the stream. The final exec hands the terminal to
    // zsh.
    QString script = QStringLiteral(R"SCRIPT(#!/usr/bin/env bash
# OBRE: install Powerlevel10k for local zsh
set -euo pipefail
archive_url='@URL@'
commit='@COMMIT@'
sha256='@SHA256@'
target="$HOME/powerlevel10k"
run() { printf '$ %s\n' "$*"; "$@"; }
fail() { printf '\n==> Powerlevel10k install failed: %s\n' "$1" >&2; exit 1; }
trap 'status=$?; if [ "$status" -ne 0 ]; then printf "\n==> Powerlevel10k install failed (exit %s)\n" "$status" >&2; fi' EXIT
if [ -d "$HOME/.oh-my-zsh/custom/themes/powerlevel10k" ]; then
  echo "==> Powerlevel10k already installed in oh-my-zsh custom themes"
elif [ -e "$target" ]; then
  echo "==> $target already exists: left as it is"
else
  for tool in curl sha256sum tar gzip git; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
  done
  work=$(mktemp -d)
  run curl --fail --location --proto '=https' --tlsv1.2 --output "$work/p10k.tar.gz" "$archive_url"
  echo "$ sha256sum $work/p10k.tar.gz"
  actual=$(sha256sum "$work/p10k.tar.gz" | cut -d' ' -f1)
  [ "$actual" = "$sha256" ] || fail "the archive's SHA-256 is $actual, pinned $sha256"
  echo "$ gzip -dc $work/p10k.tar.gz | git get-tar-commit-id"
  held=$(gzip -dc "$work/p10k.tar.gz" | git get-tar-commit-id || true)
  [ "$held" = "$commit" ] || fail "the archive holds commit ${held:-none}, pinned $commit"
  run mkdir "$work/powerlevel10k"
  run tar -xzf "$work/p10k.tar.gz" -C "$work/powerlevel10k" --strip-components=1
  run mv "$work/powerlevel10k" "$target"
  run rm -rf "$work"
fi
echo
echo "==> To activate, add these lines to ~/.zshrc:"
echo "    source ~/powerlevel10k/powerlevel10k.zsh-theme"
echo '    # (or if you use oh-my-zsh: ZSH_THEME="powerlevel10k/powerlevel10k")'
echo
command -v zsh >/dev/null 2>&1 || fail "zsh is not installed: the configuration wizard needs it"
echo "==> Launching wizard: p10k configure"
trap - EXIT
exec zsh -i -c 'source ~/powerlevel10k/powerlevel10k.zsh-theme 2>/dev/null; p10k configure'
)SCRIPT");
    // The values go in as they are, without escaping, so the caller must have had an empty
    // problem() for this pin.
    script.replace(QLatin1String("@URL@"), pin.archiveUrl)
        .replace(QLatin1String("@COMMIT@"), pin.commit)
        .replace(QLatin1String("@SHA256@"), pin.sha256);
    return script;
}

std::expected<QString, QString> writeP10kInstallScript(const P10kInstallPin &pin, const QString &folder)
{
    if (const QString problem = pin.problem(); !problem.isEmpty())
        return std::unexpected(problem);
    const QString path = QDir(folder).filePath(p10kInstallScriptName);
    // QSaveFile writes to a temporary file and replaces the target on commit(), so an earlier
    // script stays whole if any step before that fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return std::unexpected(
            QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false.
    file.write(p10kInstallScript(pin).toUtf8());
    // Set before commit(), so the script never appears under its final name without its execute
    // bits.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                             | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                             | QFileDevice::ExeOther)) {
        // Taken before cancelWriting(), so the message gives the reason the permissions could not
        // be set.
        const QString why = file.errorString();
        file.cancelWriting();
        return std::unexpected(QStringLiteral("Could not make %1 executable: %2").arg(QDir::toNativeSeparators(path), why));
    }
    if (!file.commit())
        return std::unexpected(
            QStringLiteral("Could not write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return QStringLiteral("bash ") + TerminalLaunch::shellQuotedPaths({path});
}

} // namespace obre
