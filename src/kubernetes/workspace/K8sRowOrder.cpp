/*
 * Filters and sorts a table's rows by index, so the result is a list of row numbers and the rows
 * stay where they are. k8sOrderRows drives the work: it reads a live column's keys when the
 * snapshot does not hold them, drops the rows k8sOrderPasses rejects, sets rows with empty keys
 * aside and gives the rest to k8sSortRows. That sort packs texts into integers, reads numbers once
 * per row, and falls back on k8sOrderBefore for a mix. Ties are settled by row number on each
 * path, so the same input gives the same order.
 */
#include "kubernetes/workspace/K8sRowOrder.h"

#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <algorithm>
#include <iterator>

namespace obre {

namespace {

// Points into the variant's own storage, so no text is copied, but the variant must outlive the
// pointer. Null means the key holds another type or nothing.
const QString *textOf(const QVariant &key)
{
    return key.metaType() == QMetaType::fromType<QString>() ? static_cast<const QString *>(key.constData()) : nullptr;
}

// UTF-16 code units in code point order: the surrogates (D800–DFFF) move above the rest of
// the basic plane, which they encode code points beyond.
char16_t codePointOrder(char16_t unit)
{
    // The mapping is one to one, so equal units stay equal. U+FF5E becomes 0xF75E and the
    // surrogate 0xD83D becomes 0xF83D, which puts an emoji after U+FF5E, as its code point
    // demands.
    if (unit >= 0xD800)
        return char16_t(unit >= 0xE000 ? unit - 0x800 : unit + 0x2000);
    return unit;
}

// <0, 0 or >0 as `a` sorts before, with or after `b`.
int codePointCompare(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t *x = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < common; ++i)
        if (x[i] != y[i])
            return int(codePointOrder(x[i])) - int(codePointOrder(y[i]));
    // With a common prefix the shorter text goes first: "web" before "web-1".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A text key taken apart for sorting: eight code units from an offset on, in code point order
// and packed so that comparing the numbers compares those units (units past the end count as
// lowest), and how many units are left from the offset on, up to nine (nine: more than eight).
struct TextKey {
    quint64 high;
    quint64 low;
    int left;
    int row;
    const QString *text;
};

constexpr qsizetype packedUnits = 8;

void packText(TextKey &key, qsizetype from)
{
    const QString &text = *key.text;
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    quint64 packed[2] = {0, 0};
    const qsizetype end = std::min(text.size(), from + packedUnits);
    for (qsizetype at = from; at < end; ++at) {
        const qsizetype i = at - from;
        // The first unit takes the top 16 bits, so it weighs most in an integer comparison. "ab"
        // gives high 0x0061006200000000 and low 0.
        packed[i / 4] |= quint64(codePointOrder(units[at])) << (16 * (3 - i % 4));
    }
    key.high = packed[0];
    key.low = packed[1];
    key.left = int(std::clamp<qsizetype>(text.size() - from, 0, packedUnits + 1));
}

int compareWindows(const TextKey &a, const TextKey &b)
{
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    // Padding looks the same as a real U+0000, so the count left separates "a" from "a" followed
    // by U+0000. Two keys that both go on past the window tie at nine and need the next window.
    return a.left - b.left;
}

// Sorts by a three-way comparison of the keys, equal keys in row order either way.
template <typename Iterator, typename Compare>
void sortKeyed(Iterator begin, Iterator end, Compare compare, Qt::SortOrder order)
{
    using Key = typename std::iterator_traits<Iterator>::value_type;
    // std::sort may reorder equal elements, so the row number is compared explicitly. Descending
    // flips the key test alone; reversing an ascending result would also reverse the ties.
    if (order == Qt::AscendingOrder)
        std::sort(begin, end, [&](const Key &a, const Key &b) {
            const int c = compare(a, b);
            return c < 0 || (c == 0 && a.row < b.row);
        });
    else
        std::sort(begin, end, [&](const Key &a, const Key &b) {
            const int c = compare(a, b);
            return c > 0 || (c == 0 && a.row < b.row);
        });
}

} // namespace

int k8sCodePointCompare(const QString &a, const QString &b)
{
    return codePointCompare(a, b);
}

bool k8sSortKeyIsEmpty(const QVariant &key)
{
    const QString *text = textOf(key);
    return !key.isValid() || (text && text->isEmpty());
}

bool k8sSortKeyLess(const QVariant &left, const QVariant &right)
{
    // A missing value stands for the least of its kind (the empty text, nothing counted).
    const bool leftEmpty = k8sSortKeyIsEmpty(left);
    const bool rightEmpty = k8sSortKeyIsEmpty(right);
    // Two empty keys are equal, so neither is less. An empty key is less than any other, even a
    // negative number.
    if (leftEmpty || rightEmpty)
        return leftEmpty && !rightEmpty;
    const QString *a = textOf(left);
    const QString *b = textOf(right);
    if (a && b)
        return codePointCompare(*a, *b) < 0;
    return left.toDouble() < right.toDouble();
}

bool K8sOrderRequest::operator==(const K8sOrderRequest &other) const
{
    // The direction counts only when a column is sorted; without one the rows keep their own
    // order, and requests that differ in direction alone are equal.
    return rule == other.rule && selectedNamespace == other.selectedNamespace
        && search.text() == other.search.text() && scope == other.scope && column == other.column
        && (column < 0 || order == other.order);
}

const QVariant &K8sOrderSnapshot::key(int row, int column) const
{
    // The result is a reference, so a missing key needs an object that outlives the call. This
    // shared invalid variant counts as empty in k8sSortKeyIsEmpty.
    static const QVariant none;
    if (column == keyColumn)
        return row < keys.size() ? keys[row] : none;
    const QList<QVariant> &own = rows[row].sortKeys;
    return column >= 0 && column < own.size() ? own.at(column) : none;
}

K8sOrderRow k8sOrderRow(const K8sRow &row)
{
    return {row.uid, row.namespaceName, row.name, row.searchAlias, row.sortKeys};
}

K8sSharedColumn<K8sOrderRow> k8sOrderColumn(const QList<K8sRow> &rows)
{
    K8sSharedColumn<K8sOrderRow> column;
    for (const K8sRow &row : rows)
        column.append(k8sOrderRow(row));
    return column;
}

bool k8sOrderPasses(const K8sOrderRequest &request, const K8sOrderRow &row)
{
    // A scope that is present but empty lets no row through.
    if (request.scope && !request.scope->contains(row.uid))
        return false;
    return rowPasses(request.rule, row.namespaceName, row.name, row.searchAlias, request.selectedNamespace,
                     request.search);
}

bool k8sOrderBefore(const QVariant &ka, int a, const QVariant &kb, int b, Qt::SortOrder order)
{
    const QVariant &first = order == Qt::AscendingOrder ? ka : kb;
    const QVariant &second = order == Qt::AscendingOrder ? kb : ka;
    if (k8sSortKeyLess(first, second))
        return true;
    if (k8sSortKeyLess(second, first))
        return false;
    return a < b;
}

void k8sSortRows(std::vector<int> &rows, const std::function<const QVariant &(int)> &keyOf, Qt::SortOrder order)
{
    if (rows.size() < 2)
        return;
    // One pass over the keys picks the path: all texts, no texts, or a mix.
    bool allTexts = true;
    bool noTexts = true;
    for (const int row : rows) {
        const bool text = textOf(keyOf(row)) != nullptr;
        allTexts = allTexts && text;
        noTexts = noTexts && !text;
    }
    if (allTexts) {
        // The units every key starts with decide nothing: the packed units begin after them.
        const QString &first = *textOf(keyOf(rows.front()));
        // For "web-1" and "web-2" this ends at 4, so the first window starts at the digit. It can
        // only shrink from text to text, and it never exceeds the shortest key.
        qsizetype shared = first.size();
        for (const int row : rows) {
            const QString &text = *textOf(keyOf(row));
            qsizetype same = 0;
            const qsizetype most = std::min(shared, text.size());
            while (same < most && text.at(same) == first.at(same))
                ++same;
            shared = same;
        }
        // The entries keep pointers to the texts, so keyOf must return references that stay valid
        // until the sort is done.
        std::vector<TextKey> keyed;
        keyed.reserve(rows.size());
        for (const int row : rows)
            keyed.push_back({0, 0, 0, row, textOf(keyOf(row))});
        // Eight units at a time: the keys are sorted by their first eight, then each run that
        // agrees on them and goes on by the next eight, and so on.
        struct Run {
            std::size_t first, last;
            qsizetype from;
        };
        // Runs never overlap and each is sorted in place within its own bounds, so the order in
        // which they are taken off the stack does not matter.
        std::vector<Run> runs{{0, keyed.size(), shared}};
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            for (std::size_t i = run.first; i < run.last; ++i)
                packText(keyed[i], run.from);
            const auto begin = keyed.begin() + std::ptrdiff_t(run.first);
            const auto end = keyed.begin() + std::ptrdiff_t(run.last);
            sortKeyed(begin, end, compareWindows, order);
            for (std::size_t i = run.first; i < run.last;) {
                std::size_t next = i + 1;
                while (next < run.last && compareWindows(keyed[i], keyed[next]) == 0)
                    ++next;
                // Keys in a run agree on left, so one speaks for all. With eight or fewer left
                // they are equal to the end and already in row order. Given "deployment-a",
                // "deployment-b" and "x", the first window ties the first two on "deployme", and
                // the second settles them by "nt-a" and "nt-b".
                if (next - i > 1 && keyed[i].left > packedUnits)
                    runs.push_back({i, next, run.from + packedUnits});
                i = next;
            }
        }
        for (std::size_t i = 0; i < keyed.size(); ++i)
            rows[i] = keyed[i].row;
        return;
    }
    if (noTexts) {
        struct NumberKey {
            double value;
            int row;
        };
        // Each key is converted once here, not on every comparison.
        std::vector<NumberKey> keyed;
        keyed.reserve(rows.size());
        for (const int row : rows)
            keyed.push_back({keyOf(row).toDouble(), row});
        sortKeyed(
            keyed.begin(), keyed.end(),
            [](const NumberKey &a, const NumberKey &b) {
                return a.value < b.value ? -1 : b.value < a.value ? 1 : 0;
            },
            order);
        for (std::size_t i = 0; i < keyed.size(); ++i)
            rows[i] = keyed[i].row;
        return;
    }
    // Texts among numbers: compared as k8sSortKeyLess has them.
    std::sort(rows.begin(), rows.end(),
              [&](int a, int b) { return k8sOrderBefore(keyOf(a), a, keyOf(b), b, order); });
}

