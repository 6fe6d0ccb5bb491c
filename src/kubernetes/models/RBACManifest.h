#pragma once

#include "kubernetes/models/RBACCreationForm.h"

#include <expected>

// The YAML manifests of the creation forms, written by a YAML emitter so that every typed
// value stays one scalar: no entry of a form can add keys or documents.
namespace obre::kube {

// The form's first validation message when it is not valid.
std::expected<QString, QString> bindingManifest(const RBACCreationFormModel &form, bool clusterScoped);
// Refuses a rule without resources or verbs rather than widening it.
std::expected<QString, QString> roleManifest(const RoleCreationFormModel &form, bool clusterScoped);
// Entries with a blank key and blank pull secret names are left out.
std::expected<QString, QString> serviceAccountManifest(const ServiceAccountCreationFormModel &form);

} // namespace obre::kube
