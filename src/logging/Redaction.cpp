/*
 * Builds the ordered list of regular-expression rules that replace secrets with a marker, and runs
 * it over free text and over key/value details. Both entry points share one key word list: it
 * feeds the patterns for free text, and for details it is matched against the keys. Text passes
 * through the rules one after another, each seeing the output of the one before, so order matters
 * and a later rule has to tolerate markers already written. The audit rules are the shared ones
 * with a URL password rule in front.
 */
#include "Redaction.h"
#include "RedactionRules.h"

namespace obre {

// Entries must be lower case, because the details overload lowers a key before searching it for
// these words. The patterns ignore case, so they don't depend on that.
const QStringList &sensitiveKeyWords()
{
    static const QStringList words{
        "password",
        "passwd",
        "pwd",
        "token",
        "secret",
        "api_key",
        "apikey",
        "authorization",
        "bearer",
        "cookie",
        "set-cookie",
        "private_key",
        "sshpass",
        "ssh_pass",
        "ssh-pass",
        "aws_secret_access_key",
        "aws_access_key_id",
        "keychain",
        "credential",
        "sudo",
    };
    return words;
}

namespace redaction {

namespace {
QString keyWordAlternation()
{
    // Each word is escaped so that a regular-expression character in a future entry would match
    // literally. The result has no group of its own, so callers wrap it in (?:...).
    QStringList escaped;
    for (const QString &word : sensitiveKeyWords())
        escaped << QRegularExpression::escape(word);
    return escaped.join('|');
}

Rule rule(const QString &pattern, const QString &replacement)
{
    Rule r{QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption), replacement};
    r.pattern.optimize();
    return r;
}
} // namespace

// The marker must be wrapped in square brackets: its first and last characters are cut off and put
// back as escaped brackets in the look-ahead.
std::vector<Rule> sharedRules(const QString &marker)
{
    // Skips a value that an earlier rule has already replaced.
    const QString notDone = "(?!\\[" + QRegularExpression::escape(marker.mid(1, marker.size() - 2)) + "\\])";
    const QString words = keyWordAlternation();
    std::vector<Rule> rules;
    // ?access_token=…, &client_secret=…, &sig=…: the value up to the next parameter.
    rules.push_back(
        rule("([?&;](?:[^=&\\s#?]*(?:token|secret|passw(?:or)?d|pwd|api_?key|signature|credential)[^=&\\s#?]*"
             "|key|code|sig)=)"
                 + notDone + "[^&\\s#]+",
             "\\1" + marker));
    // "password": "…" and other JSON values whose key holds a key word.
    rules.push_back(
        rule("(\"[^\"\\s]*(?:" + words + ")[^\"\\s]*\"\\s*:\\s*)(?:\"(?:[^\"\\\\]|\\\\.)*\"|[^\\s,}\\]\"]+)",
             "\\1\"" + marker + "\""));
    // Authorization: <scheme> <credentials> keeps the scheme word.
    rules.push_back(rule("(Authorization\\s*:\\s*\\S+\\s+)" + notDone + "\\S+", "\\1" + marker));
    // Authorization: <credentials> with no scheme word.
    rules.push_back(
        rule("(Authorization\\s*:\\s*)(?!(?:Bearer|Basic|Digest|Negotiate|NTLM|Token)\\s)" + notDone + "\\S+",
             "\\1" + marker));
    rules.push_back(rule("(passw(?:or)?d\\s*:\\s*)" + notDone + "\\S+", "\\1" + marker));
    // This rule takes everything up to the next white space, so it runs after the query rule. With
    // marker [M], "?token=abc&x=1" has already become "?token=[M]&x=1", and the look-ahead stops
    // this rule from swallowing "&x=1" as well.
    rules.push_back(rule("((?:" + words + ")\\s*=\\s*)" + notDone + "\\S+", "\\1" + marker));
    return rules;
}

QString apply(const std::vector<Rule> &rules, const QString &text, bool *changed)
{
    // Every rule needs a ":" or an "=" to match; most texts have neither.
    if (!text.contains(u':') && !text.contains(u'=')) {
        if (changed)
            *changed = false;
        return text;
    }
    QString result = text;
    bool any = false;
    for (const Rule &r : rules) {
        if (!r.pattern.isValid())
            continue;
        const QString before = result;
        result.replace(r.pattern, r.replacement);
        // Compares the text instead of counting matches, since the JSON rule matches an already
        // replaced value again and writes the same marker back.
        if (result != before)
            any = true;
    }
    if (changed)
        *changed = any;
    return result;
}

} // namespace redaction

namespace {
const std::vector<redaction::Rule> &auditRules()
{
    static const std::vector<redaction::Rule> rules = [] {
        std::vector<redaction::Rule> list;
        // scheme://user:password@ keeps the scheme and the user name, for every scheme.
        redaction::Rule url{QRegularExpression("([a-zA-Z][a-zA-Z0-9+.\\-]*://[^:@/\\s]+):[^@\\s]+@"),
                            "\\1:" + redactedMarker + "@"};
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
        // The search is by substring, so "X-Auth-Token" counts as sensitive through "token". The
        // lowered copy serves the comparison alone; the output keeps the key's own spelling.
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
            // Set without looking at the value, so a sensitive key reports a change even when its
            // value was empty or already the marker.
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
