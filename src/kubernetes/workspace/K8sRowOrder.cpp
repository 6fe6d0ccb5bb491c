#include "kubernetes/workspace/K8sRowOrder.h"

#include "kubernetes/workspace/K8sResourceTableModel.h"

#include <algorithm>

namespace obre {

bool K8sOrderRequest::operator==(const K8sOrderRequest &other) const
{
    return rule == other.rule && selectedNamespace == other.selectedNamespace
        && search.text() == other.search.text() && scope == other.scope && column == other.column
        && (column < 0 || order == other.order);
}

bool k8sOrderPasses(const K8sOrderRequest &request, const K8sOrderRow &row)
{
    if (request.scope && !request.scope->contains(row.uid))
        return false;
    return rowPasses(request.rule, row.namespaceName, row.name, row.searchAlias, request.selectedNamespace,
                     request.search);
}

bool k8sOrderBefore(const QVariant &ka, int a, const QVariant &kb, int b, Qt::SortOrder order)
{
    const bool aEmpty = k8sSortKeyIsEmpty(ka);
    const bool bEmpty = k8sSortKeyIsEmpty(kb);
    if (aEmpty != bEmpty)
        return bEmpty;
    if (!aEmpty) {
        const QVariant &first = order == Qt::AscendingOrder ? ka : kb;
        const QVariant &second = order == Qt::AscendingOrder ? kb : ka;
        if (k8sSortKeyLess(first, second))
            return true;
        if (k8sSortKeyLess(second, first))
            return false;
    }
    return a < b;
}

std::optional<std::vector<int>> k8sOrderRows(const K8sOrderSnapshot &snapshot, const K8sOrderRequest &request,
                                             const std::atomic<quint64> *latest, quint64 ticket)
{
    const auto stale = [&] { return latest && latest->load(std::memory_order_relaxed) != ticket; };
    const int count = int(snapshot.rows.size());
    const bool sorted = request.column >= 0 && request.column == snapshot.keyColumn
                     && snapshot.keys.size() == snapshot.rows.size();
    std::vector<int> shown;
    std::vector<int> emptyKeys; // last in either direction, in row order
    shown.reserve(count);
    for (int row = 0; row < count; ++row) {
        if ((row & 4095) == 0 && stale())
            return std::nullopt;
        if (!k8sOrderPasses(request, snapshot.rows[row]))
            continue;
        if (sorted && k8sSortKeyIsEmpty(snapshot.keys[row]))
            emptyKeys.push_back(row);
        else
            shown.push_back(row);
    }
    if (sorted) {
        if (stale())
            return std::nullopt;
        const std::vector<QVariant> &keys = snapshot.keys;
        std::sort(shown.begin(), shown.end(), [&](int a, int b) {
            return k8sOrderBefore(keys[a], a, keys[b], b, request.order);
        });
        shown.insert(shown.end(), emptyKeys.begin(), emptyKeys.end());
    }
    if (stale())
        return std::nullopt;
    return shown;
}

} // namespace obre
