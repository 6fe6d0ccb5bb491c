#pragma once

#include <QList>
#include <QString>
#include <QTest>

#include <optional>
#include <utility>

namespace obre::test {

// An enumeration's stored texts as files already hold them: one row per value, in
// declaration order.
template<class E>
using StoredNames = QList<std::pair<E, const char *>>;

// Every value is listed once and in order, is written as its stored text and is read back
// from it. Check QTest::currentTestFailed() after it.
template<class E, class Values, class ToRaw, class FromRaw>
void verifyStoredNames(const Values &values, const StoredNames<E> &stored, ToRaw toRaw, FromRaw fromRaw)
{
    QList<E> listed;
    for (const auto &row : stored)
        listed << row.first;
    QCOMPARE(QList<E>(std::begin(values), std::end(values)), listed);
    for (const auto &[value, raw] : stored) {
        const QString text = QString::fromLatin1(raw);
        QCOMPARE(toRaw(value), text);
        QVERIFY2(fromRaw(text) == std::optional<E>(value), raw);
    }
}

} // namespace obre::test
