#pragma once

#include "automation/OperationRecords.h"
#include "core/EnumTable.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace obre {

// What sort of file an automation asset is. No rule here derives a kind from a path or its
// content, nor a category from a kind.
enum class AssetKind {
    terraform, opentofu, terragrunt, helm, helmValues, kustomize, kubernetes, ansible, shell, python,
    operationsPlaybook, unknown
};
inline constexpr EnumTable assetKinds{std::array{
    EnumEntry{AssetKind::terraform, "terraform"},
    EnumEntry{AssetKind::opentofu, "opentofu"},
    EnumEntry{AssetKind::terragrunt, "terragrunt"},
    EnumEntry{AssetKind::helm, "helm"},
    EnumEntry{AssetKind::helmValues, "helmValues"},
    EnumEntry{AssetKind::kustomize, "kustomize"},
    EnumEntry{AssetKind::kubernetes, "kubernetes"},
    EnumEntry{AssetKind::ansible, "ansible"},
    EnumEntry{AssetKind::shell, "shell"},
    EnumEntry{AssetKind::python, "python"},
    EnumEntry{AssetKind::operationsPlaybook, "operationsPlaybook"},
    EnumEntry{AssetKind::unknown, "unknown"},
}};
inline constexpr auto allAssetKinds = assetKinds.values();

// The groups an asset list may fold; values of the store's set of collapsed categories.
enum class AssetKindCategory { infrastructure, kubernetes, operations, scripts, other };
inline constexpr EnumTable assetKindCategories{std::array{
    EnumEntry{AssetKindCategory::infrastructure, "infrastructure"},
    EnumEntry{AssetKindCategory::kubernetes, "kubernetes"},
    EnumEntry{AssetKindCategory::operations, "operations"},
    EnumEntry{AssetKindCategory::scripts, "scripts"},
    EnumEntry{AssetKindCategory::other, "other"},
}};
inline constexpr auto allAssetKindCategories = assetKindCategories.values();

enum class AutomationInspectorTab { overview, execution, git };
inline constexpr EnumTable automationInspectorTabs{std::array{
    EnumEntry{AutomationInspectorTab::overview, "overview"},
    EnumEntry{AutomationInspectorTab::execution, "execution"},
    EnumEntry{AutomationInspectorTab::git, "git"},
}};
inline constexpr auto allAutomationInspectorTabs = automationInspectorTabs.values();

// The JSON form of an environment: "id", "name", "riskTier", every key required.
QJsonObject environmentToJson(const WorkspaceEnvironment &environment);
std::optional<WorkspaceEnvironment> environmentFromJson(const QJsonValue &value);

// One file of a workspace. `mockContent` stands for its content, held in the record itself.
struct AutomationAsset {
    QUuid id;
    QUuid workspaceID;
    QString relativePath; // from the workspace's root folder
    AssetKind kind = AssetKind::unknown;
    QString mockContent;

    bool operator==(const AutomationAsset &) const = default;
    QJsonObject toJson() const;
    // Every key is required and of its type; nothing else reads as an asset.
    static std::optional<AutomationAsset> fromJson(const QJsonValue &value);
};

// A folder of infrastructure and operations code with the environments it is applied to.
struct AutomationWorkspace {
    QUuid id;
    QString name;
    QString rootPath;
    QList<WorkspaceEnvironment> environments; // in their given order
    QList<AutomationAsset> assets;            // in their given order

    bool operator==(const AutomationWorkspace &) const = default;
    QJsonObject toJson() const;
    // Fails whole when any key, environment or asset does not read.
    static std::optional<AutomationWorkspace> fromJson(const QJsonValue &value);
};

size_t qHash(const AutomationAsset &asset, size_t seed = 0) noexcept;
size_t qHash(const AutomationWorkspace &workspace, size_t seed = 0) noexcept;

// The workspaces and what is selected among them. The automation store keeps one (its saved
// clusters as environments, the selected operation's selected); the inspector shows its
// selected environment. UI thread.
class AutomationWorkspaceStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<AutomationWorkspace> &workspaces() const { return m_workspaces; }
    const std::optional<QUuid> &selectedWorkspaceID() const { return m_selectedWorkspaceID; }
    const std::optional<QUuid> &selectedAssetID() const { return m_selectedAssetID; }
    const std::optional<QUuid> &selectedEnvironmentID() const { return m_selectedEnvironmentID; }
    AutomationInspectorTab selectedInspectorTab() const { return m_selectedInspectorTab; }
    const QSet<AssetKindCategory> &collapsedCategories() const { return m_collapsedCategories; }
    // The selected environment of the selected workspace; nothing when either is not there.
    std::optional<WorkspaceEnvironment> selectedEnvironment() const;

    void setWorkspaces(QList<AutomationWorkspace> workspaces);
    void setSelectedWorkspaceID(std::optional<QUuid> id);
    void setSelectedAssetID(std::optional<QUuid> id);
    void setSelectedEnvironmentID(std::optional<QUuid> id);
    void setSelectedInspectorTab(AutomationInspectorTab tab);
    void setCollapsedCategories(QSet<AssetKindCategory> categories);

signals:
    void workspacesChanged();
    void selectionChanged();
    void selectedInspectorTabChanged();
    void collapsedCategoriesChanged();

private:
    QList<AutomationWorkspace> m_workspaces;
    std::optional<QUuid> m_selectedWorkspaceID;
    std::optional<QUuid> m_selectedAssetID;
    std::optional<QUuid> m_selectedEnvironmentID;
    AutomationInspectorTab m_selectedInspectorTab = AutomationInspectorTab::overview;
    QSet<AssetKindCategory> m_collapsedCategories;
};

} // namespace obre
