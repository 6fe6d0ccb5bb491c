/*
 * Turns automation workspaces, with their environments and assets, into JSON and back, hashes
 * them, and implements a store that holds the workspace list and the current selection. Reading is
 * all or nothing: a missing key, a wrong type or one bad nested element makes the whole workspace
 * come back as nothing. Writers and readers spell the same key names separately, so both sides
 * must change together. The store's setters return early when the value is unchanged and otherwise
 * assign before emitting, so a directly connected slot already reads the new state. Selected ids
 * are kept apart from the list and are matched against it only when the selected environment is
 * asked for.
 */
#include "automation/AutomationWorkspaceRecords.h"

#include "model/JsonFields.h"

#include <QJsonArray>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

// A JSON object holding every key of `keys`; nothing for any other value.
std::optional<QJsonObject> objectWith(const QJsonValue &value, std::initializer_list<QString> keys)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A key holding JSON null counts as present here and is turned down later by the typed
    // readers. Extra keys are ignored.
    for (const QString &key : keys)
        if (!object.contains(key))
            return std::nullopt;
    return object;
}

// Numbers and booleans are not converted: any value but a string gives nothing. An empty string is
// still a value and passes.
std::optional<QString> text(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QUuid> uuid(const QJsonObject &object, const QString &key)
{
    const auto raw = text(object, key);
    return raw ? json::parseUuid(*raw) : std::nullopt;
}

// QUuid prints lower case, so the text is raised to upper case to give ids one written form:
// {0a1b2c3d-...} becomes 0A1B2C3D-....
QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Keeps the array's order and gives up at the first element `read` rejects: three assets whose
// second lacks "kind" yield nothing, not a list of two. An empty array yields an empty list, so a
// workspace without assets still loads.
template<typename T, typename Read>
std::optional<QList<T>> list(const QJsonObject &object, const QString &key, Read read)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    QList<T> items;
    for (const QJsonValue &element : value.toArray()) {
        auto item = read(element);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}

} // namespace

QJsonObject environmentToJson(const WorkspaceEnvironment &environment)
{
    return {{u"id"_s, uuidText(environment.id)},
            {u"name"_s, environment.name},
            {u"riskTier"_s, environmentRiskTiers.toRaw(environment.riskTier)}};
}

std::optional<WorkspaceEnvironment> environmentFromJson(const QJsonValue &value)
{
    const auto object = objectWith(value, {u"id"_s, u"name"_s, u"riskTier"_s});
    if (!object)
        return std::nullopt;
    const auto id = uuid(*object, u"id"_s);
    const auto name = text(*object, u"name"_s);
    const auto tierText = text(*object, u"riskTier"_s);
    // The lookup runs only when the text was found, since dereferencing an empty optional is
    // undefined.
    const auto tier = tierText ? environmentRiskTiers.fromRaw(*tierText) : std::nullopt;
    if (!id || !name || !tier)
        return std::nullopt;
    return WorkspaceEnvironment{*id, *name, *tier};
}

QJsonObject AutomationAsset::toJson() const
{
    return {{u"id"_s, uuidText(id)},
            {u"workspaceID"_s, uuidText(workspaceID)},
            {u"relativePath"_s, relativePath},
            {u"kind"_s, assetKinds.toRaw(kind)},
            {u"mockContent"_s, mockContent}};
}

std::optional<AutomationAsset> AutomationAsset::fromJson(const QJsonValue &value)
{
    const auto object = objectWith(value, {u"id"_s, u"workspaceID"_s, u"relativePath"_s, u"kind"_s, u"mockContent"_s});
    if (!object)
        return std::nullopt;
    const auto id = uuid(*object, u"id"_s);
    const auto workspace = uuid(*object, u"workspaceID"_s);
    const auto path = text(*object, u"relativePath"_s);
    const auto kindText = text(*object, u"kind"_s);
    const auto kind = kindText ? assetKinds.fromRaw(*kindText) : std::nullopt;
    const auto content = text(*object, u"mockContent"_s);
    if (!id || !workspace || !path || !kind || !content)
        return std::nullopt;
    // Values are matched by position. The two ids share a type, as do the path and the content, so
    // a swapped pair would still compile.
    return AutomationAsset{*id, *workspace, *path, *kind, *content};
}

