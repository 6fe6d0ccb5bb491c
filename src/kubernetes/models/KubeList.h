#pragma once

#include "kubernetes/models/ObjectMeta.h"

#include <QByteArrayView>

namespace obre::kube {

// The failures of one list that were left out, reported once per list.
void logSkippedItems(const std::optional<QString> &listKind, qsizetype total, qsizetype skipped,
                     const json::DecodeError &first);

// The envelope of a list response. `items` is required; an item that does not read is left
// out and counted rather than failing the whole list, so one odd object cannot freeze a
// table at stale data.
template<typename T>
struct KubeList {
    std::optional<QString> apiVersion;
    std::optional<QString> kind;
    std::optional<ListMeta> metadata;
    QList<T> items;

    // Not part of the JSON form.
    qsizetype skippedItems = 0;
    std::optional<json::DecodeError> firstSkipped;

    static KubeList read(json::ObjectReader &reader)
    {
        KubeList list;
        list.apiVersion = reader.text("apiVersion");
        list.kind = reader.text("kind");
        list.metadata = reader.record<ListMeta>("metadata");
        if (!reader.ok())
            return list;
        const auto items = reader.object().member("items");
        if (!items) {
            reader.fail(json::DecodeError::keyNotFound(QStringLiteral("items")));
            return list;
        }
        if (!items->isArray()) {
            const QString type = QLatin1StringView(json::type::array);
            reader.fail((items->isNull() ? json::DecodeError::valueNotFound(type)
                                         : json::DecodeError::typeMismatch(type, *items))
                            .at(QStringLiteral("items")));
            return list;
        }
        list.items.reserve(items->size());
        items->forEachElement([&](qsizetype index, const json::Value &element) {
            auto item = json::decode<T>(element);
            if (item) {
                list.items.append(std::move(*item));
                return;
            }
            if (list.skippedItems++ == 0)
                list.firstSkipped = std::move(item.error().atIndex(index).at(QStringLiteral("items")));
        });
        if (list.skippedItems > 0)
            logSkippedItems(list.kind, items->size(), list.skippedItems, *list.firstSkipped);
        return list;
    }

    QJsonObject toJson() const
    {
        return json::ObjectWriter()
            .add("apiVersion", apiVersion)
            .add("kind", kind)
            .add("metadata", metadata)
            .add("items", items)
            .take();
    }
};

// A whole list response. Fails only when the body is no JSON or has no list of items.
template<typename T>
std::expected<KubeList<T>, json::DecodeError> decodeList(QByteArrayView body)
{
    auto document = json::Document::parse(body);
    if (!document)
        return std::unexpected(std::move(document.error()));
    return json::decode<KubeList<T>>(document->root());
}

// One object (a get or a watch event's object).
template<typename T>
std::expected<T, json::DecodeError> decodeObject(QByteArrayView body)
{
    auto document = json::Document::parse(body);
    if (!document)
        return std::unexpected(std::move(document.error()));
    return json::decode<T>(document->root());
}

} // namespace obre::kube
