#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>

namespace obre {

// One value of an enumeration with its stored text and, where it differs, its display name.
template<typename E>
struct EnumEntry {
    E value;
    const char *raw;
    const char *display = nullptr; // the stored text when not given
};

// An enumeration's texts declared once, in declaration order:
//
//     inline constexpr EnumTable sessionTypes{std::array{
//         EnumEntry{SessionType::ssh, "SSH"},
//         EnumEntry{SessionType::local, "Local"},
//     }};
//     sessionTypes.toRaw(SessionType::ssh);      // "SSH"
//     sessionTypes.fromRaw(u"Local");            // SessionType::local
//
// fromRaw matches exactly (letter case, no trimming).
template<typename E, std::size_t N>
class EnumTable {
public:
    constexpr explicit EnumTable(std::array<EnumEntry<E>, N> entries)
        : m_entries(entries)
    {
    }

    QString toRaw(E value) const { return QLatin1StringView(entry(value).raw); }
    QString displayName(E value) const
    {
        const EnumEntry<E> &e = entry(value);
        return QLatin1StringView(e.display ? e.display : e.raw);
    }
    std::optional<E> fromRaw(QStringView raw) const
    {
        for (const EnumEntry<E> &e : m_entries)
            if (raw == QLatin1StringView(e.raw))
                return e.value;
        return std::nullopt;
    }
    constexpr std::array<E, N> values() const
    {
        std::array<E, N> all{};
        for (std::size_t i = 0; i < N; ++i)
            all[i] = m_entries[i].value;
        return all;
    }
    constexpr const std::array<EnumEntry<E>, N> &entries() const { return m_entries; }
    // Every value at the position of its number and none left out, so that arrays of further
    // columns kept beside the table can be indexed by value.
    constexpr bool inDeclarationOrder() const
    {
        for (std::size_t i = 0; i < N; ++i)
            if (std::size_t(m_entries[i].value) != i)
                return false;
        return true;
    }
    static constexpr std::size_t size() { return N; }

private:
    constexpr const EnumEntry<E> &entry(E value) const
    {
        for (const EnumEntry<E> &e : m_entries)
            if (e.value == value)
                return e;
        return m_entries[0]; // unreachable for a complete table
    }

    std::array<EnumEntry<E>, N> m_entries;
};

} // namespace obre
