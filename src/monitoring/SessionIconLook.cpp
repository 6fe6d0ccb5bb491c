/*
 * Chooses a session's icon from its type, its fingerprint and what an inventory says of the host.
 * sessionIconLook is the entry: for SSH it asks hostPlatformBadge first, then distroIconAssetName,
 * and whatever is left gets a grey symbol. Both lookups search lower-cased inventory texts for
 * known words and stop at the first match, so the order of the tests is part of the result. They
 * accept a null inventory and keep no state besides constant tables.
 */
#include "monitoring/SessionIconLook.h"

namespace obre {

namespace {

// An absent value becomes an empty text, in which none of the words is found, so callers need no
// test of their own. The lower-casing is why every word searched for below must be written in
// lower case.
QString field(const std::optional<QString> &value)
{
    return value.value_or(QString()).toLower();
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char *w) { return text.contains(QLatin1String(w)); });
}

} // namespace

// The kernel is read as well because a distribution text can name only the base system: "Debian
// GNU/Linux 12" with kernel "6.8.12-1-pve" gets the Proxmox badge, not a Debian logo.
std::optional<HostPlatformBadge> hostPlatformBadge(const HostInventory *inventory)
{
    if (!inventory)
        return std::nullopt;
    const QString distro = inventory ? field(inventory->distro) : QString();
    const QString kernel = inventory ? field(inventory->kernel) : QString();
    // Takes the display name first, while HostPlatformBadge holds it last; a change to the
    // struct's field order must be carried into this initializer.
    const auto badge = [](const char *display, const char *asset, const char *symbol, const char *colour) {
        return HostPlatformBadge{QLatin1String(asset), QLatin1String(symbol), QLatin1String(colour),
                                 QLatin1String(display)};
    };
    // "pve" counts at the start of the text or after a blank, so the letters inside a longer word
    // do not match.
    if (containsAny(distro, {"proxmox", " pve"}) || distro.startsWith(QLatin1String("pve"))
        || kernel.contains(QLatin1String("-pve")))
        return badge("Proxmox VE", "platform_proxmox", "cube.transparent.fill", "#E57000");
    if (containsAny(distro, {"esxi", "vmware"}) || kernel.contains(QLatin1String("vmkernel")))
        return badge("VMware ESXi", "platform_vmware", "square.stack.3d.up.fill", "#607078");
    if (containsAny(distro, {"synology", "dsm"}))
        return badge("Synology DSM", "platform_synology", "externaldrive.fill", "#12B886");
    if (containsAny(distro, {"truenas", "freenas"}))
        return badge("TrueNAS", "platform_truenas", "internaldrive.fill", "#0095D5");
    if (distro.contains(QLatin1String("pfsense")))
        return badge("pfSense", "platform_pfsense", "shield.lefthalf.filled", "#E31C1D");
    if (distro.contains(QLatin1String("opnsense")))
        return badge("OPNsense", "platform_opnsense", "shield.lefthalf.filled", "#D94F00");
    if (distro.contains(QLatin1String("openwrt")))
        return badge("OpenWrt", "platform_openwrt", "wifi.router.fill", "#00B5E2");
    if (containsAny(distro, {"raspbian", "raspberry pi os"}))
        return badge("Raspberry Pi OS", "platform_raspberrypi", "cpu", "#C51A4A");
    if (containsAny(distro, {"cisco", "ios-xe", "nx-os"}) || kernel.contains(QLatin1String("cisco")))
        return badge("Cisco", "platform_cisco", "network", "#1BA0D7");
    // "eos" alone also sits inside longer words, such as "videos", so it counts only together with
    // "network".
    if (distro.contains(QLatin1String("arista"))
        || (distro.contains(QLatin1String("eos")) && distro.contains(QLatin1String("network")))
        || kernel.contains(QLatin1String("arista")))
        return badge("Arista EOS", "platform_arista", "network", "#F58220");
    if (containsAny(distro, {"junos", "juniper"}) || kernel.contains(QLatin1String("junos")))
        return badge("Juniper Junos", "platform_juniper", "network", "#84B135");
    if (containsAny(distro, {"pan-os", "palo alto", "paloalto"}))
        return badge("Palo Alto Networks", "platform_paloalto", "shield.lefthalf.filled", "#F04E23");
    if (distro.contains(QLatin1String("aruba")))
        return badge("Aruba", "platform_aruba", "wifi.router.fill", "#F7A70A");
    if (containsAny(distro, {"hpe", "procurve", "hp comware", "comware"}))
        return badge("HPE", "platform_hpe", "network", "#00B388");
    return std::nullopt;
}

