#pragma once

#include "kubernetes/client/KubernetesError.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <expected>
#include <optional>

// The answers of Prometheus's HTTP query API, decoded as Prometheus writes them: an envelope
// with a status and a data part whose result is a vector (instant query) or a matrix (range
// query). A sample is the array [time in seconds, value text].
namespace obre::prom {

struct PromSample {
    double timestamp = 0;
    QString value; // exactly as Prometheus wrote it ("0.25", "NaN", "+Inf")
};

using PromLabels = QMap<QString, QString>;

struct PromVectorResult {
    PromLabels metric;
    std::optional<PromSample> value;
};

struct PromMatrixResult {
    PromLabels metric;
    QList<PromSample> values;
};

struct PromInstantData {
    std::optional<QString> resultType;
    QList<PromVectorResult> result;
};

struct PromRangeData {
    std::optional<QString> resultType;
    QList<PromMatrixResult> result;
};

template<class T>
struct PromResponse {
    QString status;
    std::optional<T> data;

    qsizetype resultCount() const { return data ? data->result.size() : 0; }
};

// Why a query gave no envelope: the request failed, or the body is no envelope.
struct PromError {
    enum class Kind { request, decoding };
    Kind kind = Kind::request;
    KubernetesError request;
    QString text; // the decode failure

    QString description() const;
};

template<class T>
using PromResult = std::expected<PromResponse<T>, PromError>;

// The envelope as it arrived (a status "error" included); the decode failure's description
// otherwise.
std::expected<PromResponse<PromInstantData>, QString> decodeInstant(const QByteArray &body);
std::expected<PromResponse<PromRangeData>, QString> decodeRange(const QByteArray &body);

// A value text as a number by the C library's rules over the whole text (C locale): "NaN",
// "+Inf" and hexadecimal forms read; a blank in front or anything after does not.
std::optional<double> promNumber(const QString &text);

// "name=value" pairs sorted by name, joined by single blanks.
QString promLabelText(const PromLabels &labels);

} // namespace obre::prom
