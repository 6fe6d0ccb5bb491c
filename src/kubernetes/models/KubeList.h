#pragma once

#include "kubernetes/models/ObjectMeta.h"

#include <QByteArray>

#include <functional>
#include <utility>

namespace obre::kube {

// The failures of one list that were left out, reported once per list.
void logSkippedItems(const std::optional<QString> &listKind, qsizetype total, qsizetype skipped,
                     const json::DecodeError &first);

// The object of a list a caller holds already: given an item's uid and resource version, the
// held object of that uid when it is of that version, else null. Such an item is taken from it
// rather than decoded again.
template<typename T>
using HeldObjects = std::function<const T *(const QString &uid, const QString &resourceVersion)>;

// The uid and resource version of a list item, read without decoding the item; nothing when it
// lacks either.
std::optional<std::pair<QString, QString>> itemVersion(const json::Value &item);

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
    // When decoded with held objects: which items are copies of held ones, by position.
    HeldObjects<T> held;
    QList<bool> fromHeld;

    static KubeList read(json::ObjectReader &reader)
    {
        KubeList list;
        list.readHeader(reader);
        if (!reader.ok())
            return list;
        const auto items = reader.object().member("items");
        if (!items) {
            reader.fail(json::DecodeError::keyNotFound(QStringLiteral("items")));
            return list;
        }
        items->forEachElement([&](qsizetype index, const json::Value &element) { list.append(index, element); });
        list.finishItems(items->size());
        return list;
    }

    // Everything but the items, and the items when they are no list (an error).
    void readHeader(json::ObjectReader &reader)
    {
        apiVersion = reader.text("apiVersion");
        kind = reader.text("kind");
        metadata = reader.record<ListMeta>("metadata");
        if (reader.presence("items") != json::Presence::absent && !reader.object().member("items")->isArray()) {
            const QString type = QLatin1StringView(json::type::array);
            const json::Value items = *reader.object().member("items");
            reader.fail(
                (items.isNull() ? json::DecodeError::valueNotFound(type) : json::DecodeError::typeMismatch(type, items))
                    .at(QStringLiteral("items")));
        }
    }

    void append(qsizetype index, const json::Value &element)
    {
        if (held) {
            if (const auto version = itemVersion(element)) {
                if (const T *object = held(version->first, version->second)) {
                    items.append(*object);
                    fromHeld.append(true);
                    return;
                }
            }
        }
        auto item = json::decode<T>(element);
        if (held && item)
            fromHeld.append(false);
        if (item) {
            items.append(std::move(*item));
            return;
        }
        if (skippedItems++ == 0)
            firstSkipped = std::move(item.error().atIndex(index).at(QStringLiteral("items")));
    }

    void finishItems(qsizetype total)
    {
        if (skippedItems > 0)
            logSkippedItems(kind, total, skippedItems, *firstSkipped);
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
// Items are parsed one at a time, so decoding never holds the parsed form of the whole body.
// With `held`, items the caller holds in that version are copies of the held objects (which
// share all their data) instead of decoded anew: a relist of a large kind, most of it unchanged,
// then makes little more than the objects that changed.
template<typename T>
std::expected<KubeList<T>, json::DecodeError> decodeList(QByteArray body, HeldObjects<T> held = {})
{
    KubeList<T> list;
    list.held = std::move(held);
    qsizetype total = 0;
    std::optional<json::DecodeError> failure;
    const auto found = json::streamObject(
        std::move(body), "items",
        [&](const json::Value &others) {
            json::ObjectReader reader(others);
            list.readHeader(reader);
            failure = reader.error();
        },
        [&](qsizetype index, const json::Value &item) {
            list.append(index, item);
            total = index + 1;
        });
    if (!found)
        return std::unexpected(found.error());
    if (failure)
        return std::unexpected(std::move(*failure));
    if (!*found)
        return std::unexpected(json::DecodeError::keyNotFound(QStringLiteral("items")));
    list.finishItems(total);
    list.held = {};
    return list;
}

// One object (a get or a watch event's object).
template<typename T>
std::expected<T, json::DecodeError> decodeObject(QByteArray body)
{
    auto document = json::Document::parseInPlace(std::move(body));
    if (!document)
        return std::unexpected(std::move(document.error()));
    return json::decode<T>(document->root());
}

} // namespace obre::kube
