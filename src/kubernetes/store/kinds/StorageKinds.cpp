/*
 * Describes the persistent volume, claim and storage class kinds, each with a table built from
 * pairs of a column and the function that fills its cell. Keeping the two side by side holds
 * headings and cells in step, so a column is added or moved as one entry. The cell functions
 * capture nothing and work from the row, the object and the time they are given. Volumes and
 * claims share the phase helpers and differ in the colour of a phase other than Bound: a warning
 * for volumes, an error for claims.
 */
#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/store/K8sKinds.h"
#include "kubernetes/store/K8sNetworkCells.h"

namespace obre {

// The storage kinds.

namespace {

// Green when bound ("Bound" exactly), else the kind's colour for every other phase.
template<class Status>
QRgb boundColor(const std::optional<Status> &status, QRgb unbound)
{
    // Status and phase may each be absent, so both are tested before the phase is read. A volume
    // that is "Available" and one with no status at all both end in the unbound colour.
    return status && status->phase && *status->phase == u"Bound" ? kinds::cell::healthy : unbound;
}

// The phase in the dot's colour; "Unknown" without one, which still sorts as the empty text.
template<class Status>
void addPhase(K8sRow &row, const std::optional<Status> &status, QRgb unbound)
{
    const QString phase = status ? kinds::text(status->phase) : QString();
    kinds::add(row, phase.isEmpty() ? QStringLiteral("Unknown") : phase, phase);
    // The dot columns use the same boundColor test, so the dot and the word agree as long as a
    // kind passes the same unbound colour to both.
    kinds::style(row, boundColor(status, unbound), 100, K8sCellStyle::medium);
}

} // namespace

// Volumes belong to no namespace, which is why api ends in false and the filter only searches. The
// empty first value of api is the core group.
K8sKindDescriptor pvsKind()
{
    return describeKind<kube::PersistentVolume>(
        {.resource = K8sResource::pvs,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("persistentvolumes"), false},
         .logName = QStringLiteral("pvs"),
         .tier = K8sRefreshTier::core,
         .editsInYaml = true,
         .table = K8sKindTable::cells<kube::PersistentVolume>(
             QStringLiteral("pvs"), QStringLiteral("No PersistentVolumes found"), K8sFilterRule::searchOnly,
             {
              {kinds::statusDot(),
               +[](K8sRow &row, const kube::PersistentVolume &volume, const QDateTime &) {
                   // The colour goes onto the row first, because addDot is given nothing but the
                   // row. QColor::name() writes "#rrggbb", so any alpha is dropped here.
                   row.statusColor = QColor::fromRgba(boundColor(volume.status, kinds::cell::warning)).name().toUpper();
                   kinds::addDot(row);
               }},
              kinds::nameCell<kube::PersistentVolume>(),
              {kinds::column("capacity", "CAPACITY", 80, 55),
               +[](K8sRow &row, const kube::PersistentVolume &volume, const QDateTime &) {
                   // Without a spec this is an empty optional. The conditional makes a temporary,
                   // which the const reference keeps alive to the end of the function.
                   const auto &capacity = volume.spec ? volume.spec->capacity : std::nullopt;
                   // Asking contains first keeps a missing "storage" entry as nullopt; value()
                   // alone would return a default-made string that looks like a real entry.
                   const std::optional<QString> storage =
                       capacity && capacity->contains(QStringLiteral("storage"))
                       ? std::optional<QString>(capacity->value(QStringLiteral("storage")))
                       : std::nullopt;
                   // Text and sort value are separate, since text order would put "10Gi" before
                   // "9Gi".
                   kinds::add(row, kinds::text(storage), kinds::quantitySortValue(storage));
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
               }},
              {kinds::column("phase", "STATUS", 80, 60),
               +[](K8sRow &row, const kube::PersistentVolume &volume, const QDateTime &) {
                   addPhase(row, volume.status, kinds::cell::warning);
               }},
              {kinds::column("storageClass", "STORAGE CLASS", 120, 80),
               +[](K8sRow &row, const kube::PersistentVolume &volume, const QDateTime &) {
                   // A volume without a spec still gets a cell, with empty text, so that the cells
                   // after it stay under their own columns.
                   kinds::add(row, volume.spec ? kinds::text(volume.spec->storageClassName) : QString());
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              kinds::ageCell<kube::PersistentVolume>()})});
}

// Claims live in a namespace, so api leaves out the final false, the table has a namespace column
// and the filter takes a namespace as well as a search.
K8sKindDescriptor pvcsKind()
{
    return describeKind<kube::PersistentVolumeClaim>(
        {.resource = K8sResource::pvcs,
         .api = {{}, QStringLiteral("v1"), QStringLiteral("persistentvolumeclaims")},
         .logName = QStringLiteral("pvcs"),
         .tier = K8sRefreshTier::further,
         .editsInYaml = true,
         .table = K8sKindTable::cells<kube::PersistentVolumeClaim>(
             QStringLiteral("pvcs"), QStringLiteral("No PVCs found"), K8sFilterRule::namespaceAndSearch,
             {
              {kinds::statusDot(),
               +[](K8sRow &row, const kube::PersistentVolumeClaim &claim, const QDateTime &) {
                   // "Pending" and "Lost" both come out in the error colour, as would a claim
                   // without a status.
                   row.statusColor = QColor::fromRgba(boundColor(claim.status, kinds::cell::error)).name().toUpper();
                   kinds::addDot(row);
               }},
              kinds::nameCell<kube::PersistentVolumeClaim>(),
              kinds::namespaceCell<kube::PersistentVolumeClaim>(),
              {kinds::column("phase", "STATUS", 80, 60),
               +[](K8sRow &row, const kube::PersistentVolumeClaim &claim, const QDateTime &) {
                   addPhase(row, claim.status, kinds::cell::error);
               }},
              {kinds::column("capacity", "CAPACITY", 80, 55),
               +[](K8sRow &row, const kube::PersistentVolumeClaim &claim, const QDateTime &) {
                   // A claim's capacity is read from its status, which holds what was really
                   // provided, and not from the request in its spec. A claim that is not bound yet
                   // may therefore have none.
                   const auto &capacity = claim.status ? claim.status->capacity : std::nullopt;
                   const std::optional<QString> storage =
                       capacity && capacity->contains(QStringLiteral("storage"))
                       ? std::optional<QString>(capacity->value(QStringLiteral("storage")))
                       : std::nullopt;
                   kinds::add(row, kinds::text(storage), kinds::quantitySortValue(storage));
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
               }},
              kinds::ageCell<kube::PersistentVolumeClaim>()})});
}

// Storage classes are cluster-scoped, so they are filtered by search alone. The default class is
// marked twice, by a chip beside its name and by a column that can be sorted.
K8sKindDescriptor storageClassesKind()
{
    return describeKind<kube::StorageClass>(
        {.resource = K8sResource::storageClasses,
         .api = {QStringLiteral("storage.k8s.io"), QStringLiteral("v1"), QStringLiteral("storageclasses"), false},
         .logName = QStringLiteral("storageClasses"),
         .tier = K8sRefreshTier::further,
         .table = K8sKindTable::cells<kube::StorageClass>(
             QStringLiteral("storageclasses"), QStringLiteral("No StorageClasses found"), K8sFilterRule::searchOnly,
             {
              {kinds::flexName(),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   // The chip alone explains itself under the pointer, not the name beside it.
                   QList<kinds::Hint> chip;
                   // For any other class the list stays empty and the name stands alone.
                   if (storageClass.isDefault())
                       chip.append({QStringLiteral("default"), kinds::cell::orange,
                                    QStringLiteral("Default StorageClass for PVCs without an explicit storageClassName")});
                   kinds::addNameWithHints(row, chip);
               }},
              {kinds::column("provisioner", "PROVISIONER", 220, 100),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   kinds::add(row, kinds::text(storageClass.provisioner));
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::regular);
                   // A long provisioner name loses its middle, so both its start and its end stay
                   // readable.
                   kinds::elideMiddle(row);
               }},
              {kinds::column("reclaim", "RECLAIM", 80, 60),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   // Delete is the API's own default for a missing policy, so the cell shows what
                   // will apply instead of a gap.
                   const QString reclaim = storageClass.reclaimPolicy.value_or(QStringLiteral("Delete"));
                   kinds::add(row, reclaim);
                   // Retain stands out because the volumes then remain after their claims are
                   // deleted, until someone clears them by hand.
                   kinds::style(row, reclaim == u"Retain" ? kinds::cell::warning : kinds::cell::secondary, 105,
                                K8sCellStyle::medium);
               }},
              {kinds::column("binding", "BINDING", 110, 70),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   // Immediate is likewise the API's default when no mode is given.
                   kinds::add(row, storageClass.volumeBindingMode.value_or(QStringLiteral("Immediate")));
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              {kinds::column("expansion", "EXPANSION", 78, 60),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   const bool expands = storageClass.allowVolumeExpansion.value_or(false);
                   // A missing flag counts as "no". The sort values 1 and 0 group the classes, and
                   // the cell has to be added before setRuns can give it its chip.
                   kinds::add(row, expands ? QStringLiteral("yes") : QStringLiteral("no"), expands ? 1 : 0);
                   kinds::setRuns(row, {kinds::chip(expands ? QStringLiteral("yes") : QStringLiteral("no"),
                                                    expands ? kinds::cell::active : kinds::cell::secondary)});
               }},
              {kinds::column("default", "DEFAULT", 64, 50),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   // The dash goes with 0 and the check mark below with 1, so sorting brings the
                   // default class to one end. Returning here keeps the function to one cell per
                   // row.
                   if (!storageClass.isDefault()) {
                       kinds::addDash(row, 0);
                       return;
                   }
                   // The cell keeps "Yes" as its text, while the run supplies the check mark
                   // symbol.
                   kinds::add(row, QStringLiteral("Yes"), 1);
                   kinds::setRuns(row, {kinds::symbolRun("checkmark.circle.fill", kinds::cell::active, 100)});
               }},
              kinds::ageCell<kube::StorageClass>()})});
}

} // namespace obre
