/*
 * Models the validating and mutating webhook configurations of Kubernetes as plain structs of
 * optionals, so a key that was absent stays distinct from one set to an empty value. Each struct's
 * fields() lists its JSON keys beside the members that hold them, and the nested structs follow
 * the nesting of the object. One template serves both configuration kinds, and the free functions
 * summarise a list of webhooks for either.
 */
#pragma once

#include "kubernetes/models/K8sResource.h"
#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct WebhookServiceReference {
    // The member cannot carry the key's own name, since namespace is a C++ keyword; fields() ties
    // the two together.
    std::optional<QString> namespaceName; // "namespace"
    std::optional<QString> name;
    std::optional<QString> path;
    std::optional<qint64> port;
    static constexpr auto fields()
    {
        using T = WebhookServiceReference;
        return std::tuple{field("namespace", &T::namespaceName), field("name", &T::name), field("path", &T::path),
                          field("port", &T::port)};
    }
};

// A webhook is reached through either a URL or a service in the cluster. Both are optional here
// and nothing enforces the choice; backendSummary prefers a complete service when both are set.
struct WebhookClientConfig {
    std::optional<QString> url;
    std::optional<QString> caBundle; // base64 of the PEM bundle, as sent
    std::optional<WebhookServiceReference> service;
    static constexpr auto fields()
    {
        using T = WebhookClientConfig;
        return std::tuple{field("url", &T::url), field("caBundle", &T::caBundle), field("service", &T::service)};
    }
};

struct WebhookRuleWithOperations {
    std::optional<QStringList> operations;
    std::optional<QStringList> apiGroups;
    std::optional<QStringList> apiVersions;
    std::optional<QStringList> resources;
    std::optional<QString> scope;
    // A new member needs an entry in this tuple as well, because the tuple is the only link
    // between a member and its key.
    static constexpr auto fields()
    {
        using T = WebhookRuleWithOperations;
        return std::tuple{field("operations", &T::operations), field("apiGroups", &T::apiGroups),
                          field("apiVersions", &T::apiVersions), field("resources", &T::resources),
                          field("scope", &T::scope)};
    }
};

// One webhook of a validating or mutating configuration. No failure policy means "Fail".
struct AdmissionWebhook {
    std::optional<QString> name;
    std::optional<WebhookClientConfig> clientConfig;
    std::optional<QList<WebhookRuleWithOperations>> rules;
    // Left unset when absent instead of being filled with "Fail": hasFailOpenPolicy applies that
    // default itself, while failurePolicySummary skips the webhook.
    std::optional<QString> failurePolicy;
    std::optional<QString> matchPolicy;
    std::optional<LabelSelector> namespaceSelector;
    std::optional<LabelSelector> objectSelector;
    std::optional<QString> sideEffects;
    std::optional<qint64> timeoutSeconds;
    std::optional<QStringList> admissionReviewVersions;
    // Kubernetes defines this for mutating webhooks only, so it stays unset for validating ones,
    // which share the struct.
    std::optional<QString> reinvocationPolicy;
    static constexpr auto fields()
    {
        using T = AdmissionWebhook;
        return std::tuple{field("name", &T::name),
                          field("clientConfig", &T::clientConfig),
                          field("rules", &T::rules),
                          field("failurePolicy", &T::failurePolicy),
                          field("matchPolicy", &T::matchPolicy),
                          field("namespaceSelector", &T::namespaceSelector),
                          field("objectSelector", &T::objectSelector),
                          field("sideEffects", &T::sideEffects),
                          field("timeoutSeconds", &T::timeoutSeconds),
                          field("admissionReviewVersions", &T::admissionReviewVersions),
                          field("reinvocationPolicy", &T::reinvocationPolicy)};
    }
};

// Some webhook's policy is "Ignore": a failing call lets the request through.
bool hasFailOpenPolicy(const QList<AdmissionWebhook> &webhooks);
// The distinct policies or side-effect classes in use, sorted, ", "-joined; "—" for none.
QString failurePolicySummary(const QList<AdmissionWebhook> &webhooks);
QString sideEffectsSummary(const QList<AdmissionWebhook> &webhooks);
// Where the first webhook is served: "namespace/name/path", else its URL, else "—".
QString backendSummary(const QList<AdmissionWebhook> &webhooks);

// A validating and a mutating configuration have the same shape.
template<K8sResource Resource>
struct WebhookConfigurationOf {
    // Any resource other than validatingWebhooks gets the mutating kind, so the template is meant
    // for those two values alone.
    static constexpr auto kind =
        Resource == K8sResource::validatingWebhooks ? "ValidatingWebhookConfiguration" : "MutatingWebhookConfiguration";
    static constexpr auto resource = Resource;

    std::optional<ObjectMeta> metadata;
    std::optional<QList<AdmissionWebhook>> webhooks;

    // The kube:: qualifier is needed because the member of the same name hides the free function
    // inside the class; hasFailOpenPolicy below needs it for the same reason.
    QString id() const { return kube::id(*this); }
    // The default argument is evaluated anew at each call. Passing one time to several calls makes
    // their ages comparable.
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }
    // An absent webhook list is treated as an empty one, which gives false.
    bool hasFailOpenPolicy() const { return kube::hasFailOpenPolicy(webhooks.value_or(QList<AdmissionWebhook>())); }

    static constexpr auto fields()
    {
        using T = WebhookConfigurationOf;
        return std::tuple{field("metadata", &T::metadata), field("webhooks", &T::webhooks)};
    }
};

} // namespace obre::kube
