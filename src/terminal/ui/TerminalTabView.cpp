#include "terminal/ui/TerminalTabView.h"

#include "core/Diagnostics.h"
#include "terminal/TerminalPreferences.h"
#include "terminal/ui/PasswordAwareTerminalView.h"
#include "terminal/ui/TerminalAccessories.h"
#include "terminal/ui/TerminalAppearance.h"
#include "terminal/ui/TerminalLauncher.h"

#include <QLoggingCategory>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <unistd.h>

namespace obre {

Q_DECLARE_LOGGING_CATEGORY(lcTerminalZoom)

TerminalTabView::TerminalTabView(const Session &session, const TerminalServices &services, const Inputs &inputs,
                                 std::function<void(Sender)> onRegisterSender,
                                 std::function<void(const TerminalContextStack &)> onContextStack, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_terminal(new TerminalSession(this))
    , m_onPwdChange(inputs.onPwdChange)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // With the alternative engine switched on, a new terminal mounts its placeholder, which
    // runs nothing: no child starts and nothing can type into the tab.
    if (services.preferences && services.preferences->useAlacEngine()) {
        m_stub = new AlacTerminalView(this);
        layout->addWidget(m_stub);
        setFocusProxy(m_stub);
        update(inputs);
        return;
    }
    // The view reads the callback through the tab, so update() can replace it.
    QPointer<TerminalTabView> self(this);
    auto pwd = [self](const QString &path) {
        if (self && self->m_onPwdChange)
            self->m_onPwdChange(path);
    };
    // A usual grid until the window lays the view out, so that early notices and a child
    // started before then don't see a sliver of a terminal.
    m_terminal->resize(24, 80);
    m_view = makeTerminalView(*m_terminal, inputs.fontSize, services, this);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    if (inputs.program) {
        prepareTerminal(session, *m_terminal,
                        inputs.onPwdChange ? std::function<void(const QString &)>(pwd) : nullptr, *services.launch);
        startProgramProcess(*inputs.program, *m_terminal);
    } else {
        launchTerminal(session, *m_terminal,
                       inputs.onPwdChange ? std::function<void(const QString &)>(pwd) : nullptr,
                       std::move(onContextStack), *services.credentials, *services.launch,
                       [self]() -> QWidget * { return self.data(); });
    }

    if (onRegisterSender) {
        QPointer<TerminalSession> terminal = m_terminal;
        onRegisterSender([terminal](const QString &text) {
            if (terminal)
                terminal->write(text.toUtf8());
        });
    }
    update(inputs);
}

TerminalTabView::~TerminalTabView()
{
    // The view lets go of the session before the session ends.
    delete m_view.data();
    delete m_terminal.data();
}

void TerminalTabView::update(const Inputs &inputs)
{
    if (!m_view) {
        if (parentWidget() || !inputs.isVisible)
            setVisible(inputs.isVisible);
        return;
    }
    const bool main = QThread::currentThread() == thread();
    // Every update of every terminal passes here: the lines are built only when asked for.
    const bool tracing = lcTerminalZoom().isInfoEnabled();
    const auto zoomLine = [](const QString &text) { diagnostic(lcTerminalZoom(), QtInfoMsg, u"HZOOM", text); };
    if (tracing)
        zoomLine(QStringLiteral("tv=%1 %2 updateNSView.IN  pv.pt=%3 target=%4 cols=%5 "
                                "rows=%6 isVisible=%7 isActive=%8 isLocked=%9")
                     .arg(quintptr(m_view.data()) & 0xffff, 4, 16, QLatin1Char('0'))
                     .arg(zoomDeltaText())
                     .arg(m_view->fontPointSize(), 0, 'f', 2)
                     .arg(inputs.fontSize, 0, 'f', 2)
                     .arg(m_view->columns())
                     .arg(m_view->rows())
                     .arg(QLatin1String(inputs.isVisible ? "Y" : "N"), QLatin1String(inputs.isActive ? "Y" : "N"),
                          QLatin1String(inputs.isLocked ? "Y" : "N")));

    // A tab not yet in its pane is not shown as a window of its own.
    if (parentWidget() || !inputs.isVisible)
        setVisible(inputs.isVisible);
    const bool hadCallback = bool(m_onPwdChange);
    m_onPwdChange = inputs.onPwdChange;
    if (!hadCallback && m_onPwdChange) {
        QPointer<TerminalTabView> self(this);
        m_terminal->setOnPwdChange([self](const QString &path) {
            if (self && self->m_onPwdChange)
                self->m_onPwdChange(path);
        });
    }

    if (std::abs(m_view->fontPointSize() - inputs.fontSize) > 0.001) {
        if (tracing)
            zoomLine(QStringLiteral("main=%1 tid=%2 updateNSView: @AppStorage drift "
                                    "detected pv.pt=%3 target=%4 — calling applyFont")
                         .arg(QLatin1String(main ? "Y" : "N"))
                         .arg(qint64(gettid()))
                         .arg(m_view->fontPointSize(), 0, 'f', 2)
                         .arg(inputs.fontSize, 0, 'f', 2));
        applyFont(*m_view, inputs.fontSize, m_view->fontFamily());
        if (tracing)
            zoomLine(QStringLiteral("main=%1 tid=%2 updateNSView: applyFont returned — pv.pt now %3")
                         .arg(QLatin1String(main ? "Y" : "N"))
                         .arg(qint64(gettid()))
                         .arg(m_view->fontPointSize(), 0, 'f', 2));
    }

    const bool activeNow = inputs.isActive && inputs.isFocusTarget && !inputs.isLocked;
    if (activeNow && !m_lastIsActive) {
        QPointer<PasswordAwareTerminalView> view = m_view;
        QTimer::singleShot(0, this, [view] {
            if (view && view->window())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
    m_lastIsActive = activeNow;

    if (tracing)
        zoomLine(QStringLiteral("tv=%1 %2 updateNSView.OUT pv.pt=%3 cols=%4 rows=%5 frame=%6x%7")
                     .arg(quintptr(m_view.data()) & 0xffff, 4, 16, QLatin1Char('0'))
                     .arg(zoomDeltaText())
                     .arg(m_view->fontPointSize(), 0, 'f', 2)
                     .arg(m_view->columns())
                     .arg(m_view->rows())
                     .arg(m_view->width())
                     .arg(m_view->height()));
}

} // namespace obre

#include "moc_TerminalTabView.cpp"
