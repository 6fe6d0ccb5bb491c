#pragma once

#include "kubernetes/models/AdmissionWebhook.h"

namespace obre::kube {

using ValidatingWebhookConfiguration = WebhookConfigurationOf<K8sResource::validatingWebhooks>;

} // namespace obre::kube
