/*
 * Turns terminal events into ContextObservation values and recognises output lines that tell of a
 * login, a logout or an ssh command. mayBePromptyLine is a cheap test on raw bytes for whether
 * promptyKindOfLine could match at all, so the two have to change together. The factories each
 * fill the fields of one kind over a default object, and from() maps an Observation to the same
 * shapes under its own sequence number.
 */
#include "terminal/ContextObservation.h"

#include "core/BlankText.h"

#include <QRegularExpression>

#include <bit>
#include <initializer_list>
#include <cstring>

namespace obre {

QString toString(IdentityConfidence confidence)
{
    switch (confidence) {
    case IdentityConfidence::cosmetic:
        return QStringLiteral("cosmetic");
    case IdentityConfidence::heuristic:
        return QStringLiteral("heuristic");
    case IdentityConfidence::strong:
        return QStringLiteral("strong");
    case IdentityConfidence::authoritative:
        return QStringLiteral("authoritative");
    }
    return {};
}

QString ShellIntegrationMarker::phaseRaw(Phase phase)
{
    switch (phase) {
    case Phase::promptStart:
        return QStringLiteral("promptStart");
    case Phase::commandStart:
        return QStringLiteral("commandStart");
    case Phase::commandEnd:
        return QStringLiteral("commandEnd");
    case Phase::shellExit:
        return QStringLiteral("shellExit");
    }
    return {};
}

std::optional<ShellIntegrationMarker::Phase> ShellIntegrationMarker::phaseFromRaw(const QString &raw)
{
    // The inverse of phaseRaw by trying each phase; a new phase has to be added to this list too,
    // or its name will not be read back.
    for (Phase phase : {Phase::promptStart, Phase::commandStart, Phase::commandEnd, Phase::shellExit})
        if (phaseRaw(phase) == raw)
            return phase;
    return std::nullopt;
}

std::optional<ParsedUserHost> parseUserHost(const QString &text)
{
    // The host must be followed by a colon, a blank or the end: "root@web1: ~" gives root and
    // web1, while "root@web1/x" gives nothing. Text ahead of the user, as in "[1] root@web1", also
    // prevents a match.
    static const QRegularExpression pattern(QStringLiteral("^([A-Za-z0-9._-]+)@([A-Za-z0-9._-]+)(?::|\\s|$)"));
    const QRegularExpressionMatch match = pattern.match(trimmedBlanks(text));
    if (!match.hasMatch() || match.captured(2).isEmpty())
        return std::nullopt;
    const QString user = match.captured(1);
    return ParsedUserHost{user.isEmpty() ? std::nullopt : std::optional(user), match.captured(2)};
}

std::optional<PromptyKind> promptyKindOfLine(const QString &line)
{
    static const QRegularExpression closed(QStringLiteral("^Connection to (\\S+) closed\\.\\s*$"));
    static const QRegularExpression lastLogin(QStringLiteral("^Last login: .* from (\\S+)"));
    static const QRegularExpression welcome(QStringLiteral(
        "^Welcome to (?:Ubuntu|CentOS|Red Hat|Rocky|AlmaLinux|Fedora|Debian|Alpine|Arch|openSUSE|SUSE|macOS)"));
    static const QRegularExpression logout(QStringLiteral("^logout\\s*$"));
    static const QRegularExpression ssh(QStringLiteral("(?:^|\\s)ssh\\s+([A-Za-z0-9._:@-]+)"));
    // The patterns anchored to the line start go first, because the ssh pattern may match
    // anywhere: a welcome line that also mentions "ssh web1" stays a login banner.
    if (const auto m = closed.match(line); m.hasMatch())
        return PromptyKind::connectionClosed(m.captured(1));
    // The word after "from" is where the login came from, not the host logged in to, and is not
    // passed on.
    if (lastLogin.match(line).hasMatch() || welcome.match(line).hasMatch())
        return PromptyKind::loginBanner(std::nullopt);
    if (logout.match(line).hasMatch())
        return PromptyKind::logoutLine();
    if (const auto m = ssh.match(line); m.hasMatch() && !m.captured(1).isEmpty())
        return PromptyKind::sshCommand(m.captured(1));
    return std::nullopt;
}

namespace {

// Whether "ssh" is in the text: every line of output is searched, and most hold none. The
// words of eight bytes are looked at for an "h" (rare in most output), and the bytes before
// each one found.
bool holdsSsh(QByteArrayView text)
{
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 lows = 0x7f7f7f7f7f7f7f7full;
    const char *data = text.data();
    const qsizetype size = text.size();
    const auto sshEndsAt = [data](qsizetype at) { return data[at - 1] == 's' && data[at - 2] == 's'; };
    // An "h" can end "ssh" only from the third byte on; starting there also keeps the two
    // look-back reads inside the text. Anything shorter than three bytes skips both loops.
    qsizetype at = 2;
    for (; at + 8 <= size; at += 8) {
        quint64 word;
        // Copied rather than read through a cast pointer, since the address need not be aligned to
        // eight bytes.
        std::memcpy(&word, data + at, 8);
        // The high bit of each byte of the word that is an "h" (exact: no carry crosses a byte).
        const quint64 x = word ^ (ones * quint8('h'));
        // A byte of x is zero just where the text has an "h". Each hit is one high bit, so its bit
        // number divided by eight is the byte's offset in little-endian order: an "h" in the
        // fourth byte sets bit 31, and 31 / 8 is 3. The step clears the lowest hit.
        for (quint64 hits = ~(((x & lows) + lows) | x | lows); hits != 0; hits &= hits - 1)
            if (sshEndsAt(at + std::countr_zero(hits) / 8))
                return true;
    }
    // The last bytes, at most seven, that do not fill a word.
    for (; at < size; ++at)
        if (data[at] == 'h' && sshEndsAt(at))
            return true;
    return false;
}

} // namespace

// May say yes too often but must not say no to a line that promptyKindOfLine would match.
// "Connection to web1 lost" passes here and is turned down by the pattern. Each case also searches
// for "ssh", which can stand anywhere in a line.
bool mayBePromptyLine(QByteArrayView line)
{
    // What each pattern of promptyKindOfLine needs: the start of the line, or "ssh" in it.
    if (line.isEmpty())
        return false;
    switch (line.front()) {
    case 'C':
        return line.startsWith("Connection to ") || holdsSsh(line);
    case 'L':
        return line.startsWith("Last login: ") || holdsSsh(line);
    case 'W':
        return line.startsWith("Welcome to ") || holdsSsh(line);
    case 'l':
        return line.startsWith("logout") || holdsSsh(line);
    default:
        return holdsSsh(line);
    }
}

ContextObservation ContextObservation::windowTitle(quint64 seq, const QString &raw)
{
    ContextObservation o;
    o.seq = seq;
    o.kind = Kind::windowTitle;
    o.text = raw;
    o.parsedUserHost = parseUserHost(raw);
    return o;
}

ContextObservation ContextObservation::osc7(quint64 seq, std::optional<QString> hostnameHint, const QString &path)
{
    ContextObservation o;
    o.seq = seq;
    o.kind = Kind::osc7;
    o.text = path;
    o.hostnameHint = std::move(hostnameHint);
    return o;
}

ContextObservation ContextObservation::shellIntegration(quint64 seq, ShellIntegrationMarker marker)
{
    ContextObservation o;
    o.seq = seq;
    o.kind = Kind::shellIntegration;
    o.marker = std::move(marker);
    return o;
}

ContextObservation ContextObservation::promptyLine(quint64 seq, PromptyKind kind)
{
    ContextObservation o;
    o.seq = seq;
    o.kind = Kind::prompty;
    o.prompty = std::move(kind);
    return o;
}

ContextObservation ContextObservation::ptyExit(quint64 seq, std::optional<qint32> exitCode)
{
    ContextObservation o;
    o.seq = seq;
    o.kind = Kind::ptyExit;
    o.exitCode = exitCode;
    return o;
}

ContextObservation ContextObservation::from(const Observation &observation)
{
    const quint64 seq = observation.seq;
    switch (observation.kind) {
    // Takes over the user and host already parsed, where the windowTitle factory would parse the
    // title again.
    case Observation::Kind::windowTitle: {
        ContextObservation o;
        o.seq = seq;
        o.kind = Kind::windowTitle;
        o.text = observation.raw;
        o.parsedUserHost = observation.parsedUserHost;
        return o;
    }
    case Observation::Kind::osc7:
        return osc7(seq, observation.hostnameHint, observation.path);
    case Observation::Kind::shellIntegration:
        // A missing marker leaves the switch and reaches the fallback at the end, as a missing
        // prompty does, so every observation still yields a result with its own seq.
        if (observation.marker)
            return shellIntegration(seq, *observation.marker);
        break;
    case Observation::Kind::prompty:
        if (observation.prompty)
            return promptyLine(seq, *observation.prompty);
        break;
    case Observation::Kind::ptyExit:
        return ptyExit(seq, observation.exitCode);
    }
    // A mark or line without its content says nothing: a title without user and host.
    return windowTitle(seq, QString());
}

} // namespace obre
