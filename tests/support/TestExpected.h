#pragma once

#include <QByteArray>
#include <QString>

#include <expected>

namespace obre::test {

// The error of a std::expected as text for QVERIFY2, empty when it holds a value. QVERIFY2
// builds its message even when the check passes, so `qPrintable(x.error())` would read an
// error that is not there.
//
//     QVERIFY2(started, errorText(started));
template<typename T>
QByteArray errorText(const std::expected<T, QString> &result)
{
    return result ? QByteArray() : result.error().toLocal8Bit();
}

} // namespace obre::test
