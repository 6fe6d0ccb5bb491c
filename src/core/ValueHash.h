#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMap>

#include <optional>
#include <type_traits>
#include <utility>

// Hashing of plain records by all of their fields, so that records compared by value can key a
// QHash or QSet. Fields may be enumerations, optionals, lists and maps of hashable values, or
// anything qHash takes.
namespace obre {

namespace valuehash {

template<class T>
struct isOptional : std::false_type {};
template<class T>
struct isOptional<std::optional<T>> : std::true_type {};
template<class T>
struct isList : std::false_type {};
template<class T>
struct isList<QList<T>> : std::true_type {};
template<class T>
struct isMap : std::false_type {};
template<class K, class V>
struct isMap<QMap<K, V>> : std::true_type {};

inline size_t combine(size_t seed, size_t hash) noexcept
{
    return seed ^ (hash + 0x9e3779b9u + (seed << 6) + (seed >> 2));
}

template<class T>
size_t of(const T &value)
{
    if constexpr (std::is_enum_v<T>) {
        return ::qHash(std::to_underlying(value));
    } else if constexpr (isOptional<T>::value) {
        // An absent value hashes apart from every present one.
        return value ? combine(1, of(*value)) : size_t(0x51ed);
    } else if constexpr (isList<T>::value) {
        size_t hash = size_t(value.size());
        for (const auto &element : value)
            hash = combine(hash, of(element));
        return hash;
    } else if constexpr (isMap<T>::value) {
        size_t hash = size_t(value.size());
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            hash = combine(combine(hash, of(it.key())), of(it.value()));
        return hash;
    } else {
        using ::qHash; // for the built-in types, which have no namespace to be found through
        return qHash(value);
    }
}

} // namespace valuehash

// One hash of all `fields`, in order, mixed into `seed`.
template<class... T>
size_t hashFields(size_t seed, const T &...fields)
{
    ((seed = valuehash::combine(seed, valuehash::of(fields))), ...);
    return seed;
}

} // namespace obre
