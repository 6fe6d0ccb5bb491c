#include "console/Redaction.h"
#include "console/RedactionRules.h"

#include <algorithm>

namespace obre {

const QStringList &sensitiveKeyWords()
{
    using namespace Qt::StringLiterals;
    static const QStringList words{
        u"password"_s,
        u"passwd"_s,
        u"pwd"_s,
        u"token"_s,
        u"secret"_s,
        u"api_key"_s,
        u"apikey"_s,
        u"authorization"_s,
        u"bearer"_s,
        u"cookie"_s,
        u"set-cookie"_s,
        u"private_key"_s,
        u"sshpass"_s,
        u"ssh_pass"_s,
        u"ssh-pass"_s,
        u"aws_secret_access_key"_s,
        u"aws_access_key_id"_s,
        u"keychain"_s,
        u"credential"_s,
        u"sudo"_s,
    };
    return words;
}

namespace redaction {

namespace {
QString keyWordAlternation()
{
    QStringList escaped;
    for (const QString &word : sensitiveKeyWords())
        escaped << QRegularExpression::escape(word);
    return escaped.join(QLatin1Char('|'));
}

Rule rule(const QString &pattern, const QString &replacement)
{
    Rule r{QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), replacement};
    r.pattern.optimize();
    return r;
}
} // namespace

std::vector<Rule> sharedRules(const QString &marker)
{
    // Skips a value that is already the marker.
    const QString notDone =
        QLatin1String("(?!\\[") + QRegularExpression::escape(marker.mid(1, marker.size() - 2)) + QLatin1String("\\])");
    const QString words = keyWordAlternation();
    // The authentication schemes of the HTTP registry, and the usual others.
    const QString schemes =
        QStringLiteral("(?:Basic|Bearer|Digest|DPoP|GNAP|HOBA|Mutual|Negotiate|NTLM|OAuth|PrivateToken|"
                       "SCRAM-SHA-1|SCRAM-SHA-256|vapid|AWS4-HMAC-SHA256|Token)");
    std::vector<Rule> rules;
    // ?access_token=…, &client_secret=…, &sig=…: the value up to the next parameter.
    rules.push_back(rule(
        QLatin1String("([?&;](?:[^=&\\s#?]*(?:token|secret|passw(?:or)?d|pwd|api_?key|signature|credential)[^=&\\s#?]*"
                      "|key|code|sig)=)")
            + notDone + QLatin1String("[^&\\s#]+"),
        marker));
    // "password": "…" and other JSON values whose key holds a key word.
    rules.push_back(rule(QLatin1String("(\"[^\"\\s]*(?:") + words
                             + QLatin1String(")[^\"\\s]*\"\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"|[^\\s,}\\]\"]+)"),
                         QLatin1Char('"') + marker + QLatin1Char('"')));
    // Authorization: <scheme> <credentials> keeps the scheme word.
    rules.push_back(rule(QLatin1String("(Authorization\\s*:\\s*") + schemes + QLatin1String("\\s+)") + notDone
                             + QLatin1String("\\S+"),
                         marker));
    // Authorization: <word> <credentials> with a word that is no known scheme: the value after
    // it is a secret too (the word itself is taken by the next rule, as it may be a bare token).
    rules.push_back(rule(QLatin1String("(Authorization\\s*:\\s*(?!") + schemes + QLatin1String("\\s)") + notDone
                             + QLatin1String("\\S+\\s+)") + notDone + QLatin1String("(?!Authorization\\s*:)\\S+"),
                         marker));
    // Authorization: <credentials> with no scheme word.
    rules.push_back(rule(QLatin1String("(Authorization\\s*:\\s*)(?!") + schemes + QLatin1String("\\s)") + notDone
                             + QLatin1String("\\S+"),
                         marker));
    rules.push_back(rule(QLatin1String("(passw(?:or)?d\\s*:\\s*)") + notDone + assignedValue, marker));
    rules.push_back(
        rule(QLatin1String("((?:") + words + QLatin1String(")\\s*=\\s*)") + notDone + assignedValue, marker));
    return rules;
}

QString apply(const std::vector<Rule> &rules, const QString &text, bool *changed)
{
    if (changed)
        *changed = false;
    // Every rule needs a ":" or an "=" to match; most texts have neither.
    if (!text.contains(u':') && !text.contains(u'='))
        return text;

    struct Secret {
        qsizetype start;
        qsizetype end;
        std::size_t rule;
    };
    std::vector<Secret> secrets;
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const Rule &r = rules[index];
        if (!r.pattern.isValid())
            continue;
        qsizetype from = 0;
        while (from <= text.size()) {
            const QRegularExpressionMatch m = r.pattern.match(text, from);
            if (!m.hasMatch())
                break;
            const Secret secret{m.capturedEnd(1), m.capturedEnd(0), index};
            if (secret.start < secret.end)
                secrets.push_back(secret);
            // The next search starts inside this secret: a value may have swallowed the key of
            // another ("Authorization: S1Authorization: S2").
            from = std::max(secret.start, m.capturedStart(0) + 1);
        }
    }
    if (secrets.empty())
        return text;

    // Overlapping secrets are replaced as one: the first to start (the earlier rule on a tie)
    // gives the replacement, and nothing of either survives.
    std::sort(secrets.begin(), secrets.end(), [](const Secret &a, const Secret &b) {
        return a.start != b.start ? a.start < b.start : a.rule < b.rule;
    });
    QString result;
    result.reserve(text.size() + qsizetype(secrets.size()) * 12);
    qsizetype done = 0;
    for (std::size_t i = 0; i < secrets.size();) {
        const Secret &first = secrets[i];
        qsizetype end = first.end;
        for (++i; i < secrets.size() && secrets[i].start <= end; ++i)
            end = std::max(end, secrets[i].end);
        result += QStringView(text).mid(done, first.start - done);
        result += rules[first.rule].replacement;
        done = end;
    }
    result += QStringView(text).mid(done);
    if (changed)
        *changed = result != text;
    return result;
}

} // namespace redaction

namespace {
const std::vector<redaction::Rule> &auditRules()
{
    static const std::vector<redaction::Rule> rules = [] {
        std::vector<redaction::Rule> list;
        // scheme://user:password@ keeps the scheme and the user name, for every scheme.
        redaction::Rule url{
            QRegularExpression(QStringLiteral("([a-zA-Z][a-zA-Z0-9+.\\-]*://[^:@/\\s]+:)[^@\\s]+(?=@)")),
            redactedMarker};
        url.pattern.optimize();
        list.push_back(std::move(url));
        for (auto &r : redaction::sharedRules(redactedMarker))
            list.push_back(std::move(r));
        return list;
    }();
    return rules;
}
} // namespace

RedactedText redactSecrets(const QString &in)
{
    if (in.isEmpty())
        return {in, false};
    RedactedText out;
    out.text = redaction::apply(auditRules(), in, &out.changed);
    return out;
}

RedactedDetails redactSecrets(const QMap<QString, QString> &inDetails)
{
    RedactedDetails out;
    for (auto it = inDetails.cbegin(); it != inDetails.cend(); ++it) {
        const QString key = it.key().toLower();
        bool sensitive = false;
        for (const QString &word : sensitiveKeyWords()) {
            if (key.contains(word)) {
                sensitive = true;
                break;
            }
        }
        if (sensitive) {
            out.details.insert(it.key(), redactedMarker);
            out.changed = true;
            continue;
        }
        RedactedText value = redactSecrets(it.value());
        out.changed = out.changed || value.changed;
        out.details.insert(it.key(), value.text);
    }
    return out;
}

} // namespace obre
