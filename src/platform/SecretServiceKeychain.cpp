#include "Keychain.h"

// libsecret's headers use "signals" as an identifier.
#undef signals
#include <libsecret/secret.h>
#define signals Q_SIGNALS

namespace obre {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {
        "com.obre.GenericPassword",
        SECRET_SCHEMA_NONE,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SecretSchemaAttributeType(0)},
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return &s;
}

KeychainError classify(GError *error)
{
    KeychainError result = KeychainError::Failure;
    if (error && (error->domain == g_dbus_error_quark() || error->domain == g_io_error_quark()))
        result = KeychainError::Unavailable;
    else if (error && error->domain == secret_error_get_quark() && error->code == SECRET_ERROR_IS_LOCKED)
        result = KeychainError::Unavailable;
    if (error)
        g_error_free(error);
    return result;
}

std::expected<QByteArray *, KeychainError> lookupInto(QByteArray &out, const QString &service, const QString &account)
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_sync(schema(), nullptr, &error, "service", s.constData(),
                                                            "account", a.constData(), nullptr);
    if (error)
        return std::unexpected(classify(error));
    if (!value)
        return std::unexpected(KeychainError::NotFound);
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    out = QByteArray(bytes, qsizetype(length));
    secret_value_unref(value);
    return &out;
}

std::expected<void, KeychainError> store(const QString &service, const QString &account, const QByteArray &secret,
                                         const QString &name = {})
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    const QByteArray label = name.isEmpty() ? service.toUtf8() + " (" + account.toUtf8() + ")" : name.toUtf8();
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
    GError *error = nullptr;
    const gboolean ok =
        secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, nullptr,
                                          &error, "service", s.constData(), "account", a.constData(), nullptr);
    secret_value_unref(value);
    if (!ok || error)
        return std::unexpected(classify(error));
    return {};
}

} // namespace

std::expected<void, KeychainError> SecretServiceKeychain::add(const QString &service, const QString &account,
                                                              const QByteArray &secret)
{
    return addNamed(service, account, secret, {});
}

std::expected<void, KeychainError> SecretServiceKeychain::addNamed(const QString &service, const QString &account,
                                                                   const QByteArray &secret, const QString &label)
{
    QByteArray existing;
    auto found = lookupInto(existing, service, account);
    if (found)
        return std::unexpected(KeychainError::Duplicate);
    if (found.error() != KeychainError::NotFound)
        return std::unexpected(found.error());
    return store(service, account, secret, label);
}

std::expected<void, KeychainError> SecretServiceKeychain::update(const QString &service, const QString &account,
                                                                 const QByteArray &secret)
{
    QByteArray existing;
    auto found = lookupInto(existing, service, account);
    if (!found)
        return std::unexpected(found.error());
    return store(service, account, secret);
}

std::expected<QByteArray, KeychainError> SecretServiceKeychain::read(const QString &service, const QString &account)
{
    QByteArray out;
    auto found = lookupInto(out, service, account);
    if (!found)
        return std::unexpected(found.error());
    return out;
}

std::expected<void, KeychainError> SecretServiceKeychain::remove(const QString &service, const QString &account)
{
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    GError *error = nullptr;
    const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", s.constData(), "account",
                                                        a.constData(), nullptr);
    if (error)
        return std::unexpected(classify(error));
    if (!removed)
        return std::unexpected(KeychainError::NotFound);
    return {};
}

std::expected<QStringList, KeychainError> SecretServiceKeychain::accounts(const QString &service)
{
    const QByteArray s = service.toUtf8();
    GError *error = nullptr;
    GList *items =
        secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &error, "service", s.constData(), nullptr);
    if (error)
        return std::unexpected(classify(error));
    QStringList result;
    for (GList *it = items; it; it = it->next) {
        auto *retrievable = static_cast<SecretRetrievable *>(it->data);
        GHashTable *attrs = secret_retrievable_get_attributes(retrievable);
        if (const auto *account = static_cast<const char *>(g_hash_table_lookup(attrs, "account")))
            result << QString::fromUtf8(account);
        g_hash_table_unref(attrs);
    }
    g_list_free_full(items, g_object_unref);
    result.removeDuplicates();
    return result;
}

} // namespace obre
