#include "kubernetes/models/PersistentVolume.h"
#include "kubernetes/models/PersistentVolumeClaim.h"
#include "kubernetes/models/StorageClass.h"
#include "kubernetes/store/K8sKinds.h"

namespace obre {

// The storage kinds.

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
               +[](K8sRow &row, const kube::PersistentVolume &object, const QDateTime &) {
                   const QString phase = object.status ? kinds::text(object.status->phase) : QString();
                   row.statusColor = phase == u"Bound" ? kinds::healthy
                       : (phase == u"Pending" || phase == u"Available" || phase == u"Released") ? kinds::warning
                                                                                                 : kinds::error;
                   kinds::addDot(row);
               }},
              kinds::nameCell<kube::PersistentVolume>(),
              {kinds::column("capacity", "CAPACITY", 80, 55),
               +[](K8sRow &row, const kube::PersistentVolume &volume, const QDateTime &) {
                   const auto &capacity = volume.spec ? volume.spec->capacity : std::nullopt;
                   const std::optional<QString> storage =
                       capacity && capacity->contains(QStringLiteral("storage"))
                       ? std::optional<QString>(capacity->value(QStringLiteral("storage")))
                       : std::nullopt;
                   kinds::add(row, kinds::text(storage), kinds::quantityKey(storage));
               }},
              {kinds::column("phase", "STATUS", 80, 60),
               +[](K8sRow &row, const kube::PersistentVolume &volume, const QDateTime &) {
                   kinds::add(row, volume.status ? kinds::text(volume.status->phase) : QString());
               }},
              {kinds::column("storageClass", "STORAGE CLASS", 120, 80),
               +[](K8sRow &row, const kube::PersistentVolume &volume, const QDateTime &) {
                   kinds::add(row, volume.spec ? kinds::text(volume.spec->storageClassName) : QString());
               }},
              kinds::ageCell<kube::PersistentVolume>()})});
}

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
               +[](K8sRow &row, const kube::PersistentVolumeClaim &object, const QDateTime &) {
                   const QString phase = object.status ? kinds::text(object.status->phase) : QString();
                   row.statusColor = phase == u"Bound" ? kinds::healthy
                       : (phase == u"Pending" || phase == u"Available" || phase == u"Released") ? kinds::warning
                                                                                                 : kinds::error;
                   kinds::addDot(row);
               }},
              kinds::nameCell<kube::PersistentVolumeClaim>(),
              kinds::namespaceCell<kube::PersistentVolumeClaim>(),
              {kinds::column("phase", "STATUS", 80, 60),
               +[](K8sRow &row, const kube::PersistentVolumeClaim &claim, const QDateTime &) {
                   kinds::add(row, claim.status ? kinds::text(claim.status->phase) : QString());
               }},
              {kinds::column("capacity", "CAPACITY", 80, 55),
               +[](K8sRow &row, const kube::PersistentVolumeClaim &claim, const QDateTime &) {
                   const auto &capacity = claim.status ? claim.status->capacity : std::nullopt;
                   const std::optional<QString> storage =
                       capacity && capacity->contains(QStringLiteral("storage"))
                       ? std::optional<QString>(capacity->value(QStringLiteral("storage")))
                       : std::nullopt;
                   kinds::add(row, kinds::text(storage), kinds::quantityKey(storage));
               }},
              kinds::ageCell<kube::PersistentVolumeClaim>()})});
}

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
                   kinds::addNameWithChip(row, storageClass.isDefault(), QStringLiteral("default"), kinds::cell::orange,
                                          QStringLiteral("Default StorageClass for PVCs without an explicit "
                                                         "storageClassName"));
               }},
              {kinds::column("provisioner", "PROVISIONER", 220, 100),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   kinds::add(row, kinds::text(storageClass.provisioner));
               }},
              {kinds::column("reclaim", "RECLAIM", 80, 60),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   const QString reclaim = storageClass.reclaimPolicy.value_or(QStringLiteral("Delete"));
                   kinds::add(row, reclaim);
                   kinds::style(row, reclaim == u"Retain" ? kinds::cell::warning : kinds::cell::secondary, 105,
                                K8sCellStyle::medium);
               }},
              {kinds::column("binding", "BINDING", 110, 70),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   kinds::add(row, storageClass.volumeBindingMode.value_or(QStringLiteral("Immediate")));
                   kinds::style(row, kinds::cell::secondary, 105, K8sCellStyle::medium);
               }},
              {kinds::column("expansion", "EXPANSION", 78, 60),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   const bool expands = storageClass.allowVolumeExpansion.value_or(false);
                   kinds::add(row, expands ? QStringLiteral("yes") : QStringLiteral("no"), expands ? 1 : 0);
                   kinds::setRuns(row, {kinds::chip(expands ? QStringLiteral("yes") : QStringLiteral("no"),
                                                    expands ? kinds::cell::active : kinds::cell::secondary)});
               }},
              {kinds::column("default", "DEFAULT", 64, 50),
               +[](K8sRow &row, const kube::StorageClass &storageClass, const QDateTime &) {
                   kinds::addCheck(row, storageClass.isDefault());
               }},
              kinds::ageCell<kube::StorageClass>()})});
}

} // namespace obre
