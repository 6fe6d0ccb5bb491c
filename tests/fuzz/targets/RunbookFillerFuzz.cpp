// A runbook step's bash script and the values of its placeholders, as an author and a remote
// host's output give them: the script, then each value after a NUL byte. The n-th placeholder
// name asked for gets the n-th value, round and round.
#include "FuzzTarget.h"
#include "runbooks/drivers/RunbookPlaceholders.h"

#include <QHash>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace obre::fuzz::runbook_filler {

namespace {

// Values handed out by name, the same for every use of one name.
class Values {
public:
    explicit Values(QStringList values) : m_values(std::move(values)) {}
    std::optional<QString> operator()(const QString &name)
    {
        if (m_values.isEmpty())
            return std::nullopt;
        auto it = m_given.find(name);
        if (it == m_given.end())
            it = m_given.insert(name, m_values[m_given.size() % m_values.size()]);
        return *it;
    }

private:
    QStringList m_values;
    QHash<QString, QString> m_given;
};

// Whether bash reads the script without a syntax error (bash -n runs nothing).
bool bashParses(const QString &script)
{
    const QByteArray text = script.toUtf8();
    char bash[] = "bash", n[] = "-n", c[] = "-c";
    char *argv[] = {bash, n, c, const_cast<char *>(text.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd ? O_WRONLY : O_RDONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "bash", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return true; // no bash, no verdict
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\n') || (u >= 0x7f && u <= 0x9f);
}

} // namespace

Verdict fuzzOne(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = split(data, size, '\0');
    const QString script = QString::fromUtf8(parts.first());
    QStringList given;
    for (qsizetype i = 1; i < parts.size(); ++i)
        given << QString::fromUtf8(parts[i]);
    // NUL separates the values, so byte 0x01 stands for a NUL inside one: a host's text may
    // hold one.
    for (QString &value : given)
        value.replace(u'\x01', QChar(0));

    Values fuzzed(given);
    const auto filled = fillScriptPlaceholders(script, std::ref(fuzzed));
    if (given.isEmpty()) {
        if (!filled)
            return QStringLiteral("a script with no values to fill was refused");
        if (filled->script != script || !filled->variables.isEmpty())
            return QStringLiteral("a script with no values to fill changed");
        return {};
    }

    // Values become variables: the script the shell runs is the same whatever they are.
    Values numbers(QStringList{QStringLiteral("7")}), names(QStringList{QStringLiteral("x7")});
    const auto withNumbers = fillScriptPlaceholders(script, std::ref(numbers));
    const auto withNames = fillScriptPlaceholders(script, std::ref(names));
    if (filled) {
        for (const auto *other : {&withNumbers, &withNames})
            if (*other && (*other)->script != filled->script)
                return QStringLiteral("the filled script depends on the values:\n%1\nagainst\n%2")
                    .arg(filled->script, (*other)->script);
        const QSet<QString> handedOut(given.cbegin(), given.cend());
        for (auto it = filled->variables.cbegin(); it != filled->variables.cend(); ++it) {
            if (!handedOut.contains(it.value()))
                return QStringLiteral("%1 holds a value no placeholder had: %2").arg(it.key(), it.value());
            if (it.value().contains(QChar(0)))
                return QStringLiteral("%1 holds a NUL, which no variable carries").arg(it.key());
        }
        const QString exports = exportLines(filled->variables);
        for (const QChar c : exports)
            if (isControl(c))
                return QStringLiteral("the export lines hold the control character U+%1")
                    .arg(c.unicode(), 4, 16, QChar(u'0'));
        if (exports.count(u'\n') != filled->variables.size())
            return QStringLiteral("%1 export lines for %2 variables").arg(exports.count(u'\n')).arg(filled->variables.size());
    }

    // Where the place of each placeholder holds a neutral word, it holds a reference too. (A
    // "{{" the script filler leaves, as in "${{", the plain filler may take: no comparison.)
    const auto &reference = withNames ? withNames : withNumbers;
    if (reference && !reference->script.contains(QStringLiteral("{{"))) {
        Values neutral(QStringList{QStringLiteral("x")});
        const QString plain = fillPlaceholders(script, [&](QStringView name) { return neutral(name.toString()); });
        if (reference->script != plain && bashParses(plain) && !bashParses(reference->script))
            return QStringLiteral("bash reads the script, not the filled one:\n%1").arg(reference->script);
    }
    return {};
}

} // namespace obre::fuzz::runbook_filler

OBRE_FUZZ_TARGET(runbook_filler, .timeoutSeconds = 10)