std::optional<QString> distroIconAssetName(const HostInventory *inventory)
{
    const QString distro = inventory ? field(inventory->distro) : QString();
    if (distro.isEmpty())
        return std::nullopt;
    struct Row {
        const char *first;
        const char *second; // nullptr: one word only
        const char *asset;
    };
    // The first matching row wins, whatever follows it. "SUSE Linux Enterprise" fails on
    // "opensuse" but matches that row's second word and gets distro_opensuse.
    static constexpr Row rows[] = {
        {"ubuntu", nullptr, "distro_ubuntu"},  {"red hat", "rhel", "distro_redhat"},
        {"debian", nullptr, "distro_debian"},  {"fedora", nullptr, "distro_fedora"},
        {"centos", nullptr, "distro_centos"},  {"rocky", nullptr, "distro_rockylinux"},
        {"alma", nullptr, "distro_almalinux"}, {"alpine", nullptr, "distro_alpinelinux"},
        {"arch", nullptr, "distro_archlinux"}, {"opensuse", "suse", "distro_opensuse"},
    };
    // The null test must come first: a null word is an empty one, which every text contains, so
    // the ubuntu row would claim every distribution.
    for (const Row &row : rows)
        if (distro.contains(QLatin1String(row.first)) || (row.second && distro.contains(QLatin1String(row.second))))
            return QLatin1String(row.asset);
    return std::nullopt;
}

QString distroIconTint(const QString &assetName)
{
    // Keys must equal the asset names in distroIconAssetName; a row added there without a colour
    // here is drawn in the default grey.
    static const QHash<QString, QString> tints = {
        {QStringLiteral("distro_ubuntu"), QStringLiteral("#E95420")},
        {QStringLiteral("distro_redhat"), QStringLiteral("#EE0000")},
        {QStringLiteral("distro_debian"), QStringLiteral("#A81D33")},
        {QStringLiteral("distro_fedora"), QStringLiteral("#294172")},
        {QStringLiteral("distro_centos"), QStringLiteral("#932279")},
        {QStringLiteral("distro_rockylinux"), QStringLiteral("#10B981")},
        {QStringLiteral("distro_almalinux"), QStringLiteral("#0E7CFF")},
        {QStringLiteral("distro_alpinelinux"), QStringLiteral("#0D597F")},
        {QStringLiteral("distro_archlinux"), QStringLiteral("#1793D1")},
        {QStringLiteral("distro_opensuse"), QStringLiteral("#73BA25")},
    };
    return tints.value(assetName, QStringLiteral("#A0A0A0"));
}

SessionIconLook sessionIconLook(const Session &session, const SessionFingerprint *fingerprint,
                                const HostInventory *inventory)
{
    using K = SessionIconLook::Kind;
    // Decided by type alone: an inventory or a fingerprint has no influence on a remote desktop's
    // icon.
    if (session.type == SessionType::rdp)
        return {K::windowsLogo, QStringLiteral("windowslogo"), QStringLiteral("#2A8CE0"), {}};
    if (session.type == SessionType::ssh) {
        // The platform goes before the distribution, since a host can match both; swapped, a
        // Proxmox host that reports Debian would lose its badge.
        if (const std::optional<HostPlatformBadge> badge = hostPlatformBadge(inventory)) {
            if (!badge->assetName.isEmpty())
                return {K::platformAsset, badge->assetName, badge->colourHex, badge->displayName};
            return {K::platformSymbol, badge->symbolName, badge->colourHex, badge->displayName};
        }
        if (const std::optional<QString> distro = distroIconAssetName(inventory))
            return {K::distroAsset, *distro, distroIconTint(*distro), {}};
    }
    // Reached by the other session types and by SSH hosts that matched neither lookup. Only here
    // does the fingerprint play a part.
    return {K::symbol, sessionSymbolName(session, fingerprint, inventory), QStringLiteral("#A0A0A0"), {}};
}

} // namespace obre
