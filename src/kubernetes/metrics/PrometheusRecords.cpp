/*
 * Turns the raw bytes of a Prometheus query answer into typed records, and sample texts into
 * numbers. decodeInstant and decodeRange share decodeEnvelope, which checks the outer object and
 * hands each series to readVector or readMatrix; both of these build on readLabels and readSample.
 * Errors travel upward as plain text in std::expected, so one malformed sample or label rejects
 * the whole answer instead of yielding a partial one. Sample values stay text through decoding,
 * and promNumber is the separate step that parses them.
 */
#include "kubernetes/metrics/PrometheusRecords.h"

#include "core/JsonReader.h"

#include <QStringList>

#include <cerrno>
#include <clocale>
#include <cstdlib>

namespace obre::prom {

namespace {

using json::Value;

QString missing(const QString &key)
{
    return QStringLiteral("the key \"%1\" is missing").arg(key);
}

// Reads a pair such as [1700000000.5, "0.25"] into timestamp 1700000000.5 and value "0.25". The
// value must be a JSON string: a bare 0.25 in second place is refused.
std::expected<PromSample, QString> readSample(const Value &value)
{
    // The size check guarantees that the loop below fills both optionals, which are then
    // dereferenced without another test. Elements past the second are ignored.
    if (!value.isArray() || value.size() < 2)
        return std::unexpected(QStringLiteral("a sample is not an array of a time and a value"));
    std::optional<Value> time;
    std::optional<Value> text;
    value.forEachElement([&](qsizetype index, const Value &element) {
        if (index == 0)
            time = element;
        else if (index == 1)
            text = element;
    });
    // An integer is accepted beside a fractional number because a time on a whole second can be
    // written without a decimal point.
    if (time->type() != Value::Type::integer && time->type() != Value::Type::number)
        return std::unexpected(QStringLiteral("a sample's time is not a number"));
    if (!text->isString())
        return std::unexpected(QStringLiteral("a sample's value is not a string"));
    return PromSample{*time->toDouble(), *text->toString()};
}

std::expected<PromLabels, QString> readLabels(const Value &series)
{
    const auto metric = series.member("metric");
    // An explicit null counts as missing, here and for the other keys read in these functions. An
    // empty object passes and gives an empty label map.
    if (!metric || metric->isNull())
        return std::unexpected(missing(QStringLiteral("metric")));
    if (!metric->isObject())
        return std::unexpected(QStringLiteral("\"metric\" is not an object"));
    PromLabels labels;
    std::optional<QString> failure;
    metric->forEachMember([&](const QString &key, const Value &value) {
        if (!value.isString())
            failure = QStringLiteral("the label \"%1\" is not a string").arg(key);
        else
            labels.insert(key, *value.toString());
    });
    if (failure)
        return std::unexpected(*failure);
    return labels;
}

// The sample is optional here: a series without "value", or with a null one, still decodes and
// keeps its labels. A value that is present but malformed fails the series.
std::expected<PromVectorResult, QString> readVector(const Value &series)
{
    if (!series.isObject())
        return std::unexpected(QStringLiteral("a series is not an object"));
    auto labels = readLabels(series);
    if (!labels)
        return std::unexpected(labels.error());
    PromVectorResult result{std::move(*labels), std::nullopt};
    if (const auto value = series.member("value"); value && !value->isNull()) {
        auto sample = readSample(*value);
        if (!sample)
            return std::unexpected(sample.error());
        result.value = std::move(*sample);
    }
    return result;
}

// Unlike the single value in readVector, "values" is required. An empty array is accepted and
// gives a series without samples.
std::expected<PromMatrixResult, QString> readMatrix(const Value &series)
{
    if (!series.isObject())
        return std::unexpected(QStringLiteral("a series is not an object"));
    auto labels = readLabels(series);
    if (!labels)
        return std::unexpected(labels.error());
    PromMatrixResult result{std::move(*labels), {}};
    const auto values = series.member("values");
    if (!values || values->isNull())
        return std::unexpected(missing(QStringLiteral("values")));
    if (!values->isArray())
        return std::unexpected(QStringLiteral("\"values\" is not an array"));
    std::optional<QString> failure;
    values->forEachElement([&](qsizetype, const Value &element) {
        // The callback returns nothing that could end the walk, so this guard skips the remaining
        // elements and keeps the first error from being overwritten.
        if (failure)
            return;
        auto sample = readSample(element);
        if (sample)
            result.values.append(std::move(*sample));
        else
            failure = sample.error();
    });
    if (failure)
        return std::unexpected(*failure);
    return result;
}

// Data is the payload type, whose result list receives what readSeries returns for each element.
// The steps run from the outside in: document, status, data, result type, then the series, and the
// first one that fails decides the error text.
template<class Data, class Series, class ReadSeries>
std::expected<PromResponse<Data>, QString> decodeEnvelope(const QByteArray &body, ReadSeries readSeries)
{
    auto document = json::Document::parse(body);
    if (!document)
        return std::unexpected(document.error().description());
    const Value root = document->root();
    if (!root.isObject())
        return std::unexpected(QStringLiteral("the answer is not a JSON object"));
    PromResponse<Data> response;
    const auto status = root.member("status");
    if (!status || status->isNull())
        return std::unexpected(missing(QStringLiteral("status")));
    if (!status->isString())
        return std::unexpected(QStringLiteral("\"status\" is not a string"));
    // The status text is stored without being compared to anything, so an answer with status
    // "error" is a successful decode and the caller has to look at the status.
    response.status = *status->toString();
    const auto data = root.member("data");
    // An answer without data ends here: {"status":"error"} returns that status with data unset,
    // and resultCount() then gives 0.
    if (!data || data->isNull())
        return response;
    if (!data->isObject())
        return std::unexpected(QStringLiteral("\"data\" is not an object"));
    Data decoded;
    // Optional, but a result type of another JSON type fails the answer like any other field.
    if (const auto type = data->member("resultType"); type && !type->isNull()) {
        if (!type->isString())
            return std::unexpected(QStringLiteral("\"resultType\" is not a string"));
        decoded.resultType = type->toString();
    }
    const auto result = data->member("result");
    // Once data is present its result list is mandatory, though it may be empty; an empty list is
    // how a query that matched nothing differs from an answer without data.
    if (!result || result->isNull())
        return std::unexpected(missing(QStringLiteral("result")));
    if (!result->isArray())
        return std::unexpected(QStringLiteral("\"result\" is not a list of series"));
    std::optional<QString> failure;
    result->forEachElement([&](qsizetype, const Value &element) {
        if (failure)
            return;
        auto series = readSeries(element);
        if (series)
            decoded.result.append(std::move(*series));
        else
            failure = series.error();
    });
    if (failure)
        return std::unexpected(*failure);
    // The payload is attached only after every series has been read, so a response never carries a
    // half-filled list.
    response.data = std::move(decoded);
    return response;
}

} // namespace

QString PromError::description() const
{
    // There is no default label, which lets a compiler warn when a new kind is not handled; the
    // return after the switch serves a value outside the enumerators.
    switch (kind) {
    case Kind::request:
        return request.description();
    case Kind::decoding:
        return QStringLiteral("Unreadable Prometheus answer: ") + text;
    }
    return text;
}

std::expected<PromResponse<PromInstantData>, QString> decodeInstant(const QByteArray &body)
{
    return decodeEnvelope<PromInstantData, PromVectorResult>(body, readVector);
}

std::expected<PromResponse<PromRangeData>, QString> decodeRange(const QByteArray &body)
{
    return decodeEnvelope<PromRangeData, PromMatrixResult>(body, readMatrix);
}

std::optional<double> promNumber(const QString &text)
{
    // strtod consumes nothing from an empty text, so the end check below would succeed and report
    // 0; empty input has to be turned away first.
    if (text.isEmpty())
        return std::nullopt;
    // strtod skips leading white space by itself, so " 1" would otherwise pass the end check.
    const QChar first = text.front();
    if (first == u' ' || first == u'\t' || first == u'\n' || first == u'\v' || first == u'\f' || first == u'\r'
        || first == QChar(0))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    if (bytes.contains('\0'))
        return std::nullopt;
    // strtod_l with the C locale: the user's locale must not turn "0.25" into 0.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The number must span the whole text: "12ms" stops after two of four bytes and gives nothing.
    // The range is not checked, so "1e999" reads as infinity, and "NaN" gives an engaged optional
    // holding NaN.
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

QString promLabelText(const PromLabels &labels)
{
    QStringList pairs;
    // QMap iterates in key order, which is what makes the text the same for equal label sets.
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    return pairs.join(u' ');
}

} // namespace obre::prom
