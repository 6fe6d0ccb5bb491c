#pragma once

#include "kubernetes/models/ObjectMeta.h"

namespace obre::kube {

struct IngressClassParameters {
    std::optional<QString> apiGroup;
    std::optional<QString> kind;
    std::optional<QString> name;
    std::optional<QString> scope;
    static constexpr auto fields()
    {
        using T = IngressClassParameters;
        return std::tuple{field("apiGroup", &T::apiGroup), field("kind", &T::kind), field("name", &T::name),
                          field("scope", &T::scope)};
    }
};

struct IngressClassSpec {
    std::optional<QString> controller;
    std::optional<IngressClassParameters> parameters;
    static constexpr auto fields()
    {
        return std::tuple{field("controller", &IngressClassSpec::controller),
                          field("parameters", &IngressClassSpec::parameters)};
    }
};

struct IngressClass {
    static constexpr auto kind = "IngressClass";

    std::optional<ObjectMeta> metadata;
    std::optional<IngressClassSpec> spec;

    QString id() const { return kube::id(*this); }
    QString age(const QDateTime &now = QDateTime::currentDateTimeUtc()) const { return ageText(metadata, now); }

    // "group/Kind/name", leaving out what is empty.
    QString parametersText() const
    {
        if (!spec || !spec->parameters)
            return {};
        const IngressClassParameters &p = *spec->parameters;
        QString text;
        if (p.apiGroup && !p.apiGroup->isEmpty())
            text += *p.apiGroup + u'/';
        if (p.kind && !p.kind->isEmpty())
            text += *p.kind;
        if (p.name && !p.name->isEmpty())
            text += u'/' + *p.name;
        return text;
    }

    static constexpr auto fields()
    {
        return std::tuple{field("metadata", &IngressClass::metadata), field("spec", &IngressClass::spec)};
    }
};

} // namespace obre::kube
