#pragma once

#include <QList>
#include <QSet>
#include <QTest>

#include <functional>
#include <utility>

namespace obre::test {

// Named changes to one field each of a record.
template<class Record>
using FieldChanges = QList<std::pair<const char *, std::function<void(Record &)>>>;

// An equal copy hashes alike; each change gives an unequal record whose hash differs from the
// base's and from every other change's (true for well-chosen values of a hash over all fields).
// Check QTest::currentTestFailed() after it.
template<class Record>
void verifyHashCoversEveryField(const Record &base, const FieldChanges<Record> &changes)
{
    const Record copy = base;
    QCOMPARE(qHash(copy, 7), qHash(base, 7));
    QSet<size_t> hashes{qHash(base, 7)};
    for (const auto &[field, change] : changes) {
        Record changed = base;
        change(changed);
        QVERIFY2(!(changed == base), field);
        QVERIFY2(!hashes.contains(qHash(changed, 7)), field);
        hashes.insert(qHash(changed, 7));
    }
}

} // namespace obre::test
