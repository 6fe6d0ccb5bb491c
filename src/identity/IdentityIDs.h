#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

namespace obre {

// One value type per kind of identity record. Any text makes an identifier; identifiers of
// different kinds never compare because they are different types.
template <class Tag>
struct TypedID {
    QString rawValue;

    TypedID() = default;
    explicit TypedID(QString text) : rawValue(std::move(text)) {}

    bool operator==(const TypedID &) const = default;

    QJsonValue toJson() const { return rawValue; }
};

template <class Tag>
size_t qHash(const TypedID<Tag> &id, size_t seed = 0) noexcept
{
    return qHash(id.rawValue, seed);
}

using UserID = TypedID<struct UserIDTag>;
using OrganizationID = TypedID<struct OrganizationIDTag>;
using MembershipID = TypedID<struct MembershipIDTag>;
using IdentityID = TypedID<struct IdentityIDTag>;
using GroupID = TypedID<struct GroupIDTag>;
using SSOConfigID = TypedID<struct SSOConfigIDTag>;
using DirectoryConfigID = TypedID<struct DirectoryConfigIDTag>;

} // namespace obre
