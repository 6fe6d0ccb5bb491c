#pragma once

#include "kubernetes/models/KubeList.h"
#include "kubernetes/store/KubernetesStore.h"
#include "kubernetes/workspace/K8sOperations.h"
#include "kubernetes/workspace/K8sRowMenu.h"
#include "kubernetes/workspace/KubernetesActionService.h"
#include "console/AppLogger.h"
#include "logging/AuditLogStore.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// What the row-menu tests build their menus from and look at them with.
namespace obre::test::rowmenus {

// Builds a kind's menu from the object's JSON, with hooks that record what they did.
using Build = std::function<QList<K8sMenuDef>(const QJsonObject &, const K8sRowHooks &)>;

template<class T>
Build builder(QList<K8sMenuDef> (*build)(const T &, const K8sRowHooks &))
{
    return [build](const QJsonObject &json, const K8sRowHooks &hooks) {
        auto object = kube::decodeObject<T>(QJsonDocument(json).toJson());
        if (!object)
            qFatal("fixture object does not decode");
        return build(*object, hooks);
    };
}

inline QJsonObject meta(const QString &name, const std::optional<QString> &ns = QStringLiteral("shop"))
{
    QJsonObject metadata{{"name", name}};
    if (ns)
        metadata.insert("namespace", *ns);
    return {{"metadata", metadata}};
}

inline QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

// "Title", "—" for a separator, "!Title" for a destructive entry.
inline QStringList shape(const QList<K8sMenuDef> &entries)
{
    QStringList titles;
    for (const K8sMenuDef &entry : entries)
        titles << (entry.kind == K8sMenuDef::Kind::separator     ? QStringLiteral("—")
                       : entry.kind == K8sMenuDef::Kind::destructive ? QStringLiteral("!") + entry.title
                                                                     : entry.title);
    return titles;
}

inline const K8sMenuDef *entry(const QList<K8sMenuDef> &entries, const QString &title)
{
    for (const K8sMenuDef &e : entries)
        if (e.title == title)
            return &e;
    return nullptr;
}

// A service with its own records whose cluster is never connected: an entry's operation
// shows as a failed, listed operation and sends nothing.
struct OfflineActions {
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath("defaults.ini")};
    AuditLogStore audit{std::nullopt, defaults};
    KubernetesStore store;
    K8sOperations operations;
    AppLogger logger;
    KubernetesActionService service;

    OfflineActions()
    {
        KubernetesActionService::Environment env;
        env.store = &store;
        env.client = [](const QUuid &) { return nullptr; };
        env.operations = &operations;
        env.audit = &audit;
        env.logger = &logger;
        service.setEnvironment(std::move(env));
    }

    QStringList titles() const
    {
        QStringList titles;
        for (const K8sOperation &operation : operations.operations())
            titles.prepend(operation.title);
        return titles;
    }
};

// Chooses the entry titled `title` and checks that it put exactly `copied` on the clipboard.
inline void verifyCopy(const Build &build, const QJsonObject &object, const QString &title, const QString &copied)
{
    QStringList clipboard;
    K8sRowHooks hooks;
    hooks.copy = [&](const QString &text) { clipboard << text; };
    const QList<K8sMenuDef> entries = build(object, hooks);
    const K8sMenuDef *chosen = entry(entries, title);
    QVERIFY(chosen);
    chosen->handler();
    QCOMPARE(clipboard, QStringList{copied});
}

// Chooses the entry titled `title` with a cluster that is not connected and checks that the
// action service listed exactly the operation `operation` (failed: not connected).
inline void verifyOperation(const Build &build, const QJsonObject &object, const QString &title,
                            const QString &operation)
{
    OfflineActions offline;
    K8sRowHooks hooks;
    hooks.actions = &offline.service;
    hooks.clusterId = QUuid::createUuid();
    const QList<K8sMenuDef> entries = build(object, hooks);
    const K8sMenuDef *chosen = entry(entries, title);
    QVERIFY(chosen);
    chosen->handler();
    QTRY_COMPARE_WITH_TIMEOUT(offline.titles(), QStringList{operation}, 10'000);
    QCOMPARE(offline.operations.operations().first().error, QStringLiteral("The cluster is not connected."));
}

} // namespace obre::test::rowmenus