QJsonObject AutomationWorkspace::toJson() const
{
    QJsonArray environmentList;
    for (const WorkspaceEnvironment &environment : environments)
        environmentList.append(environmentToJson(environment));
    QJsonArray assetList;
    for (const AutomationAsset &asset : assets)
        assetList.append(asset.toJson());
    return {{u"id"_s, uuidText(id)},
            {u"name"_s, name},
            {u"rootPath"_s, rootPath},
            {u"environments"_s, environmentList},
            {u"assets"_s, assetList}};
}

std::optional<AutomationWorkspace> AutomationWorkspace::fromJson(const QJsonValue &value)
{
    const auto object = objectWith(value, {u"id"_s, u"name"_s, u"rootPath"_s, u"environments"_s, u"assets"_s});
    if (!object)
        return std::nullopt;
    const auto id = uuid(*object, u"id"_s);
    const auto name = text(*object, u"name"_s);
    const auto root = text(*object, u"rootPath"_s);
    const auto environments = list<WorkspaceEnvironment>(*object, u"environments"_s, environmentFromJson);
    const auto assets = list<AutomationAsset>(*object, u"assets"_s, &AutomationAsset::fromJson);
    if (!id || !name || !root || !environments || !assets)
        return std::nullopt;
    return AutomationWorkspace{*id, *name, *root, *environments, *assets};
}

// Only fields that equality also compares may be mixed in, or equal assets could hash differently
// and be missed in a QSet or QHash.
size_t qHash(const AutomationAsset &asset, size_t seed) noexcept
{
    return qHashMulti(seed, asset.id, asset.workspaceID, asset.relativePath, int(asset.kind), asset.mockContent);
}

size_t qHash(const AutomationWorkspace &workspace, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, workspace.id, workspace.name, workspace.rootPath);
    // Each element's hash seeds the next, so the result depends on element order, as list equality
    // does.
    for (const WorkspaceEnvironment &environment : workspace.environments)
        hash = qHash(environment, hash);
    for (const AutomationAsset &asset : workspace.assets)
        hash = qHash(asset, hash);
    return hash;
}

// Searches only workspaces with the selected id, so an environment id found elsewhere does not
// match. An unset or stale id gives nothing.
std::optional<WorkspaceEnvironment> AutomationWorkspaceStore::selectedEnvironment() const
{
    if (!m_selectedWorkspaceID || !m_selectedEnvironmentID)
        return std::nullopt;
    for (const AutomationWorkspace &workspace : m_workspaces) {
        if (workspace.id != *m_selectedWorkspaceID)
            continue;
        for (const WorkspaceEnvironment &environment : workspace.environments)
            if (environment.id == *m_selectedEnvironmentID)
                return environment;
    }
    return std::nullopt;
}

// The selected ids stay as they are: a caller that removes the selected workspace has to move the
// selection itself.
void AutomationWorkspaceStore::setWorkspaces(QList<AutomationWorkspace> workspaces)
{
    if (workspaces == m_workspaces)
        return;
    m_workspaces = std::move(workspaces);
    emit workspacesChanged();
}

// The environment and asset selections are not cleared. Changing workspace and then environment
// emits twice, and a listener to the first signal sees the new workspace paired with the old
// environment id.
void AutomationWorkspaceStore::setSelectedWorkspaceID(std::optional<QUuid> id)
{
    if (id == m_selectedWorkspaceID)
        return;
    m_selectedWorkspaceID = id;
    emit selectionChanged();
}

void AutomationWorkspaceStore::setSelectedAssetID(std::optional<QUuid> id)
{
    if (id == m_selectedAssetID)
        return;
    m_selectedAssetID = id;
    emit selectionChanged();
}

// Passing nothing clears the selection; two empty optionals compare equal, so clearing twice emits
// once.
void AutomationWorkspaceStore::setSelectedEnvironmentID(std::optional<QUuid> id)
{
    if (id == m_selectedEnvironmentID)
        return;
    m_selectedEnvironmentID = id;
    emit selectionChanged();
}

void AutomationWorkspaceStore::setSelectedInspectorTab(AutomationInspectorTab tab)
{
    if (tab == m_selectedInspectorTab)
        return;
    m_selectedInspectorTab = tab;
    emit selectedInspectorTabChanged();
}

// Sets compare without regard to insertion order, so the same categories gathered in another order
// emit nothing.
void AutomationWorkspaceStore::setCollapsedCategories(QSet<AssetKindCategory> categories)
{
    if (categories == m_collapsedCategories)
        return;
    m_collapsedCategories = std::move(categories);
    emit collapsedCategoriesChanged();
}

} // namespace obre

#include "moc_AutomationWorkspaceRecords.cpp"