std::optional<std::vector<int>> k8sOrderRows(const K8sOrderSnapshot &taken, const K8sOrderRequest &request,
                                             const std::atomic<quint64> *latest, quint64 ticket)
{
    // Without a `latest` the work never goes stale. Relaxed loading is enough because the number
    // is only compared and no other data is read on the strength of it.
    const auto stale = [&] { return latest && latest->load(std::memory_order_relaxed) != ticket; };
    std::optional<K8sOrderSnapshot> read;
    // Needed only when the sort is by the live column and the snapshot lacks a key for each row.
    // The snapshot passed in is const, so the keys go into a copy, cleared first so that a key's
    // index equals its row.
    if (taken.readKey && taken.keyColumn == request.column && taken.keys.size() != taken.rows.size()) {
        read.emplace(taken);
        read->keys.clear();
        for (qsizetype row = 0; row < taken.rows.size(); ++row) {
            // True at rows 0, 4096, 8192 and so on, which keeps the atomic load out of most steps
            // while a stale request still ends early.
            if ((row & 4095) == 0 && stale())
                return std::nullopt;
            read->keys.append(taken.readKey(taken.rows[row]));
        }
    }
    const K8sOrderSnapshot &snapshot = read ? *read : taken;
    const int count = int(snapshot.rows.size());
    const int column = request.column;
    const bool sorted = column >= 0;
    std::vector<int> shown;
    std::vector<int> emptyKeys; // first ascending, last descending, in row order either way
    shown.reserve(count);
    for (int row = 0; row < count; ++row) {
        if ((row & 4095) == 0 && stale())
            return std::nullopt;
        if (!k8sOrderPasses(request, snapshot.rows[row]))
            continue;
        // Empty keys must stay out of k8sSortRows: an invalid key among texts would push the whole
        // column onto the slower mixed path.
        if (sorted && k8sSortKeyIsEmpty(snapshot.key(row, column)))
            emptyKeys.push_back(row);
        else
            shown.push_back(row);
    }
    if (sorted) {
        // The sort itself cannot be interrupted, so the ticket is checked just before it and again
        // after it.
        if (stale())
            return std::nullopt;
        k8sSortRows(
            shown, [&](int row) -> const QVariant & { return snapshot.key(row, column); }, request.order);
        // With keys 5, none and 2 in rows 0, 1 and 2, ascending gives 1, 2, 0 and descending gives
        // 0, 2, 1.
        shown.insert(request.order == Qt::AscendingOrder ? shown.begin() : shown.end(), emptyKeys.begin(),
                     emptyKeys.end());
    }
    if (stale())
        return std::nullopt;
    return shown;
}

} // namespace obre
