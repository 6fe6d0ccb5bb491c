#pragma once

#include <QByteArray>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace obre {

// Key-value settings kept in an INI file under ~/.config. The standard suite is
// "OBRE.conf"; a named suite is a file of its own. Typed getters return the stored
// value or nothing, so callers keep their own defaults.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults &standard();
    // A suite by name (its own file); the instance lives as long as the process.
    static UserDefaults &suite(const QString &name);

    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);

    bool contains(const QString &key) const;
    QVariant value(const QString &key) const;

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> intValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QByteArray> dataValue(const QString &key) const;
    std::optional<QStringList> stringListValue(const QString &key) const;

    // Convenience forms with a default, as the original's bool(forKey:) etc.
    bool boolOr(const QString &key, bool fallback) const { return boolValue(key).value_or(fallback); }
    qint64 intOr(const QString &key, qint64 fallback) const { return intValue(key).value_or(fallback); }
    double doubleOr(const QString &key, double fallback) const { return doubleValue(key).value_or(fallback); }
    QString stringOr(const QString &key, const QString &fallback) const { return stringValue(key).value_or(fallback); }

    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Every key and its value (the "dictionary representation").
    QVariantMap dictionary() const;

    QString filePath() const;
    void sync();

signals:
    void changed(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace obre
