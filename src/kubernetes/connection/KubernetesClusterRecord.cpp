/*
 * Converts saved cluster records to and from JSON and defines how records and connection states
 * compare. fromJson() wraps the Qt object in a json::Document and decodes it, which leads to
 * read(); toJson() writes the same members back. Optional members that are absent keep the
 * defaults the struct gives them, while wrong values are reported through the reader. A new member
 * has to be added to read(), toJson(), jsonMemberOrder() and, if it matters for equality,
 * operator==.
 */
#include "kubernetes/connection/KubernetesClusterRecord.h"

#include "core/EnumTable.h"
#include "core/JsonDocument.h"
#include "core/JsonObjectWriter.h"
#include "model/JsonFields.h"

#include <cmath>

namespace obre {

namespace {

using CloudProvider = KubernetesClusterRecord::CloudProvider;

// One table serves both directions, so changing a string here changes what is written as well as
// what is recognised in files already saved.
constexpr EnumTable cloudProviders{std::array{
    EnumEntry{CloudProvider::eks, "eks"},
    EnumEntry{CloudProvider::gke, "gke"},
    EnumEntry{CloudProvider::aks, "aks"},
    EnumEntry{CloudProvider::openshift, "openshift"},
    EnumEntry{CloudProvider::generic, "generic"},
}};

// Gives environments the same fromRaw() member that the EnumTable objects offer, so both can be
// passed to the reader's enumeration(). The `obre::` is needed: inside the struct, the member's
// name hides the free function.
struct EnvironmentTable {
    std::optional<EnvironmentID> fromRaw(QStringView raw) const { return obre::fromRaw<EnvironmentID>(raw); }
};

// The store's date form: seconds since 1 January 2001 00:00:00 UTC.
constexpr qint64 referenceEpochMs = 978307200000;

// Nothing means either that no value was found or that it was no number; only the second is
// reported as a failure, under the member's name.
std::optional<QDateTime> readReferenceDate(json::ObjectReader &r, std::string_view key)
{
    const auto value = r.value(key);
    if (!value)
        return std::nullopt;
    const auto seconds = value->toDouble();
    if (!seconds) {
        r.fail(
            std::move(json::DecodeError::typeMismatch(QStringLiteral("Double"), *value).at(QString::fromLatin1(key))));
        return std::nullopt;
    }
    // Rounding to the nearest millisecond undoes the small errors of a decimal fraction. A stored
    // 1.5 becomes 978307201500 ms, and toJson() turns that back into 1.5.
    return QDateTime::fromMSecsSinceEpoch(referenceEpochMs + qint64(std::llround(*seconds * 1000.0)), Qt::UTC);
}

} // namespace

QString toRaw(CloudProvider provider)
{
    return cloudProviders.toRaw(provider);
}

std::optional<CloudProvider> cloudProviderFromRaw(QStringView raw)
{
    return cloudProviders.fromRaw(raw);
}

IngressExposure IngressExposure::read(json::ObjectReader &r)
{
    IngressExposure e;
    e.httpsPort = r.integer("httpsPort");
    e.httpPort = r.integer("httpPort");
    e.hostOverride = r.text("hostOverride");
    e.forceScheme = r.enumeration("forceScheme", webUISchemes);
    return e;
}

QJsonObject IngressExposure::toJson() const
{
    json::ObjectWriter w;
    w.add("httpsPort", httpsPort).add("httpPort", httpPort).add("hostOverride", hostOverride);
    // The table needs an actual scheme, so an unset one is left out before the conversion.
    if (forceScheme)
        w.add("forceScheme", webUISchemes.toRaw(*forceScheme));
    return w.take();
}

// The members are listed by hand, so a new one is ignored until it is added here. Two records that
// differ only in nickname are equal, and a caller looking for changes with == would not notice a
// rename.
bool KubernetesClusterRecord::operator==(const KubernetesClusterRecord &o) const
{
    return id == o.id && contextName == o.contextName && clusterName == o.clusterName && serverURL == o.serverURL
        && namespace_ == o.namespace_ && environmentId == o.environmentId && colorHex == o.colorHex && notes == o.notes
        && isStarred == o.isStarred && subgroup == o.subgroup && cloudProvider == o.cloudProvider
        && ingressExposure == o.ingressExposure && secretRef == o.secretRef;
}

KubernetesClusterRecord KubernetesClusterRecord::read(json::ObjectReader &r)
{
    KubernetesClusterRecord c;
    // Without an "id" the record keeps the random one it was created with, so reading the same
    // object twice gives two different ids.
    if (const auto idText = r.text("id")) {
        // The all-zero UUID is a UUID like any other; only a text that is none fails.
        const std::optional<QUuid> parsed = json::parseUuid(*idText);
        if (!parsed)
            r.fail(std::move(
                json::DecodeError::dataCorrupted(QStringLiteral("Attempted to decode UUID from invalid UUID string."))
                    .at(QStringLiteral("id"))));
        // Reading continues after the failure with the null UUID in place, so the members below
        // are still read.
        c.id = parsed.value_or(QUuid());
    }
    c.contextName = r.requiredText("contextName");
    c.clusterName = r.requiredText("clusterName");
    c.serverURL = r.requiredText("serverURL");
    c.nickname = r.text("nickname");
    // Falling back to the field's own value keeps the default in one place, the struct; a missing
    // namespace stays "default".
    c.namespace_ = r.text("namespace").value_or(c.namespace_);
    c.environmentId = r.enumeration("environmentId", EnvironmentTable{}).value_or(c.environmentId);
    c.colorHex = r.text("colorHex").value_or(c.colorHex);
    c.notes = r.text("notes").value_or(QString());
    c.isStarred = r.boolean("isStarred").value_or(false);
    c.addedAt = readReferenceDate(r, "addedAt").value_or(c.addedAt);
    c.subgroup = r.text("subgroup").value_or(QString());
    c.cloudProvider = r.enumeration("cloudProvider", cloudProviders).value_or(c.cloudProvider);
    c.ingressExposure = r.record<IngressExposure>("ingressExposure");
    c.secretRef = r.text("secretRef");
    return c;
}

std::expected<KubernetesClusterRecord, json::DecodeError> KubernetesClusterRecord::fromJson(const QJsonObject &object)
{
    const json::Document document = json::Document::fromQt(object);
    return json::decode<KubernetesClusterRecord>(document.root());
}

QJsonObject KubernetesClusterRecord::toJson() const
{
    json::ObjectWriter w;
    w.add("id", id.toString(QUuid::WithoutBraces).toUpper())
        .add("contextName", contextName)
        .add("clusterName", clusterName)
        .add("serverURL", serverURL)
        .add("nickname", nickname)
        .add("namespace", namespace_)
        .add("environmentId", obre::toRaw(environmentId))
        .add("colorHex", colorHex)
        .add("notes", notes)
        .add("isStarred", isStarred)
        .add("subgroup", subgroup)
        .add("cloudProvider", toRaw(cloudProvider))
        .add("ingressExposure", ingressExposure)
        .add("secretRef", secretRef);
    QJsonObject object = w.take();
    // The date is inserted as a plain number of seconds, the inverse of readReferenceDate(). Dates
    // before the reference come out negative.
    object.insert(QStringLiteral("addedAt"), double(addedAt.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0);
    return object;
}

// Lists the 15 members that toJson() can write. The names must match those there exactly. The list
// is built on the first call and shared afterwards.
const QStringList &KubernetesClusterRecord::jsonMemberOrder()
{
    static const QStringList order{
        QStringLiteral("id"),         QStringLiteral("contextName"),   QStringLiteral("clusterName"),
        QStringLiteral("serverURL"),  QStringLiteral("nickname"),      QStringLiteral("namespace"),
        QStringLiteral("environmentId"), QStringLiteral("colorHex"),   QStringLiteral("notes"),
        QStringLiteral("isStarred"),  QStringLiteral("addedAt"),       QStringLiteral("subgroup"),
        QStringLiteral("cloudProvider"), QStringLiteral("ingressExposure"), QStringLiteral("secretRef")};
    return order;
}

// Only two kinds show `text`: connected with "v1.30" reads "Connected · v1.30". The switch has no
// default, so compilers that check enum switches can point out a new kind not handled here.
QString ClusterConnectionStatus::displayText() const
{
    switch (kind) {
    case Kind::connected:
        return QStringLiteral("Connected · ") + text;
    case Kind::unreachable:
        return QStringLiteral("Unreachable · ") + text;
    case Kind::unknown:
        return QStringLiteral("Unknown");
    case Kind::connecting:
        return QStringLiteral("Connecting…");
    case Kind::unauthorized:
        return QStringLiteral("Unauthorized");
    case Kind::metricsUnavailable:
        return QStringLiteral("Metrics N/A");
    }
    return {};
}

// `text` counts only for the kinds that display it. Two unreachable states with different reasons
// differ, while two unknown ones are equal whatever text they carry.
bool ClusterConnectionStatus::operator==(const ClusterConnectionStatus &o) const
{
    if (kind != o.kind)
        return false;
    return (kind == Kind::connected || kind == Kind::unreachable) ? text == o.text : true;
}

} // namespace obre
