/*
 * Builds table rows cell by cell, and supplies the columns, sort values and age texts that go with
 * them. A row starts in baseRow(), then each add function appends one text and one sort key, so a
 * position in either list is the column's index. The style, run and tooltip functions act on the
 * cell added last and therefore have to follow its add call. Equal texts and style lists are
 * shared through caches that each thread keeps for itself, without locks. Ages are stored as a
 * moment besides their text, so the functions at the end can renew the text and tell when it next
 * changes.
 */
#include "kubernetes/store/K8sKindTable.h"

#include "kubernetes/store/K8sQuotaFigure.h"

#include "core/OBRETime.h"
#include "kubernetes/models/Quantity.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

namespace obre {

namespace kinds {

K8sRow baseRow(const QString &uid, const std::optional<QString> &name, const std::optional<QString> &namespaceName)
{
    K8sRow row;
    row.uid = uid;
    row.name = name.value_or(QString());
    // Only a missing namespace becomes "default"; one that is present but empty stays empty, and
    // styleLink() shows it as a dash.
    row.namespaceName = namespaceName.value_or(QStringLiteral("default"));
    return row;
}

void add(K8sRow &row, const QString &text, const QVariant &key)
{
    row.texts.append(text);
    // Texts compare by code point; composed once here so that equivalent spellings sort alike,
    // a text given as the key as well as the shown one.
    if (!key.isValid())
        row.sortKeys.append(QVariant(text.normalized(QString::NormalizationForm_C)));
    else if (key.metaType() == QMetaType::fromType<QString>())
        row.sortKeys.append(QVariant(key.toString().normalized(QString::NormalizationForm_C)));
    else
        row.sortKeys.append(key);
}

void addCount(K8sRow &row, qint64 count)
{
    // The number itself is the key: as text, "10" would sort before "9".
    add(row, repeated(QString::number(count)), count);
}

void addFlag(K8sRow &row, bool flag)
{
    add(row, flag ? QStringLiteral("Yes") : QStringLiteral("No"), flag ? 1 : 0);
}

void addDot(K8sRow &row)
{
    // Not add() with an empty text, which would store an empty string as the key; here the key
    // stays an invalid variant.
    row.texts.append(QString());
    row.sortKeys.append(QVariant());
}

void addAgeSince(K8sRow &row, const std::optional<QDateTime> &since, const std::optional<QString> &sortTimestamp,
                 const QDateTime &now)
{
    row.texts.append(repeated(OBRETime::format(since, OBRETime::Style::relativeShort, now)));
    // The timestamp as the server wrote it, compared as text: its one RFC 3339 form in UTC puts
    // the oldest first. One that does not parse still sorts by its text.
    row.sortKeys.append(sortTimestamp ? QVariant(sortTimestamp->normalized(QString::NormalizationForm_C)) : QVariant());
    // Tells k8sCellText() which cell to work out anew from ageSinceMs. A row has room for one such
    // column, so a second call would take the first one's place.
    row.ageColumn = int(row.texts.size()) - 1;
    row.ageSinceMs = k8sAgeSinceMs(since);
}

void addAge(K8sRow &row, const std::optional<QString> &creationTimestamp, const QDateTime &now)
{
    // A missing timestamp and one that does not parse both give no moment, but the second still
    // passes its text on as the sort key.
    addAgeSince(row, creationTimestamp ? OBRETime::parseISO(*creationTimestamp) : std::nullopt, creationTimestamp,
                now);
}

QString ready(qint64 ready, qint64 total)
{
    return repeated(QStringLiteral("%1/%2").arg(ready).arg(total));
}

void shareStyles(K8sRow &row)
{
    constexpr qsizetype mostKept = 1024;
    thread_local QHash<size_t, QList<K8sCellStyle>> kept;
    // The hash runs over the styles in order, so the same styles in other columns give another
    // value.
    size_t seed = 0;
    for (const K8sCellStyle &style : row.styles)
        seed = qHashMulti(seed, style.color, style.opacity, style.size, int(style.weight), style.isLink,
                          style.elideMiddle, style.wraps);
    if (const auto it = kept.constFind(seed); it != kept.cend()) {
        // Different lists can share a hash, so they are compared in full; on a mismatch the row
        // keeps its own list and the cached one stays.
        if (*it == row.styles)
            row.styles = *it;
        return;
    }
    // Emptying the whole cache bounds its memory. Rows built earlier keep their lists, since a
    // QList's data lives as long as anyone shares it.
    if (kept.size() >= mostKept)
        kept.clear();
    kept.insert(seed, row.styles);
}

void fitLists(K8sRow &row)
{
    if (row.texts.capacity() > row.texts.size())
        row.texts.squeeze();
    if (row.sortKeys.capacity() > row.sortKeys.size())
        row.sortKeys.squeeze();
}

QString repeated(const QString &text)
{
    // Rows of a large list are built on the pool's threads; each keeps texts of its own, so
    // none waits for another. Long texts are mostly one row's own.
    constexpr qsizetype longest = 64;
    constexpr qsizetype mostKept = 4096;
    thread_local QSet<QString> texts;
    if (text.size() > longest)
        return text;
    // The copy returned shares its characters with the cached string, and the caller's own can
    // then be freed.
    if (const auto it = texts.constFind(text); it != texts.cend())
        return *it;
    if (texts.size() >= mostKept)
        texts.clear();
    texts.insert(text);
    return text;
}

void style(K8sRow &row, QRgb color, int sizeTenths, K8sCellStyle::Weight weight, int opacity)
{
    const qsizetype column = row.texts.size() - 1;
    if (column < 0)
        return;
    // Styles grow only as far as the last styled column, so the list may be shorter than the
    // texts; columns skipped on the way get default styles.
    if (row.styles.size() <= column)
        row.styles.resize(column + 1);
    // Replaces the cell's whole style, link flag included, so flags have to be set after this
    // call. Opacity and size are stored in eight bits and must not exceed 255.
    row.styles[column] = {color, quint8(opacity), quint8(sizeTenths), weight, false};
}

void styleName(K8sRow &row, K8sCellStyle::Weight weight)
{
    style(row, cell::name, 110, weight);
}

void styleLink(K8sRow &row)
{
    // An object that names the empty namespace has nothing to open: a muted dash.
    if (row.namespaceName.isEmpty()) {
        // Only the shown text changes; the sort key stored with the cell stays as it was.
        if (!row.texts.isEmpty())
            row.texts.last() = QStringLiteral("\u2014");
        style(row, cell::muted, 105, K8sCellStyle::medium, 55);
        return;
    }
    // Needs a cell to have been added: style() then makes this cell's entry the last one, which
    // the flags below are set on.
    style(row, cell::link, 105, K8sCellStyle::medium);
    row.styles.last().isLink = true;
    // Namespaces of one cluster often share a long prefix: their ends tell them apart.
    row.styles.last().elideMiddle = true;
}

void styleAge(K8sRow &row)
{
    style(row, cell::secondary, 100, K8sCellStyle::regular);
}

void addDash(K8sRow &row, const QVariant &key)
{
    // Without a key of its own the dash sorts as an empty string; an invalid key would make add()
    // sort it by the dash character.
    add(row, QStringLiteral("\u2014"), key.isValid() ? key : QVariant(QString()));
    style(row, cell::muted, 100, K8sCellStyle::regular, 50);
}

void addMutedCount(K8sRow &row, qint64 count, int sizeTenths, K8sCellStyle::Weight weight, QRgb color)
{
    addCount(row, count);
    if (count > 0)
        style(row, color, sizeTenths, weight);
    else
        style(row, cell::muted, sizeTenths, weight, 50);
}

void setRuns(K8sRow &row, QList<K8sCellRun> runs, const QString &tooltip)
{
    // Adds an entry beside the cell and leaves its text and sort key alone. A second call for the
    // same cell adds another entry instead of replacing the first.
    row.extras.append({int(row.texts.size()) - 1, std::move(runs), tooltip, {}});
}

K8sCellRun chip(const QString &label, QRgb tint)
{
    return {label, tint, 100, K8sCellRun::chip};
}

void setTooltip(K8sRow &row, const QString &tooltip)
{
    if (!tooltip.isEmpty())
        setRuns(row, {}, tooltip);
}

void addNameWithChip(K8sRow &row, bool withChip, const QString &label, QRgb tint, const QString &tooltip)
{
    // The text and sort key are the bare name, so a chip never affects the order. The runs repeat
    // the name because they draw the whole cell.
    add(row, row.name);
    styleName(row);
    if (withChip)
        setRuns(row, {{row.name, cell::name}, chip(label, tint)}, tooltip);
}

void addNameWithHints(K8sRow &row, const QList<Hint> &hints)
{
    add(row, row.name);
    styleName(row);
    if (hints.isEmpty())
        return;
    QList<K8sCellRun> runs{{row.name, cell::name}};
    // Runs parallel to the list of runs, with an empty tooltip for the name: two hints give three
    // runs and three tooltips.
    QStringList tooltips{QString()};
    for (const Hint &hint : hints) {
        runs.append(chip(hint.label, hint.tint));
        tooltips.append(hint.tooltip);
    }
    row.extras.append({int(row.texts.size()) - 1, std::move(runs), QString(), std::move(tooltips)});
}

void addQuota(K8sRow &row, const kube::QuotaUsage &usage)
{
    if (!usage.isPresent) {
        addDash(row);
        return;
    }
    const QString figure = usage.used + u'/' + usage.hard;
    const QString percent = QStringLiteral("%1%").arg(quotaFigure::percent(usage.percent));
    // The text holds both parts, such as "2/4" and the percentage after a blank, while the runs
    // keep them apart so that each has its own colour.
    add(row, figure + u' ' + percent);
    style(row, cell::secondary, 100, K8sCellStyle::regular);
    setRuns(row,
            {{figure, cell::secondary, 100, K8sCellRun::plain, 100, K8sCellStyle::regular},
             {percent, quotaFigure::color(usage.percent), 100, K8sCellRun::plain, 90, K8sCellStyle::semibold}},
            QStringLiteral("used ") + usage.used + QStringLiteral(" of hard ") + usage.hard);
}

void addCheck(K8sRow &row, bool on, const QString &tooltip)
{
    if (!on) {
        // The key 0 puts unchecked rows on the same numeric scale as the 1 of checked ones.
        addDash(row, 0);
        return;
    }
    add(row, QStringLiteral("\u2714"), 1);
    style(row, cell::active, 100, K8sCellStyle::semibold);
    setRuns(row,
            {{QStringLiteral("checkmark.circle.fill"), cell::active, 100, K8sCellRun::symbol, 100,
              K8sCellStyle::semibold}},
            tooltip);
}

namespace {

// A whole text read as a floating-point number, a point for the decimals whatever the locale:
// a sign, digits with an optional fraction and an optional exponent, nothing around them.
std::optional<double> plainNumber(QStringView text)
{
    static const QRegularExpression number(
        QStringLiteral("\\A[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?\\z"));
    if (!number.match(text.toString()).hasMatch())
        return std::nullopt;
    // A text that matches can still fail here: "1e999" is too large for a double.
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

double quantitySortValue(const std::optional<QString> &text)
{
    if (!text)
        return 0;
    struct Suffix {
        QStringView suffix;
        double multiplier;
    };
    // Tried in this order; matching is exact and case-sensitive.
    static constexpr Suffix quantitySuffixMultipliers[] = {
        {u"Ki", 1024.0},
        {u"Mi", 1024.0 * 1024},
        {u"Gi", 1024.0 * 1024 * 1024},
        {u"Ti", 1024.0 * 1024 * 1024 * 1024},
        {u"Pi", 1024.0 * 1024 * 1024 * 1024 * 1024},
        {u"K", 1e3},
        {u"M", 1e6},
        {u"G", 1e9},
        {u"T", 1e12},
        {u"P", 1e15},
        {u"m", 0.001},
    };
    const QStringView whole(*text);
    // "512Mi" gives 512 * 1048576 = 536870912 and "250m" gives 0.25. When what precedes the suffix
    // is no plain number, the search goes on and the text may still be read further down.
    for (const Suffix &row : quantitySuffixMultipliers)
        if (whole.endsWith(row.suffix))
            if (const auto number = plainNumber(whole.chopped(row.suffix.size())))
                return *number * row.multiplier;
    if (const auto number = plainNumber(whole))
        return *number;
    // The other suffixes Kubernetes writes ("100k", "2E", "1Ei", "500n"); blanks around the
    // text still make it no quantity.
    if (whole.isEmpty() || whole.front().isSpace() || whole.back().isSpace())
        return 0;
    return kube::parseQuotaQuantity(*text).value_or(0);
}

K8sColumn column(const char *id, const char *label, double width, double minWidth)
{
    K8sColumn column;
    column.id = QString::fromLatin1(id);
    column.label = QString::fromLatin1(label);
    column.width = width;
    column.minWidth = minWidth;
    return column;
}

K8sColumn unsortable(const char *id, const char *label, double width, double minWidth)
{
    K8sColumn made = column(id, label, width, minWidth);
    made.sortable = false;
    return made;
}

K8sColumn flexName()
{
    // Width 0 because a flexible column takes what the others leave; the minimum of 100 still
    // holds.
    K8sColumn name = column("name", "NAME", 0, 100);
    name.isFlexible = true;
    return name;
}

K8sColumn namespaceColumn()
{
    return column("namespace", "NAMESPACE", 110, 60);
}

K8sColumn ageColumn()
{
    return column("age", "AGE", 60, 40);
}

K8sColumn statusDot(double width)
{
    // The minimum equals the width, as a fixed column cannot be resized.
    K8sColumn dot = column("status", "", width, width);
    dot.isFixed = true;
    dot.sortable = false;
    return dot;
}

} // namespace kinds

qint64 k8sAgeChangesInMs(const K8sRow &row, const QDateTime &now)
{
    return k8sAgeChangesInMs(row.ageSinceMs, now);
}

qint64 k8sAgeChangesInMs(qint64 sinceMs, const QDateTime &now)
{
    // -1 means that no change is to be waited for, here because there is no moment to count from.
    if (sinceMs == K8sRow::noAge)
        return -1;
    const qint64 elapsed = now.toMSecsSinceEpoch() - sinceMs;
    // A moment in the future, as when clocks differ, is measured by its distance too.
    const qint64 distance = elapsed < 0 ? -elapsed : elapsed;
    constexpr qint64 second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;
    if (distance > 365 * day)
        return -1;
    // The count of the text's unit, cut towards zero, steps at each whole unit.
    const qint64 unit = distance < minute ? second : distance < hour ? minute : distance < day ? hour : day;
    // With 90500 ms elapsed the unit is a minute, and 60000 - 30500 = 29500 ms remain until two
    // minutes are full. With 90500 ms still to go, the count drops just after the full minute is
    // passed: 30500 + 1 ms. The result is at least 1, so a timer set from it never fires at once.
    return elapsed >= 0 ? unit - distance % unit : distance % unit + 1;
}

QString k8sCellText(const K8sRow &row, int column, const QDateTime &now)
{
    // Every other cell, and an age without a moment, keeps the text it was built with; a column
    // out of range gives an empty text.
    if (column != row.ageColumn || row.ageSinceMs == K8sRow::noAge)
        return row.texts.value(column);
    return k8sAgeText(row.ageSinceMs, now);
}

QString k8sAgeText(qint64 sinceMs, const QDateTime &now)
{
    if (sinceMs == K8sRow::noAge)
        return OBRETime::missing;
    return OBRETime::relativeText(QDateTime::fromMSecsSinceEpoch(sinceMs, QTimeZone::utc()), true, now);
}

qint64 k8sAgeSinceMs(const std::optional<QDateTime> &since)
{
    // An invalid date counts as missing, so the functions above need to test for noAge alone.
    return since && since->isValid() ? since->toMSecsSinceEpoch() : K8sRow::noAge;
}

qint64 k8sAgeSinceMs(const std::optional<QString> &timestamp)
{
    return k8sAgeSinceMs(timestamp ? OBRETime::parseISO(*timestamp) : std::nullopt);
}

} // namespace obre
