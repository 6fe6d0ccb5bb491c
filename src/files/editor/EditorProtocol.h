#pragma once

#include "files/editor/EditorLanguage.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <variant>

namespace obre {

// The messages between the application and the editor page: one JSON envelope each,
// {"protocolVersion": 1, "messageKind": …, "payload": {…}}.
namespace EditorProtocol {
inline constexpr qint64 version = 1;
// Inbound messages larger than this many UTF-8 bytes are refused unread; one of exactly this
// size is still read. The page posts a long text by key ("textRef"), never inline, so no
// message of its own comes near the limit.
inline constexpr qsizetype maxInboundBytes = 1'048'576;
// A command's text longer than this many characters is not written into the command: the
// page reads it from the address the command names instead ("textURL" in place of "text").
inline constexpr qsizetype inlineTextLimit = 64 * 1024;
} // namespace EditorProtocol

// Commands, application to page.
namespace EditorCommand {
struct Ping { QString nonce; bool operator==(const Ping &) const = default; };
struct SetContent { QString text; QString language; bool operator==(const SetContent &) const = default; };
struct SetMode { EditorMode mode; bool operator==(const SetMode &) const = default; };
struct SetTheme { QString id; bool operator==(const SetTheme &) const = default; };
struct SetMinimapVisible { bool visible; bool operator==(const SetMinimapVisible &) const = default; };
struct Find { QString query; bool operator==(const Find &) const = default; };
struct Goto { qint64 line; qint64 column; bool operator==(const Goto &) const = default; };
struct SetModel {
    QString uri;
    QString text;
    QString language; // the page's identifier
    bool readOnly;
    bool operator==(const SetModel &) const = default;
};
struct SetReadOnly { bool readOnly; bool operator==(const SetReadOnly &) const = default; };
struct RequestContent { QString nonce; bool operator==(const RequestContent &) const = default; };
struct FoldAll { bool operator==(const FoldAll &) const = default; };
// Undo, redo or select all, as the editor's right-click menu asks.
enum class EditAction { undo, redo, selectAll };
struct Edit { EditAction action; bool operator==(const Edit &) const = default; };
struct UnfoldAll { bool operator==(const UnfoldAll &) const = default; };
} // namespace EditorCommand

using OutboundCommand =
    std::variant<EditorCommand::Ping, EditorCommand::SetContent, EditorCommand::SetMode, EditorCommand::SetTheme,
                 EditorCommand::SetMinimapVisible, EditorCommand::Find, EditorCommand::Goto, EditorCommand::SetModel,
                 EditorCommand::SetReadOnly, EditorCommand::RequestContent, EditorCommand::FoldAll,
                 EditorCommand::UnfoldAll, EditorCommand::Edit>;

// Events about the document.
namespace EditorEvent {
struct Pong { QString nonce; bool operator==(const Pong &) const = default; };
struct SelectionChanged {
    qint64 line;
    qint64 column;
    bool hasSelection;
    qint64 selectionLength = 0; // UTF-16 units; 0 without a selection or from a page that does not say
    bool operator==(const SelectionChanged &) const = default;
};
struct ContentChanged {
    QString text;
    qint64 revision;
    std::optional<QString> nonce;
    // A long text stays in the page under this key ("textRef") until the bridge takes it;
    // `text` is empty until then.
    std::optional<QString> textRef = std::nullopt;
    bool operator==(const ContentChanged &) const = default;
};
struct FindUpdated { qint64 matches; qint64 current; bool operator==(const FindUpdated &) const = default; };
// The user right-clicked the text at this point of the page (its CSS pixels).
struct ContextMenuRequested {
    double x;
    double y;
    bool hasSelection;
    bool canUndo;
    bool canRedo;
    bool editable;
    bool operator==(const ContextMenuRequested &) const = default;
};
// Something of the page's own that Escape closes (a find bar, a suggestion list) opened or closed.
struct EscapeHeld { bool held; bool operator==(const EscapeHeld &) const = default; };

// Events about the channel.
// The page takes commands from now on and holds them until its editor exists; texts they
// name are read meanwhile.
struct PageListening { bool operator==(const PageListening &) const = default; };
struct BridgeReady { qint64 protocolVersion; bool operator==(const BridgeReady &) const = default; };
struct JSConsoleError {
    QString message;
    std::optional<QString> source;
    bool operator==(const JSConsoleError &) const = default;
};
struct DecodeFailed { QString reason; bool operator==(const DecodeFailed &) const = default; };
struct UnknownMessageKind { QString kind; bool operator==(const UnknownMessageKind &) const = default; };
struct ProtocolMismatch { qint64 received; bool operator==(const ProtocolMismatch &) const = default; };
struct PayloadTooLarge { qint64 bytes; bool operator==(const PayloadTooLarge &) const = default; };
} // namespace EditorEvent

using EditorSemanticEvent =
    std::variant<EditorEvent::Pong, EditorEvent::SelectionChanged, EditorEvent::ContentChanged, EditorEvent::FindUpdated,
                 EditorEvent::ContextMenuRequested, EditorEvent::EscapeHeld>;
using EditorTransportEvent =
    std::variant<EditorEvent::PageListening, EditorEvent::BridgeReady, EditorEvent::JSConsoleError, EditorEvent::DecodeFailed,
                 EditorEvent::UnknownMessageKind, EditorEvent::ProtocolMismatch, EditorEvent::PayloadTooLarge>;
// Reading one inbound message gives exactly one of these.
using EditorInboundEvent = std::variant<EditorTransportEvent, EditorSemanticEvent>;

// The command's wire name ("setModel").
QString messageKind(const OutboundCommand &command);
// The envelope text of the command: compact JSON, every payload member written. With a
// `textURL`, a command carrying text names that address in place of the text.
QString encodedJSON(const OutboundCommand &command, const QString &textURL = {});
// The text a command carries (setModel, setContent), none for the others.
const QString *commandText(const OutboundCommand &command);
// One message body as the page posted it (a string of JSON text) read into one event; no
// body can fail in any other way.
EditorInboundEvent readInboundMessage(const QVariant &body);

} // namespace obre
