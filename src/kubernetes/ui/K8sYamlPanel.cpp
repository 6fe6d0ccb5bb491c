/*
 * An editor for one cluster object's YAML, with a status label and one button that either replaces
 * the object or creates it. Text arrives through show(), which fetches it, or showText(), which is
 * handed it. apply() then sends the editor's text through the action service when one is set, and
 * otherwise straight through the API client. Requests are coroutines that carry the value
 * m_generation had when they began and drop their answer if it has moved on. m_busy blocks a
 * reload or a second apply while a request runs, and m_loadedText is the base text handed to the
 * action service with each edit.
 */
#include "kubernetes/ui/K8sYamlPanel.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace obre {

using namespace Qt::StringLiterals;

// Apply starts disabled because there is nothing to send until show() or showText() supplies text.
// The confirm callback is kept for apply(), which calls it unchecked for a production cluster when
// no action service is set, so it must be callable there.
K8sYamlPanel::K8sYamlPanel(TypedConfirmation confirm, QWidget *parent)
    : QWidget(parent)
    , m_confirm(std::move(confirm))
    , m_title(new QLabel(this))
    , m_editor(new QPlainTextEdit(this))
    , m_status(new QLabel(this))
    , m_apply(new QPushButton(QStringLiteral("Apply"), this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(6);
    auto *bar = new QHBoxLayout;
    m_title->setStyleSheet(QStringLiteral("color: #E8E8E8; font-size: 11px; font-weight: 600;"));
    bar->addWidget(m_title);
    bar->addStretch(1);
    m_status->setStyleSheet(QStringLiteral("color: #A0A0A0; font-size: 10px;"));
    bar->addWidget(m_status);
    m_apply->setEnabled(false);
    m_apply->setStyleSheet(QStringLiteral("QPushButton { color: #3B82F6; font-size: 10px; padding: 3px 10px;"
                                          " background: rgba(59,130,246,0.1); border: 0.5px solid"
                                          " rgba(59,130,246,0.3); border-radius: 5px; }"
                                          "QPushButton:disabled { color: #6E6E6E; }"));
    bar->addWidget(m_apply);
    column->addLayout(bar);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #141516; color: #E8E8E8; border: 1px solid"
                                           " #34373F; border-radius: 4px; font-size: 11px; }"));
    m_editor->setPlaceholderText(QStringLiteral("Select an object to see its YAML"));
    column->addWidget(m_editor, 1);
    connect(m_apply, &QPushButton::clicked, this, &K8sYamlPanel::apply);
    auto *reloading = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    // The shortcut fires only while focus is in this panel or one of its children, so Ctrl+R
    // elsewhere in the window doesn't reload this YAML.
    reloading->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloading, &QShortcut::activated, this, &K8sYamlPanel::reload);
}

// Chooses the write path: with a service set, apply() hands it the edit together with this cluster
// id; with null, apply() uses the client and asks for the PROD confirmation itself.
void K8sYamlPanel::setActions(KubernetesActionService *actions, const QUuid &clusterId)
{
    m_actions = actions;
    m_clusterId = clusterId;
}

void K8sYamlPanel::reload()
{
    // A new object has no server copy to fetch, and a reload during a running request would
    // compete with it for the editor and the status line.
    if (!m_client || m_busy || m_create || m_object.path.isEmpty())
        return;
    load(++m_generation);
}

// Shows text the caller already has, without a request. For a create the title reads like "New
// Deployment", for an existing object like "Deployment/web".
void K8sYamlPanel::showText(KubernetesAPIClient *client, const K8sWrite &object, const QString &text, bool create,
                            bool isProduction)
{
    m_client = client;
    m_object = object;
    m_production = isProduction;
    m_create = create;
    // Replies still on their way belong to the previous content; the new number makes them drop
    // out instead of overwriting this text.
    ++m_generation;
    m_title->setText(create ? u"New "_s + object.kind : object.kind + QLatin1Char('/') + object.name);
    // A create has no earlier server text to compare with, so its base stays empty.
    m_loadedText = create ? QString() : text;
    m_editor->setPlainText(text);
    m_apply->setText(create ? u"Create"_s : u"Apply"_s);
    m_apply->setEnabled(true);
    setStatus({}, false);
}

void K8sYamlPanel::setTitleVisible(bool visible)
{
    m_title->setVisible(visible);
}

void K8sYamlPanel::show(KubernetesAPIClient *client, const K8sWrite &object, bool isProduction)
{
    m_client = client;
    m_object = object;
    m_production = isProduction;
    m_create = false;
    m_apply->setText(u"Apply"_s);
    m_title->setText(object.kind + QLatin1Char('/') + object.name);
    // Emptying the editor also matters to load(), which takes leftover text as the sign of a
    // reload rather than a first load.
    m_editor->clear();
    m_apply->setEnabled(false);
    if (!client) {
        setStatus(QStringLiteral("No connection to cluster"), true);
        return;
    }
    // Pre-increment hands load() the value the member now holds, so its later comparison matches
    // until something newer is shown.
    load(++m_generation);
}

