#include "kubernetes/models/RBACCreationForm.h"

#include "kubernetes/models/ObjectMeta.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace obre::kube {

namespace {

const QString nameRequired = QStringLiteral("Name is required");
const QString namespaceRequired = QStringLiteral("Namespace is required");
const QString namespaceInvalid = QStringLiteral("Lowercase letters, numbers, hyphens only (max 63 chars)");

bool matchesNamePattern(const QString &name, qsizetype maxLength)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[a-z0-9]([a-z0-9\\-]*[a-z0-9])?\\z"));
    return !name.isEmpty() && name.size() <= maxLength && pattern.match(name).hasMatch();
}

std::optional<QString> namespaceError(const QString &namespaceName, bool clusterScoped)
{
    if (clusterScoped)
        return std::nullopt;
    const QString trimmed = trimBlanks(namespaceName);
    if (trimmed.isEmpty())
        return namespaceRequired;
    if (!RBACCreationFormModel::isValidNamespace(trimmed))
        return namespaceInvalid;
    return std::nullopt;
}

bool hasText(const QStringList &texts)
{
    return std::ranges::any_of(texts, [](const QString &text) { return !trimBlanks(text).isEmpty(); });
}

// A line break or other control character in a user or group name is no name the cluster
// knows, and a reader may drop it ("alice\r" reads as "alice").
bool hasControlCharacter(const QString &text)
{
    return std::ranges::any_of(text, [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

bool RBACCreationFormModel::isValidName(const QString &name)
{
    return matchesNamePattern(name, 253);
}

bool RBACCreationFormModel::isValidNamespace(const QString &name)
{
    return matchesNamePattern(name, 63);
}

RBACCreationFormModel::ValidationResult RBACCreationFormModel::validate(bool clusterScoped) const
{
    ValidationResult result;
    const QString name = trimBlanks(bindingName);
    if (name.isEmpty())
        result.nameError = nameRequired;
    else if (!isValidName(name))
        result.nameError = QStringLiteral("Lowercase letters, numbers, hyphens only (max 253 chars)");

    if (!roleRef || roleRef->name.isEmpty() || (roleRef->kind != u"Role" && roleRef->kind != u"ClusterRole"))
        result.roleRefError = QStringLiteral("Select a role reference");
    else if (hasControlCharacter(roleRef->name))
        result.roleRefError = QStringLiteral("Role names cannot contain control characters");

    // Blank user and group names are left out of the manifest, so they are no subject.
    if (!hasText(users) && !hasText(groups) && serviceAccounts.isEmpty())
        result.subjectsError = QStringLiteral("Add at least one subject");
    else if (std::ranges::any_of(serviceAccounts, [](const SARef &account) {
                 return !isValidName(account.name) || !isValidNamespace(account.saNamespace);
             }))
        result.subjectsError = QStringLiteral("Service accounts need a valid name and namespace");
    else if (std::ranges::any_of(users, hasControlCharacter) || std::ranges::any_of(groups, hasControlCharacter))
        result.subjectsError = QStringLiteral("User and group names cannot contain control characters");

    result.namespaceError = kube::namespaceError(namespaceName, clusterScoped);
    return result;
}

ServiceAccountCreationFormModel::ValidationResult ServiceAccountCreationFormModel::validate() const
{
    ValidationResult result;
    const QString trimmed = trimBlanks(name);
    if (trimmed.isEmpty())
        result.nameError = nameRequired;
    else if (!RBACCreationFormModel::isValidName(trimmed))
        result.nameError = QStringLiteral("Lowercase letters, numbers, and hyphens (max 253 chars)");
    result.namespaceError = kube::namespaceError(namespaceName, false);
    return result;
}

QString RBACCreationFormModel::autoName(const QString &roleName)
{
    // By code point, so that letters beyond the first plane are kept whole.
    QString name;
    for (const uint point : roleName.toLower().toUcs4()) {
        const char32_t c = point;
        if (c == U' ')
            name += u'-';
        else if (QChar::isLetterOrNumber(c) || c == U'-')
            name += QChar::fromUcs4(c);
    }
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] == u'-')
        ++begin;
    while (end > begin && name[end - 1] == u'-')
        --end;
    name = name.mid(begin, end - begin);
    // The first 63 characters as a reader sees them: a cut never splits one.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    int kept = 0;
    while (kept < 63 && graphemes.toNextBoundary() != -1)
        ++kept;
    return kept < 63 ? name : name.left(graphemes.position());
}

const QList<RoleCreationFormModel::VerbPreset> &RoleCreationFormModel::verbPresets()
{
    using namespace Qt::StringLiterals;
    static const QList<VerbPreset> presets{
        {QStringLiteral("Read-only"), {u"get"_s, u"list"_s, u"watch"_s}},
        {QStringLiteral("Read-write"),
         {u"get"_s, u"list"_s, u"watch"_s, u"create"_s, u"update"_s, u"patch"_s, u"delete"_s}},
        {QStringLiteral("Full access"), {u"*"_s}},
    };
    return presets;
}

bool RoleCreationValidation::Result::isValid() const
{
    return !nameError && !namespaceError && !rulesError && std::ranges::all_of(ruleResults, [](const RuleResult &rule) {
        return !rule.resourcesError && !rule.verbsError;
    });
}

RoleCreationValidation::Result RoleCreationValidation::validate(const RoleCreationFormModel &form, bool clusterScoped)
{
    Result result;
    const QString name = trimBlanks(form.name);
    if (name.isEmpty())
        result.nameError = nameRequired;
    else if (!RBACCreationFormModel::isValidName(name))
        result.nameError = QStringLiteral("Lowercase letters, numbers, and hyphens (max 253 chars)");
    result.namespaceError = namespaceError(form.namespaceName, clusterScoped);
    if (form.rules.isEmpty()) {
        result.rulesError = QStringLiteral("At least one rule is required");
        return result;
    }
    for (const auto &rule : form.rules) {
        RuleResult ruleResult;
        if (rule.resources.isEmpty())
            ruleResult.resourcesError = QStringLiteral("Add at least one resource");
        if (rule.verbs.isEmpty())
            ruleResult.verbsError = QStringLiteral("Add at least one verb");
        result.ruleResults.insert(rule.id, ruleResult);
    }
    return result;
}

} // namespace obre::kube
