#pragma once

#include "core/PositionIterator.h"
#include "core/RecordSharing.h"
#include "kubernetes/store/K8sObjectId.h"
#include "kubernetes/store/K8sSharedColumn.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <optional>

namespace obre {

namespace detail {
inline std::atomic<int> nextK8sListSlot{0};
inline std::atomic<quint64> lastK8sListGeneration{0};
} // namespace detail

// Where a cluster's live state keeps the list of `T`: one slot per model type, given out on
// first use.
template<typename T>
int k8sListSlot()
{
    static const int slot = detail::nextK8sListSlot++;
    return slot;
}

// The uid of the object's controlling owner (the ReplicaSet of a Deployment's pod, the Job of
// its pod); empty without one.
template<typename T>
QString k8sControllerUid(const T &object)
{
    if constexpr (requires { object.metadata->ownerReferences; }) {
        if (object.metadata && object.metadata->ownerReferences)
            for (const auto &owner : *object.metadata->ownerReferences)
                if (owner.controller.value_or(false) && owner.uid)
                    return *owner.uid;
    }
    return {};
}

// What a view needs of any kind's list without knowing its element type.
class K8sObjectRows {
public:
    virtual ~K8sObjectRows() = default;
    virtual qsizetype size() const = 0;
    virtual QString idAt(qsizetype row) const = 0;
    virtual std::optional<qsizetype> rowOf(const QString &id) const = 0;
    virtual bool remove(const QString &id) = 0;
    // A copy sharing the objects.
    virtual std::unique_ptr<K8sObjectRows> clone() const = 0;
    bool contains(const QString &id) const { return rowOf(id).has_value(); }
};

// One kind's objects of one cluster, found by id in constant time.
//
// Row order carries no meaning: removing an object moves the last one into its place, so no
// operation costs more than constant time. Views keep their own order (by sort column) and
// follow the store's change notices, which name objects by id, never by row.
//
// Copies share their storage until one of them changes; the objects themselves are shared.
// The storage is held in blocks of rows, the index in shards by id and the owners' table in
// shards by owner, each shared on its own: a change while a copy is alive (a worker reading the
// cluster) copies the one block and shards it touches, never the whole list.
template<typename T>
class K8sObjectList final : public K8sObjectRows {
    using Slot = std::shared_ptr<const T>;
    using Index = QHash<QString, qsizetype>;
    static constexpr int indexShardBits = 6;

public:
    enum class Upsert { inserted, replaced };

    // Walks the objects in row order.
    using const_iterator = PositionIterator<K8sObjectList, T>;

    K8sObjectList() = default;
    explicit K8sObjectList(QList<T> items) { assign(std::move(items)); }

    qsizetype size() const override { return m_items.size(); }
    bool isEmpty() const { return m_items.empty(); }
    const T &at(qsizetype row) const { return *m_items[row]; }
    QString idAt(qsizetype row) const override { return m_ids[row]; }
    std::optional<qsizetype> rowOf(const QString &id) const override
    {
        const Index &shard = m_index[shardOf(id)];
        const auto it = shard.constFind(id);
        return it == shard.cend() ? std::nullopt : std::optional<qsizetype>(*it);
    }
    const T *find(const QString &id) const
    {
        const auto row = rowOf(id);
        return row ? m_items[*row].get() : nullptr;
    }
    // The object with that id, shared with this list; null when there is none.
    std::shared_ptr<const T> findShared(const QString &id) const
    {
        const auto row = rowOf(id);
        return row ? m_items[*row] : nullptr;
    }
    // The object at that row, shared with this list.
    std::shared_ptr<const T> sharedAt(qsizetype row) const { return m_items[row]; }
    // The objects in row order, shared with this list (no object is copied). Made anew by each
    // call, a pass over the list: for a worker, not the UI thread of a large cluster.
    QList<std::shared_ptr<const T>> shared() const
    {
        QList<Slot> all;
        all.reserve(size());
        for (qsizetype row = 0; row < size(); ++row)
            all.append(m_items[row]);
        return all;
    }
    // A copy of the objects in row order.
    QList<T> items() const
    {
        QList<T> copy;
        copy.reserve(size());
        for (const T &object : *this)
            copy.append(object);
        return copy;
    }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Changes with every change of the list, to a value no list of the process had before;
    // copies keep it. An empty list that never changed reads 0.
    quint64 generation() const { return m_generation; }

    // Replaces the object with the same id, else appends it. A replaced object is handed to
    // `replaced` when given (so that the caller decides where it is freed).
    // The replacing object takes over the held one's data wherever the two are equal (see
    // json::shareEqualParts), so that a changed object keeps what it shared with others.
    Upsert upsert(T object, std::shared_ptr<const T> *replaced = nullptr)
    {
        QString id = k8sObjectId(object);
        if (const auto row = rowOf(id)) {
            if (const Slot &held = m_items[*row])
                json::shareEqualParts(object, *held);
        }
        return place(std::move(id), std::make_shared<const T>(std::move(object)), replaced);
    }
    // As upsert, with an object others may share (one this list or a copy of it held): the
    // list holds that very object.
    Upsert upsert(std::shared_ptr<const T> object, std::shared_ptr<const T> *replaced = nullptr)
    {
        QString id = k8sObjectId(*object);
        return place(std::move(id), std::move(object), replaced);
    }

