#pragma once

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <vector>

namespace obre {

// Values by row, held in shared blocks: a copy shares every block, and a change to a block a
// copy shares copies that block alone. A copy handed to another thread is only read there.
template <typename T>
class K8sSharedColumn {
public:
    static constexpr qsizetype blockRows = 1024;

    qsizetype size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const T &operator[](qsizetype row) const { return (*m_blocks[row / blockRows])[row % blockRows]; }

    void set(qsizetype row, T value) { edit(row) = std::move(value); }
    // The value at `row` to change in place (its block is this column's own from here on).
    T &edit(qsizetype row) { return mutableBlock(row / blockRows)[row % blockRows]; }
    void append(T value)
    {
        if (m_size % blockRows == 0) {
            m_blocks.push_back(std::make_shared<std::vector<T>>());
            // The first block grows as it fills, so that a short column stays small.
            if (m_size > 0)
                m_blocks.back()->reserve(blockRows);
        }
        mutableBlock(m_size / blockRows).push_back(std::move(value));
        ++m_size;
    }
    // Keeps the first `rows` rows.
    void truncate(qsizetype rows)
    {
        if (rows >= m_size)
            return;
        m_blocks.resize((rows + blockRows - 1) / blockRows);
        if (rows % blockRows != 0)
            mutableBlock(rows / blockRows).resize(rows % blockRows);
        m_size = rows;
    }
    void clear()
    {
        m_blocks.clear();
        m_size = 0;
    }
    // Room for the blocks of `rows` rows.
    void reserve(qsizetype rows) { m_blocks.reserve((rows + blockRows - 1) / blockRows); }

private:
    std::vector<T> &mutableBlock(qsizetype block)
    {
        std::shared_ptr<std::vector<T>> &held = m_blocks[block];
        if (held.use_count() > 1) {
            auto own = std::make_shared<std::vector<T>>();
            own->reserve(held->capacity()); // the last block goes on filling without reallocating
            own->assign(held->cbegin(), held->cend());
            held = std::move(own);
        } else {
            // A copy that read this block on another thread let go of it: its reads come first.
            std::atomic_thread_fence(std::memory_order_acquire);
        }
        return *held;
    }

    std::vector<std::shared_ptr<std::vector<T>>> m_blocks;
    qsizetype m_size = 0;
};

} // namespace obre
