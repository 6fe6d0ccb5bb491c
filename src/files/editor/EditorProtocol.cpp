#include "files/editor/EditorProtocol.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringEncoder>

#include <cmath>
#include <limits>

namespace obre {

using namespace Qt::StringLiterals;

namespace {

template<class... Ts>
struct overloaded : Ts... {
    using Ts::operator()...;
};

struct Encoded {
    QString kind;
    QJsonObject payload;
};

// The text itself, or the address the page reads it from.
std::pair<QString, QString> textMember(const QString &text, const QString &textURL)
{
    if (textURL.isEmpty())
        return {u"text"_s, text};
    return {u"textURL"_s, textURL};
}

Encoded encode(const OutboundCommand &command, const QString &textURL = {})
{
    namespace C = EditorCommand;
    return std::visit(
        overloaded{
            [](const C::Ping &c) { return Encoded{u"ping"_s, {{u"nonce"_s, c.nonce}}}; },
            [&](const C::SetContent &c) {
                const auto [name, value] = textMember(c.text, textURL);
                return Encoded{u"setContent"_s, {{name, value}, {u"language"_s, c.language}}};
            },
            [](const C::SetMode &c) { return Encoded{u"setMode"_s, {{u"mode"_s, editorModes.toRaw(c.mode)}}}; },
            [](const C::SetTheme &c) { return Encoded{u"setTheme"_s, {{u"id"_s, c.id}}}; },
            [](const C::SetMinimapVisible &c) { return Encoded{u"setMinimapVisible"_s, {{u"visible"_s, c.visible}}}; },
            [](const C::Find &c) { return Encoded{u"find"_s, {{u"query"_s, c.query}}}; },
            [](const C::Goto &c) {
                return Encoded{u"goto"_s, {{u"line"_s, c.line}, {u"column"_s, c.column}}};
            },
            [&](const C::SetModel &c) {
                const auto [name, value] = textMember(c.text, textURL);
                return Encoded{u"setModel"_s,
                               {{u"uri"_s, c.uri},
                                {name, value},
                                {u"language"_s, c.language},
                                {u"readOnly"_s, c.readOnly}}};
            },
            [](const C::SetReadOnly &c) { return Encoded{u"setReadOnly"_s, {{u"readOnly"_s, c.readOnly}}}; },
            [](const C::RequestContent &c) { return Encoded{u"requestContent"_s, {{u"nonce"_s, c.nonce}}}; },
            [](const C::FoldAll &) { return Encoded{u"foldAll"_s, {}}; },
            [](const C::UnfoldAll &) { return Encoded{u"unfoldAll"_s, {}}; },
            [](const C::Edit &c) {
                const QString action = c.action == C::EditAction::undo ? u"undo"_s
                    : c.action == C::EditAction::redo                  ? u"redo"_s
                                                                       : u"selectAll"_s;
                return Encoded{u"edit"_s, {{u"action"_s, action}}};
            },
        },
        command);
}

// A signed 64-bit integer: a whole number that fits, also one past 2^53, which a double
// would round.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    const qint64 whole = value.toInteger(none);
    if (whole == none && value.toDouble() != double(none))
        return std::nullopt;
    return whole;
}

std::optional<QString> string(const QJsonValue &value)
{
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> boolean(const QJsonValue &value)
{
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

EditorTransportEvent payloadFailed(const QString &kind)
{
    return EditorEvent::DecodeFailed{u"payload for "_s + kind};
}

} // namespace

QString messageKind(const OutboundCommand &command)
{
    return encode(command).kind;
}

const QString *commandText(const OutboundCommand &command)
{
    if (const auto *model = std::get_if<EditorCommand::SetModel>(&command))
        return &model->text;
    if (const auto *content = std::get_if<EditorCommand::SetContent>(&command))
        return &content->text;
    return nullptr;
}

QString encodedJSON(const OutboundCommand &command, const QString &textURL)
{
    Encoded encoded = encode(command, textURL);
    const QJsonObject envelope{{u"protocolVersion"_s, double(EditorProtocol::version)},
                               {u"messageKind"_s, encoded.kind},
                               {u"payload"_s, encoded.payload}};
    return QString::fromUtf8(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
}

EditorInboundEvent readInboundMessage(const QVariant &body)
{
    namespace E = EditorEvent;
    if (body.typeId() != QMetaType::QString)
        return EditorTransportEvent{E::DecodeFailed{u"body is not a String"_s}};
    // A lone surrogate has no UTF-8 form; converting would silently replace it.
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const QByteArray bytes = toUtf8(body.toString());
    if (toUtf8.hasError())
        return EditorTransportEvent{E::DecodeFailed{u"utf8 conversion failed"_s}};
    if (bytes.size() > EditorProtocol::maxInboundBytes)
        return EditorTransportEvent{E::PayloadTooLarge{bytes.size()}};

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return EditorTransportEvent{E::DecodeFailed{u"envelope: "_s + error.errorString()}};
    if (!document.isObject())
        return EditorTransportEvent{E::DecodeFailed{u"envelope: not a JSON object"_s}};
    const QJsonObject envelope = document.object();
    const std::optional<qint64> version = integer(envelope.value(u"protocolVersion"));
    if (!version)
        return EditorTransportEvent{E::DecodeFailed{u"envelope: \"protocolVersion\" is not an integer"_s}};
    const std::optional<QString> kind = string(envelope.value(u"messageKind"));
    if (!kind)
        return EditorTransportEvent{E::DecodeFailed{u"envelope: \"messageKind\" is not a string"_s}};
    if (*version != EditorProtocol::version)
        return EditorTransportEvent{E::ProtocolMismatch{*version}};

    const QJsonValue payloadValue = envelope.value(u"payload");
    const QJsonObject payload = payloadValue.toObject();
    const bool hasPayload = payloadValue.isObject();

    if (*kind == u"pageListening")
        return EditorTransportEvent{E::PageListening{}};
    if (*kind == u"bridgeReady") {
        const std::optional<qint64> stated = hasPayload ? integer(payload.value(u"protocolVersion")) : std::nullopt;
        return EditorTransportEvent{E::BridgeReady{stated.value_or(1)}};
    }
    if (*kind == u"jsConsoleError") {
        const std::optional<QString> message = string(payload.value(u"message"));
        const QJsonValue source = payload.value(u"source");
        if (!hasPayload || !message || !(source.isUndefined() || source.isNull() || source.isString()))
            return payloadFailed(*kind);
        return EditorTransportEvent{E::JSConsoleError{*message, string(source)}};
    }
    if (*kind == u"pong")
        return EditorSemanticEvent{E::Pong{string(payload.value(u"nonce")).value_or(QString())}};
    if (*kind == u"selectionChanged") {
        const auto line = integer(payload.value(u"line"));
        const auto column = integer(payload.value(u"column"));
        const auto hasSelection = boolean(payload.value(u"hasSelection"));
        const QJsonValue lengthValue = payload.value(u"selectionLength");
        const auto length = lengthValue.isUndefined() ? std::optional<qint64>(0) : integer(lengthValue);
        if (!hasPayload || !line || !column || !hasSelection || !length || *length < 0)
            return payloadFailed(*kind);
        return EditorSemanticEvent{E::SelectionChanged{*line, *column, *hasSelection, *hasSelection ? *length : 0}};
    }
    if (*kind == u"contentChanged") {
        const auto text = string(payload.value(u"text"));
        const auto textRef = string(payload.value(u"textRef"));
        const auto revision = integer(payload.value(u"revision"));
        const QJsonValue nonce = payload.value(u"nonce");
        if (!hasPayload || text.has_value() == textRef.has_value() || (textRef && textRef->isEmpty()) || !revision
            || !(nonce.isUndefined() || nonce.isNull() || nonce.isString()))
            return payloadFailed(*kind);
        return EditorSemanticEvent{E::ContentChanged{text.value_or(QString()), *revision, string(nonce), textRef}};
    }
    if (*kind == u"findUpdated") {
        const auto matches = integer(payload.value(u"matches"));
        const auto current = integer(payload.value(u"current"));
        if (!hasPayload || !matches || !current)
            return payloadFailed(*kind);
        return EditorSemanticEvent{E::FindUpdated{*matches, *current}};
    }
    if (*kind == u"contextMenuRequested") {
        const QJsonValue x = payload.value(u"x");
        const QJsonValue y = payload.value(u"y");
        const auto hasSelection = boolean(payload.value(u"hasSelection"));
        const auto canUndo = boolean(payload.value(u"canUndo"));
        const auto canRedo = boolean(payload.value(u"canRedo"));
        const auto editable = boolean(payload.value(u"editable"));
        if (!hasPayload || !x.isDouble() || !y.isDouble() || !std::isfinite(x.toDouble()) || !std::isfinite(y.toDouble())
            || !hasSelection || !canUndo || !canRedo || !editable)
            return payloadFailed(*kind);
        return EditorSemanticEvent{
            E::ContextMenuRequested{x.toDouble(), y.toDouble(), *hasSelection, *canUndo, *canRedo, *editable}};
    }
    if (*kind == u"escapeHeld") {
        const auto held = boolean(payload.value(u"held"));
        if (!hasPayload || !held)
            return payloadFailed(*kind);
        return EditorSemanticEvent{E::EscapeHeld{*held}};
    }
    return EditorTransportEvent{E::UnknownMessageKind{*kind}};
}

} // namespace obre
