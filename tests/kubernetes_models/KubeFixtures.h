#pragma once

#include "kubernetes/models/KubeList.h"

#include <QtGlobal>

namespace obre::kube::fixtures {

// An object the test spells out; a fixture that does not decode stops the run.
template<typename T>
T read(const QByteArray &json)
{
    auto object = decodeObject<T>(json);
    if (!object)
        qFatal("fixture does not decode: %s", qPrintable(object.error().description()));
    return std::move(*object);
}

} // namespace obre::kube::fixtures
