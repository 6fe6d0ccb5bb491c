#pragma once

#include "core/PositionIterator.h"
#include "kubernetes/models/ObjectMeta.h"

#include <QByteArray>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace obre::kube {

// The failures of one list that were left out, reported once per list.
void logSkippedItems(const std::optional<QString> &listKind, qsizetype total, qsizetype skipped,
                     const json::DecodeError &first);

// The object of a list a caller holds already: given an item's uid and resource version, the
// held object of that uid when it is of that version, else null. Such an item is the held
// object itself, shared rather than decoded again or copied.
template<typename T>
using HeldObjects = std::function<std::shared_ptr<const T>(const QString &uid, const QString &resourceVersion)>;

// The items of a list in its order, each either decoded anew or an object the caller held
// (see HeldObjects), shared with the caller: a list of a large kind that mostly did not change
// then costs little more than what changed.
template<typename T>
class ListItems {
    struct Entry {
        std::shared_ptr<const T> held;
        qsizetype decoded = -1; // where `held` is null: the item's place in `decoded()`
    };

public:
    using const_iterator = PositionIterator<ListItems, T>;

    ListItems() = default;
    // Every item decoded.
    ListItems(QList<T> decoded)
        : m_decoded(std::move(decoded))
    {
    }

    qsizetype size() const { return m_entries.isEmpty() ? m_decoded.size() : m_entries.size(); }
    bool isEmpty() const { return size() == 0; }
    const T &at(qsizetype index) const
    {
        if (m_entries.isEmpty())
            return m_decoded.at(index);
        const Entry &entry = m_entries.at(index);
        return entry.held ? *entry.held : m_decoded.at(entry.decoded);
    }
    // The held object the item at `index` is; null when it was decoded.
    const std::shared_ptr<const T> &heldAt(qsizetype index) const
    {
        static const std::shared_ptr<const T> none;
        return m_entries.isEmpty() ? none : m_entries.at(index).held;
    }
    // Where the item at `index` is in `decoded()`; -1 for a held one.
    qsizetype decodedIndexAt(qsizetype index) const
    {
        return m_entries.isEmpty() ? index : m_entries.at(index).decoded;
    }
    // The items that were decoded, in their order.
    const QList<T> &decoded() const { return m_decoded; }
    QList<T> &decoded() { return m_decoded; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void appendDecoded(T item)
    {
        if (!m_entries.isEmpty())
            m_entries.append(Entry{nullptr, m_decoded.size()});
        m_decoded.append(std::move(item));
    }
    void appendHeld(std::shared_ptr<const T> object)
    {
        placeDecoded();
        m_entries.append(Entry{std::move(object), -1});
    }
    // Moves the items of `other` behind these.
    void append(ListItems &&other)
    {
        if (m_entries.isEmpty() && other.m_entries.isEmpty()) {
            m_decoded.append(std::move(other.m_decoded));
            return;
        }
        placeDecoded();
        other.placeDecoded();
        const qsizetype offset = m_decoded.size();
        m_entries.reserve(m_entries.size() + other.m_entries.size());
        for (Entry &entry : other.m_entries)
            m_entries.append(Entry{std::move(entry.held), entry.decoded < 0 ? -1 : entry.decoded + offset});
        m_decoded.append(std::move(other.m_decoded));
        other = {};
    }

private:
    // Gives every decoded item its entry, before the first held one comes.
    void placeDecoded()
    {
        if (!m_entries.isEmpty() || m_decoded.isEmpty())
            return;
        m_entries.reserve(m_decoded.size());
        for (qsizetype i = 0; i < m_decoded.size(); ++i)
            m_entries.append(Entry{nullptr, i});
    }

    QList<T> m_decoded;
    QList<Entry> m_entries; // empty while every item is decoded
};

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
    // When decoded with held objects, the items are here instead of in `items`: in their
    // order, each decoded or a held object.
    HeldObjects<T> held;
    ListItems<T> listed;

    // The items in their order, held and decoded.
    ListItems<T> takeListed() { return listed.isEmpty() ? ListItems<T>(std::move(items)) : std::move(listed); }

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
                if (std::shared_ptr<const T> object = held(version->first, version->second)) {
                    listed.appendHeld(std::move(object));
                    return;
                }
            }
        }
        auto item = json::decode<T>(element);
        if (item) {
            if (held)
                listed.appendDecoded(std::move(*item));
            else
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
// With `held`, items the caller holds in that version are the held objects themselves instead
// of decoded anew (see `KubeList::takeListed`): a relist of a large kind, most of it unchanged,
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