    // As upsert; an object new to the list first takes over the data it has in common with the
    // last object of its controlling owner that the list took (see json::shareEqualParts), for
    // as long as that owner has an object in the list. Pods of one ReplicaSet differ in little
    // but their names and status, and one that arrives on its own (a watch event) would
    // otherwise hold copies of what its listed siblings share.
    Upsert upsertBesideSiblings(T object)
    {
        if (!contains(k8sObjectId(object))) {
            const QString owner = k8sControllerUid(object);
            const Owners &owners = m_owners[shardOf(owner)];
            const auto it = owner.isEmpty() ? owners.cend() : owners.constFind(owner);
            if (it != owners.cend())
                json::shareEqualParts(object, *it->last);
        }
        return upsert(std::move(object));
    }

    std::unique_ptr<K8sObjectRows> clone() const override { return std::make_unique<K8sObjectList>(*this); }

    bool remove(const QString &id) override { return take(id) != nullptr; }

    // Removes the object with that id and hands it over; null when there is none.
    std::shared_ptr<const T> take(const QString &id)
    {
        const auto row = rowOf(id);
        if (!row)
            return nullptr;
        changed();
        m_index[shardOf(id)].remove(id);
        Slot taken = std::move(m_items.edit(*row));
        if (taken)
            leaveOwner(k8sControllerUid(*taken));
        const qsizetype last = m_items.size() - 1;
        if (*row != last) {
            m_items.edit(*row) = std::move(m_items.edit(last));
            m_ids.edit(*row) = std::move(m_ids.edit(last));
            const QString &moved = m_ids[*row];
            m_index[shardOf(moved)][moved] = *row;
        }
        m_items.truncate(last);
        m_ids.truncate(last);
        return taken;
    }

    // Room for `count` objects, so that growing to them rehashes nothing.
    void reserve(qsizetype count)
    {
        if (count <= std::max(size(), m_reserved))
            return;
        m_reserved = count;
        m_items.reserve(count);
        m_ids.reserve(count);
        // A shard's share, with room for the ids' uneven spread over the shards.
        const qsizetype share = count / indexShards;
        for (Index &shard : m_index)
            shard.reserve(share + share / 8 + 1);
    }

    // The list as `items` gives it; of objects sharing an id the last one stays.
    void assign(QList<T> items)
    {
        changed();
        m_items.clear();
        m_ids.clear();
        for (Index &shard : m_index)
            shard.clear();
        for (Owners &shard : m_owners)
            shard.clear();
        m_reserved = 0;
        reserve(items.size());
        for (T &item : items)
            upsert(std::move(item));
    }

private:
    static constexpr int indexShards = 1 << indexShardBits;

    Upsert place(QString id, Slot slot, std::shared_ptr<const T> *replaced)
    {
        changed();
        QString owner = k8sControllerUid(*slot);
        if (const auto row = rowOf(id)) {
            Slot &held = m_items.edit(*row);
            const QString heldOwner = held ? k8sControllerUid(*held) : QString();
            if (heldOwner != owner) {
                leaveOwner(heldOwner);
                joinOwner(owner, slot);
            } else {
                noteOwner(owner, slot);
            }
            if (replaced)
                *replaced = std::move(held);
            held = std::move(slot);
            return Upsert::replaced;
        }
        m_index[shardOf(id)].insert(id, m_items.size());
        m_ids.append(std::move(id));
        m_items.append(std::move(slot));
        joinOwner(owner, m_items[m_items.size() - 1]);
        return Upsert::inserted;
    }

    static int shardOf(const QString &id)
    {
        // The shard from the top bits of a hash seeded apart from the shards' own, whose
        // buckets come from the low bits.
        const quint64 mixed = quint64(qHash(id, size_t(0x5bd1e995))) * 0x9e3779b97f4a7c15ull;
        return int(mixed >> (64 - indexShardBits));
    }

    void changed() { m_generation = ++detail::lastK8sListGeneration; }

    void joinOwner(const QString &owner, const Slot &object)
    {
        if (owner.isEmpty())
            return;
        Owned &owned = m_owners[shardOf(owner)][owner];
        ++owned.count;
        owned.last = object;
    }
    void noteOwner(const QString &owner, const Slot &object)
    {
        if (!owner.isEmpty())
            m_owners[shardOf(owner)][owner].last = object;
    }
    void leaveOwner(const QString &owner)
    {
        if (owner.isEmpty())
            return;
        Owners &owners = m_owners[shardOf(owner)];
        const auto it = owners.find(owner);
        if (it != owners.end() && --it->count == 0)
            owners.erase(it);
    }

    // Objects are held by pointer and never changed in place: growing, removing and copying
    // the list move pointers, and copies share the objects.
    K8sSharedColumn<Slot> m_items;
    K8sSharedColumn<QString> m_ids;
    std::array<Index, indexShards> m_index;
    // A controlling owner's objects in the list: how many, and the one the list took last. That
    // one stays the owner's template after it leaves the list, until the owner's next object
    // comes (a ReplicaSet replacing a pod deletes the old one first) or its last one goes.
    // Sharded by owner as the index is by id, for the same reason.
    struct Owned {
        Slot last;
        qsizetype count = 0;
    };
    using Owners = QHash<QString, Owned>;
    std::array<Owners, indexShards> m_owners;
    qsizetype m_reserved = 0;
    quint64 m_generation = 0;
};

} // namespace obre
