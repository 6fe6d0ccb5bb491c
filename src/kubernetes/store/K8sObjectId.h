#pragma once

#include "kubernetes/models/Metrics.h"

#include <QString>
#include <QUuid>

#include <concepts>
#include <optional>

namespace obre {

// The identity of an object in a cluster's live lists: its uid (or the stable id derived from
// kind, namespace and name when it has none); the records built by the program carry an id
// of their own.
template<typename T>
QString k8sObjectId(const T &object)
{
    if constexpr (requires {
                      {
                          object.id()
                          } -> std::convertible_to<QString>;
                  })
        return object.id();
    else if constexpr (requires {
                           {
                               object.id
                               } -> std::convertible_to<QUuid>;
                       })
        return object.id.toString(QUuid::WithoutBraces).toUpper();
    else if constexpr (std::is_same_v<T, kube::NodeMetrics>)
        return kube::objectId("NodeMetrics", object.metadata);
    else
        return kube::objectId("PodMetrics", object.metadata);
}

// The version the server gave the object, or the one a record the program makes gives itself
// (an application's `contentVersion`); nothing for records without either.
template<typename T>
std::optional<QString> k8sResourceVersion(const T &object)
{
    if constexpr (requires { object.metadata; }) {
        if (object.metadata)
            return object.metadata->resourceVersion;
    } else if constexpr (requires {
                             {
                                 object.contentVersion
                                 } -> std::convertible_to<QString>;
                         }) {
        if (!object.contentVersion.isEmpty())
            return object.contentVersion;
    }
    return std::nullopt;
}

} // namespace obre
