#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

// What a kubeconfig exec plug-in prints. It holds a live credential: never encode, store
// or log it. Which fields must be present is for the caller to decide.
struct ExecCredential {
    struct Status {
        std::optional<QString> token;
        std::optional<QString> expirationTimestamp; // as printed, never parsed
        std::optional<QString> clientCertificateData;
        std::optional<QString> clientKeyData;
        static constexpr auto fields()
        {
            return std::tuple{field("token", &Status::token),
                              field("expirationTimestamp", &Status::expirationTimestamp),
                              field("clientCertificateData", &Status::clientCertificateData),
                              field("clientKeyData", &Status::clientKeyData)};
        }
    };

    std::optional<QString> apiVersion;
    std::optional<QString> kind;
    std::optional<Status> status;

    static constexpr auto fields()
    {
        return std::tuple{field("apiVersion", &ExecCredential::apiVersion), field("kind", &ExecCredential::kind),
                          field("status", &ExecCredential::status)};
    }
};

} // namespace obre::kube
