#pragma once

#include <QList>
#include <QMetaMethod>
#include <QObject>

#include <functional>
#include <utility>

namespace obre {

// Holds back the change signals of the window model's objects until the outermost
// operation has finished its changes, so a handler always sees a consistent model. Each
// signal goes out once, in the order it was first raised. UI thread only.
class SignalBatch {
public:
    // Opens a batch for its lifetime; nested scopes flush with the outermost.
    class Scope {
    public:
        explicit Scope(SignalBatch &batch)
            : m_batch(batch)
        {
            ++m_batch.m_depth;
        }
        ~Scope()
        {
            if (--m_batch.m_depth == 0)
                m_batch.flush();
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        SignalBatch &m_batch;
    };

    template<typename T>
    void notify(T *sender, void (T::*signal)())
    {
        if (m_depth == 0) {
            emit(sender->*signal)();
            return;
        }
        const int index = QMetaMethod::fromSignal(signal).methodIndex();
        for (const Pending &pending : std::as_const(m_pending))
            if (pending.sender == sender && pending.index == index)
                return;
        m_pending.append({sender, index, [sender, signal] { emit(sender->*signal)(); }});
    }

    // Assigns and raises the signal when the value differs.
    template<typename T, typename V>
    void assign(T *sender, V &member, const V &value, void (T::*signal)())
    {
        if (member == value)
            return;
        member = value;
        notify(sender, signal);
    }

private:
    struct Pending {
        const QObject *sender;
        int index;
        std::function<void()> emitSignal;
    };

    void flush()
    {
        // Handlers may start operations of their own; those send their signals themselves.
        while (!m_pending.isEmpty())
            m_pending.takeFirst().emitSignal();
    }

    int m_depth = 0;
    QList<Pending> m_pending;
};

} // namespace obre