QCoro::Task<> K8sYamlPanel::load(quint64 generation)
{
    // The panel can be destroyed while the request is awaited; this pointer then becomes null,
    // whereas `this` would dangle.
    QPointer<K8sYamlPanel> self = this;
    m_busy = true;
    setStatus(QStringLiteral("Loading…"), false);
    auto text = co_await m_client->getYAML(m_object.path);
    // The null test must come first, since m_generation is a member of the panel. Example: a load
    // begun as generation 4 returns after show() made it 5, so its text is discarded and the load
    // for 5 fills the editor.
    if (!self || generation != m_generation)
        co_return;
    m_busy = false;
    if (!text) {
        // What is on screen stays: it may hold the user's edits.
        const bool reloading = !m_editor->toPlainText().isEmpty();
        setStatus(reloading ? u"Reload failed: "_s + text.error().description() : text.error().description(), true);
        // After a failed reload the kept text can still be applied. After a failed first load the
        // editor is empty and the button stays off.
        m_apply->setEnabled(reloading);
        co_return;
    }
    m_loadedText = *text;
    m_editor->setPlainText(*text);
    m_apply->setEnabled(true);
    setStatus({}, false);
    emit loaded();
}

// Picks one of three routes: a create through the service, an edit through the service, or an edit
// through the client. A create needs the service but no client; without the service it does
// nothing. The panel's own PROD question belongs to the client route alone.
void K8sYamlPanel::apply()
{
    if (m_busy)
        return;
    // A create goes through kubectl, which the service refuses itself when disconnected.
    if (m_create && m_actions) {
        applyThroughActions(m_editor->toPlainText(), m_generation);
        return;
    }
    if (!m_client || m_create)
        return;
    if (m_actions) {
        applyThroughActions(m_editor->toPlainText(), m_generation);
        return;
    }
    // The text is captured before any question is asked, so typing while the confirmation is open
    // doesn't change what is sent.
    QByteArray body = m_editor->toPlainText().toUtf8();
    const quint64 generation = m_generation;
    auto run = [this, body, generation] { write(body, generation); };
    if (!m_production) {
        run();
        return;
    }
    QPointer<K8sYamlPanel> self = this;
    m_confirm(QStringLiteral("Apply to a production cluster?"),
              QStringLiteral("You are about to replace %1 \"%2\" on a PROD cluster.").arg(m_object.kind, m_object.name),
              QStringLiteral("PROD"), [self, run] {
                  // The confirmation may be answered after the panel is gone, and `run` uses the
                  // panel.
                  if (self)
                      run();
              });
}

QCoro::Task<> K8sYamlPanel::write(QByteArray body, quint64 generation)
{
    QPointer<K8sYamlPanel> self = this;
    if (!m_client)
        co_return;
    m_busy = true;
    m_apply->setEnabled(false);
    setStatus(QStringLiteral("Applying…"), false);
    auto result = co_await m_client->putYAML(m_object, std::move(body));
    if (!self || generation != m_generation)
        co_return;
    if (result)
        m_loadedText = QString::fromUtf8(body);
    finishApply(result ? std::expected<QString, QString>(u"Applied successfully"_s)
                       : std::expected<QString, QString>(std::unexpect, result.error().description()));
}

// Takes the text by value because the editor may change during the wait. The service receives both
// the base text and the edited one, plus the create flag.
QCoro::Task<> K8sYamlPanel::applyThroughActions(QString text, quint64 generation)
{
    QPointer<K8sYamlPanel> self = this;
    m_busy = true;
    m_apply->setEnabled(false);
    setStatus(u"Applying…"_s, false);
    const QPointer<KubernetesActionService> actions = m_actions;
    QCoro::Task<K8sYamlApplyResult> applying =
        actions->applyYAML({m_clusterId, m_object, m_loadedText, text, m_create});
    const K8sYamlApplyResult result = co_await applying;
    if (!self || generation != m_generation)
        co_return;
    if (result) {
        // The applied text becomes the base for the next edit.
        m_loadedText = text;
        // Created: from now on the text is the object's own.
        if (m_create && !m_object.path.isEmpty()) {
            // With a path known, the next click replaces the object and reload() works on it. With
            // an empty path the panel stays in create mode.
            m_create = false;
            m_apply->setText(u"Apply"_s);
        }
    }
    finishApply(result ? std::expected<QString, QString>(*result)
                       : std::expected<QString, QString>(std::unexpect, result.error().description()));
}

// Common end of both write routes: it releases m_busy before emitting applied(), so a slot may
// call reload() at once.
void K8sYamlPanel::finishApply(const std::expected<QString, QString> &outcome)
{
    m_busy = false;
    m_apply->setEnabled(true);
    const QString status = outcome ? u"✓ "_s + *outcome : u"✗ "_s + outcome.error();
    setStatus(status, !outcome);
    // The toast goes after a while unless something newer replaced it.
    QTimer::singleShot(3000, this, [this, status] {
        // Passing the panel as the timer's context cancels the call if the panel is destroyed
        // within the three seconds. A "Loading…" that has replaced the result by then doesn't
        // match and stays.
        if (m_status->text() == status)
            setStatus({}, false);
    });
    emit applied(bool(outcome));
}

void K8sYamlPanel::setStatus(const QString &text, bool isError)
{
    m_status->setText(text);
    m_status->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(isError ? u"#F87171" : u"#A0A0A0"));
}

} // namespace obre

#include "moc_K8sYamlPanel.cpp"
