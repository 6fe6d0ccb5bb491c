#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <utility>

namespace obre::json {

// An optional record held behind a pointer: it costs a pointer's room when absent, and copies
// share one record, as equal records decoded from one document do (Value::decodeShared). Read
// as a std::optional; writing through a copy that shares its record gives it its own first.
template<typename T>
class SharedRecord {
public:
    using value_type = T;

    SharedRecord() = default;
    SharedRecord(std::nullopt_t) {}
    SharedRecord(T record)
        : m_record(std::make_shared<T>(std::move(record)))
    {
    }
    SharedRecord(std::optional<T> record)
    {
        if (record)
            m_record = std::make_shared<T>(std::move(*record));
    }

    SharedRecord &operator=(std::nullopt_t)
    {
        m_record.reset();
        return *this;
    }

    bool has_value() const { return bool(m_record); }
    explicit operator bool() const { return has_value(); }

    const T &operator*() const
    {
        assert(m_record);
        return *m_record;
    }
    const T *operator->() const { return &**this; }
    const T &value() const { return **this; }
    T value_or(T fallback) const { return m_record ? *m_record : std::move(fallback); }

    T &operator*()
    {
        assert(m_record);
        detach();
        return *m_record;
    }
    T *operator->() { return &**this; }

    template<typename... Args>
    T &emplace(Args &&...args)
    {
        m_record = std::make_shared<T>(std::forward<Args>(args)...);
        return *m_record;
    }
    void reset() { m_record.reset(); }

    // How many hold this record, none when there is none.
    long holders() const { return m_record.use_count(); }
    // Nothing else holds this record.
    bool isDetached() const { return m_record.use_count() <= 1; }
    // Both hold the same record (or neither holds one).
    bool sharesWith(const SharedRecord &other) const { return m_record == other.m_record; }

    friend bool operator==(const SharedRecord &record, std::nullopt_t) { return !record; }

private:
    void detach()
    {
        if (m_record.use_count() > 1)
            m_record = std::make_shared<T>(std::as_const(*m_record));
    }

    std::shared_ptr<T> m_record;
};

} // namespace obre::json
