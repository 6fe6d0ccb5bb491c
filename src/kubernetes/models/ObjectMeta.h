#pragma once

#include "core/BlankText.h"
#include "core/JsonObjectWriter.h"
#include "core/JsonReader.h"
#include "core/SharedRecord.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The records every Kubernetes object is built from. Record fields carry the API's JSON key
// as their name, except where the key is a C++ keyword ("namespace", "continue",
// "operator", "template"); `fields()` names every key.
namespace obre::kube {

using json::field;
using json::SharedRecord;
using Labels = QMap<QString, QString>;

struct OwnerReference {
    std::optional<QString> apiVersion;
    std::optional<QString> kind;
    std::optional<QString> name;
    std::optional<QString> uid;
    std::optional<bool> controller;
    std::optional<bool> blockOwnerDeletion;

    static constexpr auto fields()
    {
        using T = OwnerReference;
        return std::tuple{field("apiVersion", &T::apiVersion),
                          field("kind", &T::kind),
                          field("name", &T::name),
                          field("uid", &T::uid),
                          field("controller", &T::controller),
                          field("blockOwnerDeletion", &T::blockOwnerDeletion)};
    }
};

// What most objects' metadata leave out, set while an object is being deleted: each kept
// apart on its own, so that it is still read where it stands among the other fields.
struct ObjectMetaDeletion {
    std::optional<QString> deletionTimestamp;
    static constexpr auto fields()
    {
        return std::tuple{field("deletionTimestamp", &ObjectMetaDeletion::deletionTimestamp)};
    }
};
struct ObjectMetaFinalizers {
    std::optional<QStringList> finalizers;
    static constexpr auto fields() { return std::tuple{field("finalizers", &ObjectMetaFinalizers::finalizers)}; }
};

struct ObjectMeta {
    std::optional<QString> name;
    std::optional<QString> namespaceName; // "namespace"
    std::optional<QString> uid;
    std::optional<QString> resourceVersion;
    std::optional<QString> creationTimestamp;
    std::optional<Labels> labels;
    std::optional<Labels> annotations;
    std::optional<QList<OwnerReference>> ownerReferences;
    std::optional<QString> generateName;
    SharedRecord<ObjectMetaDeletion> deletion;
    SharedRecord<ObjectMetaFinalizers> pendingFinalizers;

    static constexpr auto fields()
    {
        using T = ObjectMeta;
        return std::tuple{field("name", &T::name),
                          field("generateName", &T::generateName),
                          field("namespace", &T::namespaceName),
                          field("uid", &T::uid),
                          field("resourceVersion", &T::resourceVersion),
                          field("creationTimestamp", &T::creationTimestamp),
                          json::sideFields(&T::deletion),
                          field("labels", &T::labels),
                          field("annotations", &T::annotations),
                          field("ownerReferences", &T::ownerReferences),
                          json::sideFields(&T::pendingFinalizers)};
    }
};

struct ListMeta {
    std::optional<QString> resourceVersion;
    std::optional<QString> continueToken; // "continue"
    std::optional<qint64> remainingItemCount;

    static constexpr auto fields()
    {
        using T = ListMeta;
        return std::tuple{field("resourceVersion", &T::resourceVersion), field("continue", &T::continueToken),
                          field("remainingItemCount", &T::remainingItemCount)};
    }
};

struct LabelSelectorRequirement {
    std::optional<QString> key;
    std::optional<QString> operatorName; // "operator"; any text
    std::optional<QStringList> values;

    static constexpr auto fields()
    {
        using T = LabelSelectorRequirement;
        return std::tuple{field("key", &T::key), field("operator", &T::operatorName), field("values", &T::values)};
    }
};

struct LabelSelector {
    std::optional<Labels> matchLabels;
    std::optional<QList<LabelSelectorRequirement>> matchExpressions;

    static constexpr auto fields()
    {
        using T = LabelSelector;
        return std::tuple{field("matchLabels", &T::matchLabels), field("matchExpressions", &T::matchExpressions)};
    }
};

// Quantity texts ("500m", "1Gi") by resource name.
struct ResourceRequirements {
    std::optional<Labels> requests;
    std::optional<Labels> limits;

    static constexpr auto fields()
    {
        using T = ResourceRequirements;
        return std::tuple{field("requests", &T::requests), field("limits", &T::limits)};
    }
};

struct ObjectReference {
    std::optional<QString> name;
    std::optional<QString> namespaceName; // "namespace"
    std::optional<QString> kind;
    std::optional<QString> uid;
    std::optional<QString> apiVersion;
    std::optional<QString> resourceVersion;
    std::optional<QString> fieldPath;

    static constexpr auto fields()
    {
        using T = ObjectReference;
        return std::tuple{field("name", &T::name),
                          field("namespace", &T::namespaceName),
                          field("kind", &T::kind),
                          field("uid", &T::uid),
                          field("apiVersion", &T::apiVersion),
                          field("resourceVersion", &T::resourceVersion),
                          field("fieldPath", &T::fieldPath)};
    }
};

// An int-or-string value. Reading never fails: anything but a 64-bit integer, a text or a
// flag becomes null.
struct AnyCodable {
    std::variant<std::monostate, qint64, QString, bool> value;

    static AnyCodable fromJson(const json::Value &value);
    QJsonValue toJson() const;
    // The text, or the integer in decimal; nothing for a flag or null.
    std::optional<QString> stringValue() const;
};
void readField(json::ObjectReader &reader, const char *key, std::optional<AnyCodable> &out);

// The identity of an object: its uid, or, without one, a UUID derived from its kind,
// namespace and name, so the same object keeps its id from read to read. Upper-case,
// 36 characters.
QString objectId(const char *kind, const std::optional<ObjectMeta> &metadata);
// "—" without a readable creation time; else the compact age ("45s", "1m", "3h", "12d"),
// or the date beyond a year.
QString ageText(const std::optional<ObjectMeta> &metadata, const QDateTime &now = QDateTime::currentDateTimeUtc());
QString nameOrEmpty(const std::optional<ObjectMeta> &metadata);
Labels labelsOf(const std::optional<ObjectMeta> &metadata);
// "app=web, tier=front", sorted by key; empty for no labels.
QString labelPairsText(const std::optional<Labels> &labels);
// Each text once, in code-point order.
QStringList sortedDistinct(QStringList texts);
// The first `shown` texts joined with ", ", then " +" and the number left out.
QString shortListText(const QStringList &texts, qsizetype shown);
QString namespaceOrDefault(const std::optional<ObjectMeta> &metadata);

// Identity and age of a kind with metadata: `QString id() const { return kube::id(*this); }`.
template<typename T>
QString id(const T &object)
{
    return objectId(T::kind, object.metadata);
}

} // namespace obre::kube
