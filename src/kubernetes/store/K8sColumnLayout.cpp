/*
 * Keeps a table's column order, widths and sort, and works out how wide its flexible column is
 * drawn. Stored settings are merged over the default columns when a layout is made; afterwards
 * each change is signalled, and moves and sort changes are also saved at once. The collection at
 * the end makes one layout for each key on demand, owns it, and lists the layouts in a fixed
 * order.
 */
#include "kubernetes/store/K8sColumnLayout.h"

#include "core/Diagnostics.h"
#include "core/SidebarPerfTrace.h"
#include "kubernetes/store/K8sKindRegistry.h"
#include "kubernetes/store/K8sKinds.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>


namespace obre {

using namespace Qt::StringLiterals;

namespace {

// The three keys of one layout differ only in their middle part: "pods" is stored under
// "obre.k8s.cols.pods", "obre.k8s.sort.pods" and "obre.k8s.sortAsc.pods".
QString columnsKey(const QString &key)
{
    return QStringLiteral("obre.k8s.cols.") + key;
}
QString sortKey(const QString &key)
{
    return QStringLiteral("obre.k8s.sort.") + key;
}
QString sortAscendingKey(const QString &key)
{
    return QStringLiteral("obre.k8s.sortAsc.") + key;
}

// The first flexible column in the current order is the one that gets the computed width. The
// pointer leads into the given list and lasts only as long as that list is unchanged.
const K8sColumn *firstFlexible(const QList<K8sColumn> &columns)
{
    for (const K8sColumn &column : columns)
        if (column.isFlexible)
            return &column;
    return nullptr;
}

bool isMessage(const K8sColumn &column)
{
    return column.id == u"message";
}

// The stored id and width of each column, or nothing when one object lacks a key or holds a
// value of the wrong type: then the whole list is unreadable.
std::optional<QList<std::pair<QString, double>>> decodeStored(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<std::pair<QString, double>> stored;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        // All six keys must be there although only id and width are used. A missing key reads as
        // undefined and so fails its type test.
        if (!object.value(u"id").isString() || !object.value(u"label").isString()
            || !object.value(u"width").isDouble() || !object.value(u"minWidth").isDouble()
            || !object.value(u"isFlexible").isBool() || !object.value(u"isFixed").isBool())
            return std::nullopt;
        stored.append({object.value(u"id").toString(), object.value(u"width").toDouble()});
    }
    return stored;
}

} // namespace

