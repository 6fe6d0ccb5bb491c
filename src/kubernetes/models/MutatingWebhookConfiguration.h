#pragma once

#include "kubernetes/models/AdmissionWebhook.h"

namespace obre::kube {

using MutatingWebhookConfiguration = WebhookConfigurationOf<K8sResource::mutatingWebhooks>;

} // namespace obre::kube
