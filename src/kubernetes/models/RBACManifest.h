#pragma once

#include "kubernetes/models/RBACCreationForm.h"

#include <expected>

// The YAML manifests of the creation forms, written by a YAML emitter so that every typed
// value stays one scalar: no entry of a form can add keys or documents.
namespace obre::kube {

// Each gives the form's first validation message when it is not valid.
namespace RBACManifestBuilder {

std::expected<QString, QString> roleBindingYAML(const RBACCreationFormModel &form);
std::expected<QString, QString> clusterRoleBindingYAML(const RBACCreationFormModel &form);
// Refuses a rule without resources or verbs rather than widening it.
std::expected<QString, QString> roleYAML(const RoleCreationFormModel &form);
// The role form's name and rules; its namespace plays no part.
std::expected<QString, QString> clusterRoleYAML(const QString &name, const QList<RoleCreationFormModel::PolicyRuleEntry> &rules);
// Entries with a blank key and blank pull secret names are left out.
std::expected<QString, QString> serviceAccountYAML(const ServiceAccountCreationFormModel &form);

} // namespace RBACManifestBuilder

} // namespace obre::kube
