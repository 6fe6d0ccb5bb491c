#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMap>

#include <optional>
#include <type_traits>

namespace obre::hashing {

// Builds a record's hash field by field, in declaration order, so that equal records hash
// alike and a change to any field moves the hash.
class Fields {
public:
    explicit Fields(size_t seed)
        : m_seed(seed)
    {
    }

    template<class T>
    Fields &add(const T &value)
    {
        using ::qHash; // Qt's own, beside those found through the value's type
        if constexpr (std::is_enum_v<T>)
            mix(qHash(std::underlying_type_t<T>(value)));
        else
            mix(qHash(value));
        return *this;
    }

    // A presence marker, then the value.
    template<class T>
    Fields &add(const std::optional<T> &value)
    {
        mix(::qHash(value.has_value()));
        if (value)
            add(*value);
        return *this;
    }

    // The length, then each element.
    template<class T>
    Fields &add(const QList<T> &list)
    {
        mix(::qHash(list.size()));
        for (const T &element : list)
            add(element);
        return *this;
    }

    // The number of pairs, then each key and value (in key order, so insertion order never counts).
    template<class K, class V>
    Fields &add(const QMap<K, V> &map)
    {
        mix(::qHash(map.size()));
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            add(it.key()).add(it.value());
        return *this;
    }

    size_t value() const { return m_seed; }

private:
    void mix(size_t hash) { m_seed ^= hash + 0x9e3779b9 + (m_seed << 6) + (m_seed >> 2); }

    size_t m_seed;
};

} // namespace obre::hashing
