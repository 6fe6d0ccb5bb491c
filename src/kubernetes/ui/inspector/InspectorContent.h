#pragma once

#include "kubernetes/models/KubeEvent.h"
#include "kubernetes/store/K8sRow.h"
#include "kubernetes/ui/inspector/InspectorAction.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

class QWidget;

// What an inspector shows, as data: an inspector turns its object into an `InspectorContent`
// and the kit's widgets draw it. Widget-free, so the derived values test without a window.
namespace obre {

struct InspChip {
    QString text;
    QColor color;
    // Written in its colour without the chip's plate (a pod's namespace).
    bool plain = false;
    bool operator==(const InspChip &) const = default;
};

struct InspHeader {
    QString title;
    std::optional<QString> subtitle;
    std::optional<QColor> statusDotColor;
    std::optional<QString> iconSystemName;
    QList<InspectorAction> actions;
    // A chip row under the title (namespace, health…), with the age at its right end.
    QList<InspChip> chips;
    QString age;
    // The moment `age` counts from, so that the shown age keeps counting (`K8sRow::noAge`: it
    // stays as it is).
    qint64 ageSinceMs = K8sRow::noAge;
    // The chips and the age stand in a band of their own right under the header, on the
    // panel's background over a hairline, rather than in the header's chip row.
    bool chipBand = false;
    // The strip of the network and policy inspectors: the age follows the chips, the chip row
    // always stands (its bottom inset at least), and the buttons take the plain hover highlight.
    bool compact = false;
    // The buttons take the plain hover highlight, keeping the chip row as it is.
    bool plainHover = false;
    // A bar of tile buttons under the header, and the entries of its "…" menu (none: a divider).
    QList<InspectorAction> tiles;
    QList<std::optional<InspectorAction>> menu;
};

// A figure of the band under the header ("Desired 3").
struct InspFigure {
    QString label;
    qint64 value = 0;
    QColor color;
    bool operator==(const InspFigure &) const = default;
};

struct InspSectionTitle {
    QString title;
};

struct InspRowData {
    QString label;
    QString value;
    std::optional<QColor> color;
    bool monospaced = false;
    int valueLines = 1;
    std::optional<QString> tooltip;
    // The label's colour where it is not the kit's (a link row's is dimmer than a property's).
    std::optional<QColor> labelColor;
    // A value that names another object: drawn as a link in `color`, run on a click.
    std::function<void()> onTap;
    // The value's context menu: each entry's title and what it does.
    QList<std::pair<QString, std::function<void()>>> menu;
    // A value that tells the time since this moment ("16s ago"), kept true while shown.
    qint64 relativeSinceMs = K8sRow::noAge;
    // An entry under a section (a port, a rule) rather than a property: indented, smaller.
    bool entry = false;
};

struct InspCondition {
    QString type;
    QString status;
    std::optional<QString> reason;
    std::optional<QString> message;
};

// The collapsible map sections; annotations hide the configuration kubectl keeps there.
struct InspMapSection {
    enum class Kind { labels, annotations };
    Kind kind = Kind::labels;
    kube::Labels entries;
};

struct InspConditionsSection {
    QList<InspCondition> conditions;
};

// The events about the shown object: its kind, namespace and name (or its uid). An empty
// namespace is a cluster-wide object; an empty kind takes any kind.
struct InspEventsQuery {
    QString kind;
    QString namespaceName;
    QString name;
    QString uid;
    bool showEmptyState = false;
};

class InspExpandableRow;

// What a drawn block is given: its parent, and the panel's memory of open rows, so that a
// row keyed `key` stays open across redraws of the same object.
struct InspBuild {
    QWidget *parent = nullptr;
    std::function<bool(const QString &key)> isOpen;
    std::function<void(InspExpandableRow *row, const QString &key)> remember;
    // True the first time a block keyed `key` is drawn for the shown object (loads on appear).
    std::function<bool(const QString &key)> firstShown;
    // Keeps `value` under `key` for the shown object and gives the value kept at the drawing
    // before (nothing the first time), so a figure can move from where it stood.
    std::function<std::optional<double>(const QString &key, double value)> exchange;
};

// A block an inspector draws itself (cards, tables, charts); null draws nothing.
struct InspWidgetBlock {
    std::function<QWidget *(const InspBuild &build)> make;
};

using InspBlock =
    std::variant<InspSectionTitle, InspRowData, InspMapSection, InspConditionsSection, InspEventsQuery, InspWidgetBlock>;

struct InspectorContent {
    InspHeader header;
    QList<InspFigure> figures;
    // The figures stand in a band of their own between the header and the scroll area, so
    // they stay in view while the body scrolls (the count band of the policy inspectors).
    bool figuresAboveScroll = false;
    QList<InspBlock> blocks;
    // Fixed under the scrolling blocks, past a divider (a preview); null draws nothing.
    InspWidgetBlock footer;
    // The scroll bar of the body shows while there is more to scroll to (the application
    // inspector's long tables); other inspectors scroll without one.
    bool showsScrollIndicators = false;
    // Fixed space under the last block, before the stretch (the event inspector ends with its
    // 12-point margin alone).
    int trailingSpace = 20;
};

// ---- Derived values the widgets draw ----

// A map section's title ("Labels", "Annotations") and its entries in plain key order; the
// annotations without those whose key begins with kubectl's last-applied prefix.
QString mapSectionTitle(InspMapSection::Kind kind);
QList<std::pair<QString, QString>> visibleEntries(const InspMapSection &section);

// Green for "True", red for any other status.
QColor conditionColor(const QString &status);

// The events whose involved object is the queried one, newest `lastTimestamp` first (those
// without come last, ties keep the list's order), at most `limit`.
inline constexpr int inspectorEventLimit = 15;
bool isAbout(const kube::KubeEvent &event, const InspEventsQuery &query);
void keepNewest(QList<kube::KubeEvent> &events, int limit);
template<class Events>
QList<kube::KubeEvent> inspectorEvents(const Events &events, const InspEventsQuery &query,
                                       int limit = inspectorEventLimit)
{
    QList<kube::KubeEvent> matching;
    for (const kube::KubeEvent &event : events)
        if (isAbout(event, query))
            matching.append(event);
    keepNewest(matching, limit);
    return matching;
}
bool isWarning(const kube::KubeEvent &event);
// "×4" for a count of 2 or more; `amber` from 6 up.
struct InspEventCount {
    QString text;
    bool amber = false;
};
std::optional<InspEventCount> eventCount(const kube::KubeEvent &event);
// The short age of the last (else the first) time the event was seen; "—" when unreadable.
QString eventAge(const kube::KubeEvent &event, const QDateTime &now = QDateTime::currentDateTimeUtc());
// The moment that age counts from (`K8sRow::noAge` when unreadable), for keeping it true on screen.
qint64 eventAgeSinceMs(const kube::KubeEvent &event);

} // namespace obre
