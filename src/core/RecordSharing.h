#pragma once

#include "core/JsonReader.h"
#include "core/SharedRecord.h"

#include <QList>

#include <concepts>
#include <optional>
#include <type_traits>

namespace obre::json {

namespace detail {
template<typename T>
struct IsOptional : std::false_type {
};
template<typename E>
struct IsOptional<std::optional<E>> : std::true_type {
};
template<typename T>
struct IsSharedRecord : std::false_type {
};
template<typename E>
struct IsSharedRecord<SharedRecord<E>> : std::true_type {
};
template<typename T>
struct IsList : std::false_type {
};
template<typename E>
struct IsList<QList<E>> : std::true_type {
};
} // namespace detail

// Makes `fresh` hold the very data of `held` wherever the two are equal, field by field down
// the records' field lists, and tells whether they are equal throughout. A record decoded on
// its own (a watch event) holds copies of everything; the one it replaces shares its texts,
// maps and lists with the records decoded beside it in one list, so the fresh one keeps that
// sharing wherever nothing changed. Fields read by rules of their own are compared when they
// can be and otherwise left as decoded.
template<typename T>
bool shareEqualParts(T &fresh, const T &held)
{
    if constexpr (detail::IsOptional<T>::value) {
        if (!fresh.has_value() || !held.has_value())
            return fresh.has_value() == held.has_value();
        return shareEqualParts(*fresh, *held);
    } else if constexpr (detail::IsSharedRecord<T>::value) {
        if (!fresh.has_value() || !held.has_value())
            return fresh.has_value() == held.has_value();
        if (fresh.sharesWith(held))
            return true;
        // A record nothing else holds takes over the equal parts in place, even when the two
        // differ somewhere; one that others hold too is only swapped for the held one whole.
        if (fresh.isDetached()) {
            if (!shareEqualParts(*fresh, *held))
                return false;
            fresh = held;
            return true;
        }
        typename T::value_type copy = *std::as_const(fresh);
        if (!shareEqualParts(copy, *held))
            return false;
        fresh = held;
        return true;
    } else if constexpr (detail::IsList<T>::value) {
        if (fresh.constData() == held.constData() && fresh.size() == held.size())
            return true;
        if (fresh.size() != held.size())
            return false;
        bool equal = true;
        for (qsizetype i = 0; i < fresh.size(); ++i)
            equal = shareEqualParts(fresh[i], held[i]) && equal;
        if (equal)
            fresh = held;
        return equal;
    } else if constexpr (FieldRecord<T>) {
        bool equal = true;
        const auto share = [&](const auto &f) {
            equal = shareEqualParts(fresh.*(f.member), held.*(f.member)) && equal;
            if constexpr (requires { f.apart; })
                equal = shareEqualParts(fresh.*(f.apart), held.*(f.apart)) && equal;
        };
        std::apply([&](const auto &...f) { (share(f), ...); }, T::fields());
        return equal;
    } else if constexpr (std::equality_comparable<T>) {
        if (!(fresh == held))
            return false;
        fresh = held;
        return true;
    } else {
        return false;
    }
}

} // namespace obre::json
