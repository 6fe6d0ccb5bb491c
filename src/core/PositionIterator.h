#pragma once

#include <QtGlobal>

#include <cstddef>
#include <iterator>

namespace obre {

// Walks a container that hands out its items by position (`owner->at(i)`), for range-for over
// containers whose storage is not one array of the items themselves.
template<typename Owner, typename T>
class PositionIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T *;
    using reference = const T &;

    PositionIterator() = default;
    PositionIterator(const Owner *owner, qsizetype index)
        : m_owner(owner)
        , m_index(index)
    {
    }
    reference operator*() const { return m_owner->at(m_index); }
    pointer operator->() const { return &m_owner->at(m_index); }
    PositionIterator &operator++()
    {
        ++m_index;
        return *this;
    }
    PositionIterator operator++(int)
    {
        PositionIterator before = *this;
        ++m_index;
        return before;
    }
    bool operator==(const PositionIterator &other) const { return m_index == other.m_index; }

private:
    const Owner *m_owner = nullptr;
    qsizetype m_index = 0;
};

} // namespace obre
