#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

namespace obre {

// Puts an entry after those of a lower or equal `order`, so equal orders keep the order they
// were given in.
template <typename Entry>
void insertByOrder(QList<Entry> &entries, Entry entry)
{
    auto at = entries.end();
    while (at != entries.begin() && std::prev(at)->order > entry.order)
        --at;
    entries.insert(at, std::move(entry));
}

// The descriptors of one kind of thing the areas' modules register, one each per key (the
// member `KeyMember` names), kept by their order. `Derived` names the registry for its
// assertions through `builtInName`, `noSourceText`, `ofName` and `notRegisteredText`.
template <typename Derived, typename Descriptor, auto KeyMember>
class OrderedRegistry {
public:
    using Key = std::remove_cvref_t<decltype(std::declval<const Descriptor &>().*KeyMember)>;

    // What this program has: what its areas' modules register, gathered once at the first
    // call through the source the program sets before (setBuiltInSource).
    static const Derived &builtIn()
    {
        static const Derived registry = [] {
            Derived r;
            Q_ASSERT_X(source(), Derived::builtInName, Derived::noSourceText);
            if (source())
                source()(r);
            return r;
        }();
        return registry;
    }
    static void setBuiltInSource(std::function<void(Derived &)> builtIn) { source() = std::move(builtIn); }

    // False, and nothing changes, when the key is registered already.
    bool add(const Descriptor &descriptor)
    {
        if (find(descriptor.*KeyMember))
            return false;
        insertByOrder(m_descriptors, descriptor);
        return true;
    }
    const Descriptor *find(Key key) const
    {
        for (const Descriptor &descriptor : m_descriptors)
            if (descriptor.*KeyMember == key)
                return &descriptor;
        return nullptr;
    }
    const Descriptor &of(Key key) const
    {
        const Descriptor *descriptor = find(key);
        Q_ASSERT_X(descriptor, Derived::ofName, Derived::notRegisteredText);
        return *descriptor;
    }
    const QList<Descriptor> &all() const { return m_descriptors; }

private:
    static std::function<void(Derived &)> &source()
    {
        static std::function<void(Derived &)> builtIn;
        return builtIn;
    }

    QList<Descriptor> m_descriptors;
};

} // namespace obre
