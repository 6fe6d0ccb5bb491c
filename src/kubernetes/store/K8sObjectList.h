#pragma once

#include "kubernetes/store/K8sObjectId.h"

#include <QHash>
#include <QList>
#include <QString>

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
template<typename T>
class K8sObjectList final : public K8sObjectRows {
    using Slot = std::shared_ptr<const T>;

public:
    enum class Upsert { inserted, replaced };

    // Walks the objects in row order.
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T *;
        using reference = const T &;

        const_iterator() = default;
        explicit const_iterator(typename QList<Slot>::const_iterator it)
            : m_it(it)
        {
        }
        reference operator*() const { return **m_it; }
        pointer operator->() const { return m_it->get(); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_it;
            return before;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        typename QList<Slot>::const_iterator m_it;
    };

    K8sObjectList() = default;
    explicit K8sObjectList(QList<T> items) { assign(std::move(items)); }

    qsizetype size() const override { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    const T &at(qsizetype row) const { return *m_items.at(row); }
    QString idAt(qsizetype row) const override { return m_ids.at(row); }
    std::optional<qsizetype> rowOf(const QString &id) const override
    {
        const auto it = m_index.constFind(id);
        return it == m_index.cend() ? std::nullopt : std::optional<qsizetype>(*it);
    }
    const T *find(const QString &id) const
    {
        const auto row = rowOf(id);
        return row ? m_items.at(*row).get() : nullptr;
    }
    // The object with that id, shared with this list; null when there is none.
    std::shared_ptr<const T> findShared(const QString &id) const
    {
        const auto row = rowOf(id);
        return row ? m_items.at(*row) : nullptr;
    }
    // The objects in row order, shared with this list (no object is copied).
    QList<std::shared_ptr<const T>> shared() const { return m_items; }
    // A copy of the objects in row order.
    QList<T> items() const
    {
        QList<T> copy;
        copy.reserve(m_items.size());
        for (const Slot &slot : m_items)
            copy.append(*slot);
        return copy;
    }
    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

    // Changes with every change of the list, to a value no list of the process had before;
    // copies keep it. An empty list that never changed reads 0.
    quint64 generation() const { return m_generation; }

    // Replaces the object with the same id, else appends it. A replaced object is handed to
    // `replaced` when given (so that the caller decides where it is freed).
    Upsert upsert(T object, std::shared_ptr<const T> *replaced = nullptr)
    {
        changed();
        QString id = k8sObjectId(object);
        Slot slot = std::make_shared<const T>(std::move(object));
        if (const auto row = rowOf(id)) {
            if (replaced)
                *replaced = std::move(m_items[*row]);
            m_items[*row] = std::move(slot);
            return Upsert::replaced;
        }
        m_index.insert(id, m_items.size());
        m_ids.append(std::move(id));
        m_items.append(std::move(slot));
        return Upsert::inserted;
    }

    std::unique_ptr<K8sObjectRows> clone() const override { return std::make_unique<K8sObjectList>(*this); }

    bool remove(const QString &id) override { return take(id) != nullptr; }

    // Removes the object with that id and hands it over; null when there is none.
    std::shared_ptr<const T> take(const QString &id)
    {
        const auto it = m_index.find(id);
        if (it == m_index.end())
            return nullptr;
        changed();
        const qsizetype row = *it;
        Slot taken = std::move(m_items[row]);
        m_index.erase(it);
        const qsizetype last = m_items.size() - 1;
        if (row != last) {
            m_items[row] = std::move(m_items[last]);
            m_ids[row] = std::move(m_ids[last]);
            m_index[m_ids.at(row)] = row;
        }
        m_items.removeLast();
        m_ids.removeLast();
        return taken;
    }

    // Room for `count` objects, so that growing to them reallocates nothing.
    void reserve(qsizetype count)
    {
        if (count <= m_items.capacity())
            return;
        m_items.reserve(count);
        m_ids.reserve(count);
        m_index.reserve(count);
    }

    // The list as `items` gives it; of objects sharing an id the last one stays.
    void assign(QList<T> items)
    {
        changed();
        m_items.clear();
        m_ids.clear();
        m_index.clear();
        m_items.reserve(items.size());
        m_ids.reserve(items.size());
        m_index.reserve(items.size());
        for (T &item : items)
            upsert(std::move(item));
    }

private:
    void changed() { m_generation = ++detail::lastK8sListGeneration; }

    // Objects are held by pointer and never changed in place: growing, removing and copying
    // the list move pointers, and copies share the objects.
    QList<Slot> m_items;
    QList<QString> m_ids;
    QHash<QString, qsizetype> m_index;
    quint64 m_generation = 0;
};

} // namespace obre