K8sColumnLayout::K8sColumnLayout(QString key, QList<K8sColumn> defaults, UserDefaults &settings, QObject *parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_defaults(std::move(defaults))
    , m_columns(m_defaults)
    , m_settings(settings)
{
    // A starting width for the time before the first updateFlex, by the same rule as flexMinWidth.
    if (const K8sColumn *flexible = firstFlexible(m_defaults))
        m_resolvedFlexWidth = isMessage(*flexible) ? flexible->minWidth : 280;
    loadPersisted();
}

// Stored order wins over the default order: with defaults A, B, C and a stored list C, X, A the
// result is C, A, B. With no stored columns, or an unreadable list, the defaults stay and the
// stored sort is not read either.
void K8sColumnLayout::loadPersisted()
{
    const std::optional<QByteArray> data = m_settings.dataValue(columnsKey(m_key));
    if (!data)
        return;
    const auto stored = decodeStored(*data);
    if (!stored)
        return;
    QList<K8sColumn> merged;
    QSet<QString> seen;
    for (const auto &[id, width] : *stored) {
        const auto byId = [&](const K8sColumn &column) { return column.id == id; };
        const auto known = std::find_if(m_defaults.begin(), m_defaults.end(), byId);
        // Columns dropped since the layout was stored disappear; a repeated id counts once.
        if (known == m_defaults.end() || seen.contains(id))
            continue;
        seen.insert(id);
        // Starts from the default, so label, minimum and flags are the program's current ones and
        // only the width comes from the settings.
        K8sColumn column = *known;
        // The user's width stands, also below the minimum; one that is no width at all (zero,
        // negative, not a number) would draw a column nobody can see or grab.
        if (column.isFlexible || (std::isfinite(width) && width > 0))
            column.width = width;
        merged.append(column);
    }
    // Columns added since then appear at the end, in their default order.
    for (const K8sColumn &column : m_defaults)
        if (!seen.contains(column.id))
            merged.append(column);
    m_columns = merged;
    m_sortColumnId = m_settings.stringValue(sortKey(m_key));
    // A sort stored without a direction is ascending.
    m_sortAscending = m_settings.boolValue(sortAscendingKey(m_key)).value_or(true);
}

// Writes every key decodeStored asks for; leaving one out would make the whole list unreadable at
// the next start.
void K8sColumnLayout::save()
{
    QJsonArray array;
    for (const K8sColumn &column : m_columns)
        array.append(QJsonObject{{QStringLiteral("id"), column.id},
                                 {QStringLiteral("label"), column.label},
                                 {QStringLiteral("width"), column.width},
                                 {QStringLiteral("minWidth"), column.minWidth},
                                 {QStringLiteral("isFlexible"), column.isFlexible},
                                 {QStringLiteral("isFixed"), column.isFixed}});
    m_settings.setValue(columnsKey(m_key), QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (m_sortColumnId) {
        m_settings.setValue(sortKey(m_key), *m_sortColumnId);
        m_settings.setValue(sortAscendingKey(m_key), m_sortAscending);
    } else {
        // Both go together, so that no direction is left behind without its column.
        m_settings.remove(sortKey(m_key));
        m_settings.remove(sortAscendingKey(m_key));
    }
}

// The pointer leads into m_columns and must not be kept across a change of the columns.
const K8sColumn *K8sColumnLayout::find(const QString &id) const
{
    for (const K8sColumn &column : m_columns)
        if (column.id == id)
            return &column;
    return nullptr;
}

// An unknown id gets a width of 60, but a minimum of 0 in minWidth.
double K8sColumnLayout::width(const QString &id) const
{
    const K8sColumn *column = find(id);
    return column ? column->width : 60;
}

double K8sColumnLayout::minWidth(const QString &id) const
{
    const K8sColumn *column = find(id);
    return column ? column->minWidth : 0;
}

double K8sColumnLayout::flexMinWidth() const
{
    const K8sColumn *flexible = firstFlexible(m_columns);
    if (!flexible)
        return 100;
    return isMessage(*flexible) ? flexible->minWidth : 280;
}

// Shares out the container's width: the other columns take theirs, the flexible one gets what is
// left within its bounds, and the rest is spare. shownWidths, when given, can only raise a
// column's part of the sum, never lower it.
void K8sColumnLayout::updateFlex(double containerWidth, const std::function<double(const K8sColumn &)> &shownWidths)
{
    const SidebarPerfScope perf(&SidebarPerfTrace::Counters::columnCalc);
    const K8sColumn *flexible = firstFlexible(m_columns);
    if (!flexible)
        return;
    double fixedSum = 0;
    bool hasSpareTaker = false;
    for (const K8sColumn &column : m_columns) {
        if (column.isFlexible)
            continue;
        fixedSum += shownWidths ? std::max(column.width, shownWidths(column)) : column.width;
        hasSpareTaker = hasSpareTaker || column.takesSpare;
    }
    // The padding is taken off once for each side of the row.
    const double avail = containerWidth - fixedSum - 2 * rowPadding;
    // A "message" column takes all that is left but never less than its minimum: the table
    // scrolls sideways rather than draw it at no width.
    const double resolved = isMessage(*flexible) ? std::max(avail, flexible->minWidth) : std::clamp(avail, 280.0, 480.0);
    // With 600 available an ordinary flexible column stops at 480 and 120 is spare, if some column
    // takes it. With 200 available it is still drawn at 280, nothing is spare and the row is wider
    // than its container. A "message" column takes all there is, so it leaves no spare.
    const double spare = hasSpareTaker && !isMessage(*flexible) ? std::max(0.0, std::floor(avail - resolved)) : 0.0;
    m_lastFlex = FlexFigures{containerWidth, fixedSum, avail, resolved, spare};
    // Every pass of the chart catalog's layout is written, also the workspace's width pushed
    // into it while the catalog is not on screen.
    if (m_key == u"helmcatalog") {
        const auto whole = [](double value) { return QString::number(value, 'f', 0); };
        diagnostic(u"HELM-LAYOUT", u"updateFlex container=%1 fixedSum=%2 avail=%3 → resolvedFlex=%4"_s.arg(
                                       whole(containerWidth), whole(fixedSum), whole(avail), whole(resolved)));
    }
    // Compared before the next line overwrites the old value. The spare width is a whole number,
    // so every change of it passes the half-pixel test.
    const bool spareChanged = std::abs(spare - m_spareWidth) > 0.5;
    m_spareWidth = spare;
    // The spare width can change alone: going from 600 to 700 available leaves the column at 480
    // but raises the spare from 120 to 220, and listeners have to hear of that too. The old
    // resolved width is kept until the difference exceeds half a pixel, so small steps add up:
    // from 300.0, 300.3 is passed over and 300.6 is signalled.
    if (std::abs(resolved - m_resolvedFlexWidth) > 0.5 || spareChanged) {
        m_resolvedFlexWidth = resolved;
        emit flexWidthChanged(resolved);
    }
}

// Unlike a stored width, one set here never goes below the column's minimum: with a minimum of 60,
// asking for 20 gives 60. An unknown id changes nothing. The settings are not written here; the
// new width reaches them with the next save.
void K8sColumnLayout::resizeColumn(const QString &id, double width)
{
    for (K8sColumn &column : m_columns) {
        if (column.id != id)
            continue;
        const double clamped = std::max(column.minWidth, width);
        // Dragging on against the minimum ends here, without a signal for each step.
        if (clamped == column.width)
            return;
        column.width = clamped;
        emit columnsChanged();
        return;
    }
}

// Puts the column directly in front of the target. An unknown id, or a column dropped on itself,
// changes and saves nothing.
void K8sColumnLayout::moveColumn(const QString &from, const QString &to)
{
    if (from == to)
        return;
    const auto indexOf = [this](const QString &id) {
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            if (m_columns.at(i).id == id)
                return i;
        return qsizetype(-1);
    };
    const qsizetype f = indexOf(from);
    const qsizetype t = indexOf(to);
    if (f < 0 || t < 0)
        return;
    const K8sColumn moved = m_columns.takeAt(f);
    // Taking out a column that stood before the target moves the target one place down. In A, B,
    // C, D, moving A to C inserts at 1 and gives B, A, C, D; moving D to B also inserts at 1 and
    // gives A, D, B, C.
    m_columns.insert(f < t ? t - 1 : t, moved);
    emit columnsChanged();
    save();
}

// The sorted column flips its direction and any other one starts ascending; no call leads back to
// an unsorted table.
void K8sColumnLayout::toggleSort(const QString &id)
{
    if (m_sortColumnId == id) {
        m_sortAscending = !m_sortAscending;
    } else {
        m_sortColumnId = id;
        m_sortAscending = true;
    }
    // Listeners run before the save below, so they should read the sort from this layout and not
    // from the settings.
    emit sortChanged(m_key);
    NotificationCenter::shared().post(sortDidChangeNotification);
    save();
}

K8sColumnLayouts::K8sColumnLayouts(UserDefaults &settings)
    : m_settings(settings)
{
}

K8sColumnLayouts::~K8sColumnLayouts()
{
    // The layouts have no QObject parent, so they are deleted here and references handed out by
    // layout() end with this object.
    qDeleteAll(m_order);
}

// The defaults count only when a key is first asked for; later calls get the same layout whatever
// they pass. Each layout is allocated on its own, so the reference stays valid while others are
// added.
K8sColumnLayout &K8sColumnLayouts::layout(const QString &key, const QList<K8sColumn> &defaults)
{
    if (K8sColumnLayout *made = m_layouts.value(key))
        return *made;
    auto *made = new K8sColumnLayout(key, defaults, m_settings);
    m_layouts.insert(key, made);
    m_order.append(made);
    return *made;
}

QList<K8sColumnLayout *> K8sColumnLayouts::all() const
{
    return m_order;
}

// Makes the layouts that do not exist yet, which also loads their stored settings.
QList<K8sColumnLayout *> K8sColumnLayouts::allTables(const K8sKindRegistry &registry)
{
    QList<K8sColumnLayout *> tables;
    for (const K8sKindDescriptor *kind : registry.kinds())
        if (kind->table && !kind->table->layoutKey.isEmpty())
            tables.append(&layout(kind->table->layoutKey, kind->table->columns));
    // The tables that are no kind's page, unless a kind's table already uses their layout.
    for (const K8sColumnSet &set : {helmReleaseColumns(), helmCatalogColumns()}) {
        K8sColumnLayout *made = &layout(set.layoutKey, set.columns);
        if (!tables.contains(made))
            tables.append(made);
    }
    // One fixed order, whatever order the kinds registered in; a table not named here comes last.
    static const QStringList order{
        u"applications"_s,   u"pods"_s,           u"deployments"_s,         u"statefulsets"_s,   u"daemonsets"_s,
        u"jobs"_s,           u"cronjobs"_s,       u"replicasets"_s,         u"nodes.v3"_s,       u"namespaces.v3"_s,
        u"services.v2"_s,    u"endpoints"_s,      u"endpointslices"_s,      u"ingresses.v2"_s,   u"ingressclasses"_s,
        u"networkpolicies"_s, u"pvcs"_s,          u"pvs"_s,                 u"storageclasses"_s, u"configmaps"_s,
        u"secrets"_s,        u"events"_s,         u"helm"_s,                u"helmcatalog"_s,    u"serviceaccounts.v2"_s,
        u"roles"_s,          u"clusterroles"_s,   u"rolebindings"_s,        u"clusterrolebindings"_s,
        u"leases"_s,         u"priorityclasses"_s, u"runtimeclasses"_s,     u"mutatingwebhooks"_s,
        u"validatingwebhooks"_s, u"hpas"_s,       u"pdbs"_s,                u"resourcequotas"_s, u"limitranges"_s,
        u"replicationcontrollers"_s,
    };
    // A key not in the list ranks one past the last named one. Several such tables tie, and the
    // stable sort leaves them in the order they were gathered.
    const auto rank = [](const K8sColumnLayout *layout) {
        const qsizetype at = order.indexOf(layout->key());
        return at < 0 ? order.size() : at;
    };
    std::ranges::stable_sort(tables, {}, rank);
    return tables;
}

} // namespace obre

#include "moc_K8sColumnLayout.cpp"
