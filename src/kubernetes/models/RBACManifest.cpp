/*
 * Turns filled-in forms for role bindings, roles and service accounts into YAML text. A builder
 * validates the form first and returns the first message as its error, so emitting starts only
 * once those checks are passed. It then opens and closes nested maps and sequences on a single
 * emitter, whose end state finish() turns into text or an error. Roles and bindings each have one
 * shared body for the namespaced and the cluster-wide kind, picked by a flag; the service account
 * has a body of its own.
 */
#include "kubernetes/models/RBACManifest.h"

#include "kubernetes/models/ObjectMeta.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>

namespace obre::kube {

namespace {

// Written bare as the apiGroup of references, and with "/v1" added as the apiVersion.
const QString rbacGroup = QStringLiteral("rbac.authorization.k8s.io");

// Every text is double-quoted: a name such as "1234", "0x1f", "true" or "no" written plain
// would read back as a number or a flag.
YAML::Emitter &operator<<(YAML::Emitter &out, const QString &text)
{
    // The quoting manipulator holds for the next scalar only, so it has to be sent again with each
    // text.
    return out << YAML::DoubleQuoted << text.toStdString();
}

void pair(YAML::Emitter &out, const char *key, const QString &value)
{
    // The key is a plain C string and skips the quoting overload; only the value takes it. The
    // caller must have a map open.
    out << YAML::Key << key << YAML::Value << value;
}

// A rule's lists stay on one line: ["get", "list", "watch"].
void list(YAML::Emitter &out, const char *key, const QStringList &values)
{
    // Flow style covers this one sequence, after which the emitter goes back to block style. An
    // empty list still writes its key, with [] as the value.
    out << YAML::Key << key << YAML::Value << YAML::Flow << YAML::BeginSeq;
    for (const QString &value : values)
        out << value;
    out << YAML::EndSeq;
}

// Writes into the document map that the caller has opened and leaves that map open. Metadata is
// closed again here, so nothing can be added to it afterwards; a manifest with labels needs its
// own head.
void header(YAML::Emitter &out, const char *kind, const QString &name, const std::optional<QString> &namespaceName)
{
    pair(out, "apiVersion", rbacGroup + QStringLiteral("/v1"));
    pair(out, "kind", QLatin1StringView(kind));
    out << YAML::Key << "metadata" << YAML::Value << YAML::BeginMap;
    pair(out, "name", name);
    if (namespaceName)
        pair(out, "namespace", *namespaceName);
    out << YAML::EndMap;
}

// The emitter remembers an error, such as an unbalanced end, and ignores what is written after it,
// so this one check covers the steps before it.
std::expected<QString, QString> finish(const YAML::Emitter &out)
{
    if (!out.good())
        return std::unexpected(QString::fromStdString(out.GetLastError()));
    // The text ends its last line, as a file does.
    QString text = QString::fromUtf8(out.c_str());
    if (!text.endsWith(u'\n'))
        text.append(u'\n');
    return text;
}

// Takes addresses because a list of the optionals themselves would copy each one; they must
// outlive the call, as the fields of a caller's validation result do. The order of the list
// decides which message wins.
std::optional<QString> firstOf(std::initializer_list<const std::optional<QString> *> messages)
{
    for (const auto *message : messages)
        if (*message)
            return *message;
    return std::nullopt;
}

// With clusterScoped set, the kind becomes ClusterRoleBinding and the metadata has no namespace,
// even if the form holds one.
std::expected<QString, QString> bindingManifest(const RBACCreationFormModel &form, bool clusterScoped)
{
    const auto validation = form.validate(clusterScoped);
    if (const auto message = firstOf(
            {&validation.nameError, &validation.namespaceError, &validation.roleRefError, &validation.subjectsError}))
        return std::unexpected(*message);

    YAML::Emitter out;
    out.SetIndent(2);
    out << YAML::BeginMap;
    header(out, clusterScoped ? "ClusterRoleBinding" : "RoleBinding", trimBlanks(form.bindingName),
           clusterScoped ? std::nullopt : std::optional(trimBlanks(form.namespaceName)));
    out << YAML::Key << "subjects" << YAML::Value << YAML::BeginSeq;
    const auto named = [&](const char *kind, const QStringList &names) {
        for (const QString &name : names) {
            // A row of blanks adds no subject: the names "alice", " " and "bob" give two entries.
            if (trimBlanks(name).isEmpty())
                continue;
            out << YAML::BeginMap;
            pair(out, "kind", QLatin1StringView(kind));
            pair(out, "name", name);
            pair(out, "apiGroup", rbacGroup);
            out << YAML::EndMap;
        }
    };
    named("User", form.users);
    named("Group", form.groups);
    // Service accounts belong to the core API group, so they carry no apiGroup and name their
    // namespace instead.
    for (const auto &account : form.serviceAccounts) {
        out << YAML::BeginMap;
        pair(out, "kind", QStringLiteral("ServiceAccount"));
        pair(out, "name", account.name);
        pair(out, "namespace", account.saNamespace);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq;
    out << YAML::Key << "roleRef" << YAML::Value << YAML::BeginMap;
    pair(out, "apiGroup", rbacGroup);
    // The role reference is read without a test of its own, so validation has to report
    // roleRefError for a form that has none.
    pair(out, "kind", form.roleRef->kind);
    pair(out, "name", form.roleRef->name);
    // The first end closes roleRef, the second the document.
    out << YAML::EndMap << YAML::EndMap;
    return finish(out);
}

std::expected<QString, QString> roleManifest(const RoleCreationFormModel &form, bool clusterScoped)
{
    const auto validation = RoleCreationValidation::validate(form, clusterScoped);
    if (const auto message = firstOf({&validation.nameError, &validation.namespaceError, &validation.rulesError}))
        return std::unexpected(*message);
    // Messages about single rules come after those about the whole form, in rule order and with
    // resources before verbs. If the second rule lacks verbs and the third lacks resources, the
    // second rule's message is returned.
    for (const auto &rule : validation.ruleResults)
        if (const auto message = firstOf({&rule.resourcesError, &rule.verbsError}))
            return std::unexpected(*message);

    YAML::Emitter out;
    out.SetIndent(2);
    out << YAML::BeginMap;
    header(out, clusterScoped ? "ClusterRole" : "Role", trimBlanks(form.name),
           clusterScoped ? std::nullopt : std::optional(trimBlanks(form.namespaceName)));
    out << YAML::Key << "rules" << YAML::Value << YAML::BeginSeq;
    for (const auto &rule : form.rules) {
        out << YAML::BeginMap;
        list(out, "apiGroups", rule.apiGroups);
        list(out, "resources", rule.resources);
        list(out, "verbs", rule.verbs);
        // Written only when it narrows the rule. Without this key a rule covers the objects of its
        // resources whatever their names.
        if (!rule.resourceNames.isEmpty())
            list(out, "resourceNames", rule.resourceNames);
        out << YAML::EndMap;
    }
    out << YAML::EndSeq << YAML::EndMap;
    return finish(out);
}

} // namespace

namespace RBACManifestBuilder {

std::expected<QString, QString> roleBindingYAML(const RBACCreationFormModel &form)
{
    return bindingManifest(form, false);
}

std::expected<QString, QString> clusterRoleBindingYAML(const RBACCreationFormModel &form)
{
    return bindingManifest(form, true);
}

std::expected<QString, QString> roleYAML(const RoleCreationFormModel &form)
{
    return roleManifest(form, false);
}

std::expected<QString, QString> clusterRoleYAML(const QString &name,
                                                const QList<RoleCreationFormModel::PolicyRuleEntry> &rules)
{
    // A temporary form lets a cluster role take the same path of validation and emitting as a
    // role. Its namespace stays at the default, and the flag keeps it out of the metadata.
    RoleCreationFormModel form;
    form.name = name;
    form.rules = rules;
    return roleManifest(form, true);
}

std::expected<QString, QString> serviceAccountYAML(const ServiceAccountCreationFormModel &form)
{
    const auto validation = form.validate();
    if (const auto message = firstOf({&validation.nameError, &validation.namespaceError}))
        return std::unexpected(*message);

    YAML::Emitter out;
    out.SetIndent(2);
    out << YAML::BeginMap;
    // The head is written out here because the apiVersion has no group and the metadata map must
    // stay open for the labels and annotations.
    pair(out, "apiVersion", QStringLiteral("v1"));
    pair(out, "kind", QStringLiteral("ServiceAccount"));
    out << YAML::Key << "metadata" << YAML::Value << YAML::BeginMap;
    pair(out, "name", trimBlanks(form.name));
    pair(out, "namespace", trimBlanks(form.namespaceName));
    // Writes one map inside the open metadata, or nothing at all, not even the key, when no entry
    // has a usable key. Entry keys are trimmed, values are kept as entered.
    const auto entries = [&](const char *key, const QList<ServiceAccountCreationFormModel::KVEntry> &pairs) {
        const bool any = std::ranges::any_of(pairs, [](const auto &entry) { return !trimBlanks(entry.key).isEmpty(); });
        if (!any)
            return;
        out << YAML::Key << key << YAML::Value << YAML::BeginMap;
        for (const auto &entry : pairs)
            if (const QString name = trimBlanks(entry.key); !name.isEmpty())
                out << YAML::Key << name << YAML::Value << entry.value;
        out << YAML::EndMap;
    };
    entries("labels", form.labels);
    entries("annotations", form.annotations);
    // Closes metadata, so both calls above have to come before it.
    out << YAML::EndMap;
    // The test comes first so that a list of nothing but blank names leaves the key out instead of
    // writing an empty sequence.
    if (std::ranges::any_of(form.imagePullSecrets, [](const QString &name) { return !trimBlanks(name).isEmpty(); })) {
        out << YAML::Key << "imagePullSecrets" << YAML::Value << YAML::BeginSeq;
        for (const QString &secret : form.imagePullSecrets) {
            if (trimBlanks(secret).isEmpty())
                continue;
            out << YAML::BeginMap;
            pair(out, "name", secret);
            out << YAML::EndMap;
        }
        out << YAML::EndSeq;
    }
    // Written only to turn the mount off, since Kubernetes mounts the token when the key is
    // absent. The value goes out as a real flag, not as quoted text.
    if (!form.automountServiceAccountToken)
        out << YAML::Key << "automountServiceAccountToken" << YAML::Value << false;
    out << YAML::EndMap;
    return finish(out);
}

} // namespace RBACManifestBuilder

} // namespace obre::kube
