#pragma once

#include <QStringView>

#include <optional>

namespace obre {

// Reads an enumeration from its stored text. Each enumeration with raw values specialises
// this next to its own toRaw(); matching is exact, letter case included.
template <typename E>
std::optional<E> fromRaw(QStringView raw);

} // namespace obre
