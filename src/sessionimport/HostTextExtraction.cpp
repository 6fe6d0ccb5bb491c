#include "sessionimport/HostTextExtraction.h"

#include <QSet>

namespace obre {

namespace {

// Menu, button and status words, protocol names, role words and environment names.
const QSet<QString> &noiseWords()
{
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "File", "Edit", "View", "Help", "Window", "Tools", "Format", "Insert", "OK", "Cancel", "Save", "Close",
            "Open", "New", "Delete", "Select", "All", "Search", "Filter", "Find", "Replace", "Copy", "Paste", "Cut",
            "Undo", "Redo", "SSH", "SFTP", "RDP", "VNC", "HTTP", "HTTPS", "FTP", "TCP", "UDP", "Status", "Group",
            "Name", "Host", "Port", "User", "Username", "Password", "Connect", "Disconnect", "Reconnect", "Running",
            "Stopped", "Failed", "Active", "Idle", "Pending", "Error", "Warning", "Info", "Debug", "Sessions",
            "Tunnels", "Cameras", "Files", "Terminal", "Console", "Settings", "Preferences", "Profile", "Account",
            "Security", "Network", "DEV", "STAGING", "PROD", "LOCAL", "TEST", "QA", "UAT", "PREPROD", "True", "False",
            "Yes", "No", "None", "Null", "Undefined", "Login", "Logout", "Signin", "Signout", "Register", "Forgot",
            "Server", "Client", "Master", "Slave", "Primary", "Secondary", "Replica", "Backend", "Frontend",
            "Database", "Cache", "Queue", "Worker", "Scheduler"};
        QSet<QString> set;
        for (const char *word : list)
            set.insert(QLatin1StringView(word));
        return set;
    }();
    return words;
}

bool isAlphanumeric(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool isLetter(char32_t c)
{
    return QChar::isLetter(c);
}

bool isLetterOrNumber(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isWhiteOrBreak(QChar c)
{
    return c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph || (c.unicode() >= 0x0A && c.unicode() <= 0x0D)
        || c.unicode() == 0x85;
}

QString trimWhite(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteOrBreak(text[begin]))
        ++begin;
    while (end > begin && isWhiteOrBreak(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

bool isSeparator(QChar c)
{
    return c == u'.' || c == u'-' || c == u'_';
}

// Each word's first letter upper case, the rest lower case.
QString capitalised(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool startOfWord = true;
    for (QChar c : text) {
        if (c.isLetterOrNumber()) {
            out += startOfWord ? c.toUpper() : c.toLower();
            startOfWord = false;
        } else {
            out += c;
            startOfWord = true;
        }
    }
    return out;
}

bool isMark(char32_t c)
{
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing
        || category == QChar::Mark_SpacingCombining;
}

qsizetype characterCount(const QString &text)
{
    // Characters as a person counts them: a base and the marks on it are one.
    qsizetype count = 0;
    for (const char32_t c : text.toUcs4())
        if (!isMark(c))
            ++count;
    return count;
}

} // namespace

bool containsNonHostCharacters(const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        if (!isAlphanumeric(c) && c != U'-' && c != U'.' && c != U'_')
            return true;
    }
    return false;
}

HostCandidates extractHostCandidates(const QString &text)
{
    HostCandidates result;
    QSet<QString> seen;
    QStringList lines;
    QString current;
    for (QChar c : text) {
        if (isLineBreak(c)) {
            lines << current;
            current.clear();
        } else {
            current += c;
        }
    }
    lines << current;
    const auto add = [&](const QString &host, const QString &name) {
        const QString key = host.toLower();
        if (seen.contains(key)) {
            ++result.repeats;
            return;
        }
        seen.insert(key);
        result.hosts << host;
        result.names << name;
    };
    for (const QString &line : std::as_const(lines)) {
        QStringList passed;
        for (const QString &piece : line.split(u' ')) {
            const QString token = trimWhite(piece);
            if (token.isEmpty())
                continue;
            qsizetype begin = 0;
            qsizetype end = token.size();
            while (begin < end && isSeparator(token[begin]))
                ++begin;
            while (end > begin && isSeparator(token[end - 1]))
                --end;
            const QString candidate = token.mid(begin, end - begin);
            // The length is the token's, separators included: "a." is long enough, a 63-letter
            // name with a full stop after it is not.
            const qsizetype length = characterCount(token);
            const QList<uint> scalars = candidate.toUcs4();
            const char32_t first = scalars.isEmpty() ? U'\0' : scalars.first();
            // A character is its base and the marks on it: "é" written as "e" and an accent
            // ends in a letter.
            qsizetype lastBase = scalars.size() - 1;
            while (lastBase > 0 && isMark(scalars[lastBase]))
                --lastBase;
            const char32_t last = scalars.isEmpty() ? U'\0' : scalars[lastBase];
            const bool hasLetter = std::any_of(scalars.cbegin(), scalars.cend(), [](uint c) { return isLetter(c); });
            const bool passes = length >= 2 && length <= 63 && !candidate.isEmpty()
                && !containsNonHostCharacters(candidate) && isLetterOrNumber(first) && isLetterOrNumber(last)
                && hasLetter && !noiseWords().contains(candidate) && !noiseWords().contains(capitalised(candidate));
            if (!passes) {
                ++result.noise;
                continue;
            }
            passed << candidate;
        }
        for (const QString &candidate : std::as_const(passed))
            add(candidate, QString());
    }
    return result;
}

std::optional<QString> suggestSubgroup(const QStringList &hosts)
{
    if (hosts.size() < 2)
        return std::nullopt;
    QString prefix = hosts.first().toLower();
    for (qsizetype i = 1; i < hosts.size(); ++i) {
        const QString name = hosts[i].toLower();
        while (!prefix.isEmpty() && !name.startsWith(prefix))
            prefix.chop(1);
        if (prefix.isEmpty())
            return std::nullopt;
    }
    if (prefix.size() < 2)
        return std::nullopt;
    while (!prefix.isEmpty() && (prefix.back().isNumber() || isSeparator(prefix.back())))
        prefix.chop(1);
    if (prefix.size() < 2)
        return std::nullopt;
    // As the first name spells it; a character whose lower case is longer ("İ" gives "i" and a
    // dot) and runs past the common start is not part of it.
    const QString &first = hosts.first();
    qsizetype length = 0;
    while (length < first.size() && first.left(length + 1).toLower().size() <= prefix.size())
        ++length;
    QString subgroup = first.left(length);
    while (!subgroup.isEmpty() && (subgroup.back().isNumber() || isSeparator(subgroup.back())))
        subgroup.chop(1);
    if (subgroup.size() < 2)
        return std::nullopt;
    return subgroup;
}

} // namespace obre
