/*
 * Picks the icon, symbol and tint for a script file, and finds the runtime that belongs to a file
 * extension. For the icon, rules on the file name come first, then rules on the extension, then
 * the caller's fallback, and the first match wins. The icon lookup ignores case, while the runtime
 * lookup compares the extension exactly as given.
 */
#include "runbooks/model/ScriptFileIcon.h"

#include <QStringList>

namespace obre {

namespace {

ScriptFileIcon icon(const char *asset, const char *symbol, const char *tint)
{
    // A null asset has to become an unset optional; converting it directly would give a set but
    // empty name.
    return {asset ? std::optional<QString>(QLatin1StringView(asset)) : std::nullopt, QLatin1StringView(symbol),
            QLatin1StringView(tint)};
}

bool startsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes)
        if (text.startsWith(QLatin1StringView(prefix)))
            return true;
    return false;
}

} // namespace

ScriptFileIcon scriptFileIcon(const QString &name, const QString &fileExtension, const QString &fallbackSymbol,
                              const QString &fallbackTintHex)
{
    const QString n = name.toLower();
    if (n.startsWith(u"dockerfile") || n == u"docker" || n.endsWith(u".dockerfile"))
        return icon("rbfile_docker", "shippingbox.fill", "#2496ED");
    // Has to come before the extension rules, or docker-compose.yml would get the plain YAML icon.
    if (startsWithAny(n, {"docker-compose", "compose"}))
        return icon("rbfile_docker", "shippingbox.fill", "#EF6D6D");
    if (n.startsWith(u"readme"))
        return icon("rbfile_markdown", "text.book.closed.fill", "#519ABA");
    // "hosts" must be the whole name, while "inventory" is a prefix: inventory.yml matches here,
    // but hosts.yml goes on to the YAML rule.
    if (n.startsWith(u"inventory") || n == u"hosts")
        return icon(nullptr, "list.bullet.rectangle.fill", "#A0A0A0");
    if (n.startsWith(u"makefile"))
        return icon(nullptr, "hammer.fill", "#F87171");

    // The values compared below have no leading dot, so "SH" matches after lowering but ".sh" does
    // not.
    const QString e = fileExtension.toLower();
    const auto is = [&](std::initializer_list<const char *> values) {
        for (const char *v : values)
            if (e == QLatin1StringView(v))
                return true;
        return false;
    };
    if (is({"sh", "bash", "zsh"}))
        return icon("rbfile_bash", "terminal.fill", "#4EAA25");
    if (is({"py"}))
        return icon("rbfile_python", "chevron.left.forwardslash.chevron.right", "#3776AB");
    if (is({"tf", "hcl", "tfstate"}))
        return icon("rbfile_terraform", "cube.transparent.fill", "#844FBA");
    if (is({"yaml", "yml"}))
        return icon(nullptr, "doc.text.fill", "#845EC2");
    if (is({"json"}))
        return icon("rbfile_json", "curlybraces", "#5FA04E");
    if (is({"md"}))
        return icon("rbfile_markdown", "text.book.closed.fill", "#519ABA");
    if (is({"go"}))
        return icon("rbfile_go", "chevron.left.forwardslash.chevron.right", "#00ADD8");
    if (is({"dockerfile", "docker"}))
        return icon("rbfile_docker", "shippingbox.fill", "#2496ED");
    if (is({"ps1"}))
        return icon("rbfile_powershell", "chevron.left.forwardslash.chevron.right", "#03A9F4");
    if (is({"ini", "toml", "conf"}))
        return icon(nullptr, "list.bullet.rectangle.fill", "#A0A0A0");
    if (is({"lock"}))
        return icon(nullptr, "lock.fill", "#A0A0A0");
    // No rule matched, so the result has no asset and carries the caller's symbol and tint
    // unchanged.
    return {std::nullopt, fallbackSymbol, fallbackTintHex};
}

std::optional<RunbookRuntime> runtimeForFileExtension(const QString &e)
{
    // Built once, on the first call. No extension stands in two rows, so the order of the rows
    // does not matter. RunbookRuntime::local has no row: a "sh" file gives bash.
    static const QList<std::pair<QStringList, RunbookRuntime>> table{
        {{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh")}, RunbookRuntime::bash},
        {{QStringLiteral("py"), QStringLiteral("python")}, RunbookRuntime::python},
        {{QStringLiteral("ps1")}, RunbookRuntime::powershell},
        {{QStringLiteral("tf"), QStringLiteral("hcl")}, RunbookRuntime::terraform},
        {{QStringLiteral("yml"), QStringLiteral("yaml")}, RunbookRuntime::ansible},
        {{QStringLiteral("kubectl")}, RunbookRuntime::kubectl},
        {{QStringLiteral("helm")}, RunbookRuntime::helm},
        {{QStringLiteral("go")}, RunbookRuntime::go},
    };
    for (const auto &[extensions, runtime] : table)
        if (extensions.contains(e))
            return runtime;
    return std::nullopt;
}

} // namespace obre
