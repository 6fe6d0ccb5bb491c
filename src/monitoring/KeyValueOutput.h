#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

namespace obre {

// The "KEY:value" lines a probe script prints. A carriage return breaks a line as a line
// feed does; key and value are trimmed of blanks and tabs; a later key replaces an earlier
// one; lines without a key are ignored.
class KeyValueOutput {
public:
    explicit KeyValueOutput(QStringView output);

    bool contains(const QString &key) const { return m_values.contains(key); }
    std::optional<QString> raw(const QString &key) const;
    // The value trimmed of white space; nothing when the key is missing or the value empty.
    std::optional<QString> text(const QString &key) const;
    // The whole value as a finite number in the C locale; nothing when it is missing, empty,
    // "N/A" or anything else ("12,5", "12 %").
    std::optional<double> number(const QString &key) const;
    // A decimal integer with an optional sign; nothing when it is anything else or overflows.
    std::optional<qint64> integer(const QString &key) const;

    static std::optional<double> parseNumber(QStringView text);
    static std::optional<qint64> parseInteger(QStringView text);

private:
    QHash<QString, QString> m_values;
};

} // namespace obre
