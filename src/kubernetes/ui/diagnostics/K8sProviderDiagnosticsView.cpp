#include "kubernetes/ui/diagnostics/K8sProviderDiagnosticsView.h"

#include "kubernetes/runtime/K8sProviders.h"
#include "kubernetes/ui/diagnostics/K8sDiagnosticsStyle.h"
#include "kubernetes/ui/diagnostics/K8sProviderIcon.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/HairlineOutline.h"
#include "platform/ui/ProgressArc.h"
#include "platform/ui/Symbols.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace obre {

using namespace k8sdiag;

namespace {

QWidget *sectionTitle(const QString &title)
{
    QLabel *l = label(title.toUpper(), 9, tertiaryText, QFont::DemiBold);
    QFont f = l->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    l->setFont(f);
    l->setContentsMargins(20, 14, 20, 8);
    return l;
}

// A symbol, then a column of texts, as the tool, account and credentials rows are laid out.
QWidget *statusRow(const QString &symbol, const QColor &symbolColor, QWidget *column, const QString &background)
{
    auto *row = new QWidget;
    setBackground(row, background);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 9, 20, 9);
    layout->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(Symbols::icon(symbol, symbolColor).pixmap(14, 14));
    icon->setFixedWidth(16);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(column, 1);
    return row;
}

QWidget *toolRow(const K8sDepCheck &check)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(label(check.name, 11, primaryText, QFont::DemiBold));
    if (!check.required) {
        QLabel *tag = label(QStringLiteral("optional"), 9, secondaryText);
        tag->setStyleSheet(
            tag->styleSheet()
            + QStringLiteral("background: %1; border-radius: 6px; padding: 1px 5px;").arg(rgba(divider, 0.6)));
        nameRow->addWidget(tag);
    }
    nameRow->addStretch();
    layout->addLayout(nameRow);
    layout->addWidget(label(check.description, 10, tertiaryText));
    if (check.foundPath) {
        // One line, shortened in the middle to the room the card leaves it.
        auto *path = new ElidedLabel;
        path->setTextFormat(Qt::PlainText);
        path->setFont(font(10));
        path->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(rgba(secondaryText)));
        path->setElideMode(Qt::ElideMiddle);
        path->setFullText(*check.foundPath);
        path->setToolTip({});
        layout->addWidget(path);
    } else if (check.installCmd) {
        layout->addWidget(commandLine(*check.installCmd, QStringLiteral("Copy")));
    }
    const bool blocking = check.required && !check.isFound();
    const QColor color = check.isFound() ? found : check.required ? error : warning;
    return statusRow(check.isFound() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("xmark.circle.fill"),
                     color, column, blocking ? rgba(error, 0.04) : QStringLiteral("transparent"));
}

QWidget *textRow(const QString &symbol, const QColor &color, const QString &text, const std::optional<QString> &command)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label(text, 11, primaryText));
    if (command)
        layout->addWidget(commandLine(*command, QStringLiteral("Copy")));
    return statusRow(symbol, color, column, QStringLiteral("transparent"));
}

} // namespace

K8sProviderDiagnosticsView::K8sProviderDiagnosticsView(K8sProviderDiagnosticReport report, QUuid clusterId,
                                                       Recheck recheck, QWidget *parent)
    : QWidget(parent)
    , m_report(std::move(report))
    , m_clusterId(clusterId)
    , m_recheck(std::move(recheck))
{
    setBackground(this, rgba(background));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    setBackground(content, rgba(background));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(32, 48, 32, 48);
    // The card takes the width offered up to its maximum; what is left is shared either side.
    auto *centred = new QHBoxLayout;
    centred->setSpacing(0);
    centred->addStretch(1);
    centred->addWidget(card(), 1000);
    centred->addStretch(1);
    column->addLayout(centred);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

QWidget *K8sProviderDiagnosticsView::card()
{
    auto *card = new QWidget;
    setBackground(card, rgba(background),
                  QStringLiteral("border: 1px solid %1; border-radius: 10px;").arg(rgba(divider)));
    card->setMaximumWidth(560);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const bool blocking = m_report.isBlocking();
    const QColor status = blocking ? error : warning;
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 18, 20, 18);
    headerRow->setSpacing(14);
    auto *badge = new K8sProviderIconBadge(m_report.provider, 36, 8, header);
    badge->setObjectName(QStringLiteral("providerBadge"));
    headerRow->addWidget(badge);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(label(m_report.providerDisplayName, 13, primaryText, QFont::DemiBold));
    titles->addWidget(label(
        blocking ? QStringLiteral("Prerequisites missing") : QStringLiteral("Configuration warnings"), 11, status));
    headerRow->addLayout(titles);
    headerRow->addStretch();
    QLabel *verdict =
        label(blocking ? QStringLiteral("Blocked") : QStringLiteral("Warning"), 9, status, QFont::DemiBold);
    // A capsule: as tall as its text and 3 above and below, its ends fully round.
    verdict->setObjectName(QStringLiteral("verdictBadge"));
    const int verdictHeight = verdict->fontMetrics().height() + 6;
    verdict->setFixedHeight(verdictHeight);
    verdict->setStyleSheet(
        verdict->styleSheet()
        + QStringLiteral("background: %1; border: none; border-radius: %2px; padding: 0px 8px;")
              .arg(rgba(status, 0.12))
              .arg(verdictHeight / 2));
    QColor outline = status;
    outline.setAlphaF(0.3);
    HairlineOutline::apply(verdict, outline, verdictHeight / 2.0);
    headerRow->addWidget(verdict, 0, Qt::AlignVCenter);
    layout->addWidget(header);
    layout->addWidget(dividerLine());

    layout->addWidget(sectionTitle(QStringLiteral("Required dependencies")));
    for (const K8sDepCheck &check : std::as_const(m_report.depChecks)) {
        if (check.required)
            layout->addWidget(toolRow(check));
    }
    if (std::ranges::any_of(m_report.depChecks, [](const K8sDepCheck &c) { return !c.required; })) {
        layout->addWidget(sectionTitle(QStringLiteral("Optional")));
        for (const K8sDepCheck &check : std::as_const(m_report.depChecks)) {
            if (!check.required)
                layout->addWidget(toolRow(check));
        }
    }
    layout->addSpacing(12);
    if (const auto &gcp = m_report.gcpAuthState) {
        layout->addWidget(dividerLine());
        layout->addWidget(sectionTitle(QStringLiteral("Google Cloud authentication")));
        if (gcp->activeAccount)
            layout->addWidget(textRow(QStringLiteral("checkmark.circle.fill"), found,
                                      QStringLiteral("Signed in as %1").arg(*gcp->activeAccount), std::nullopt));
        else
            layout->addWidget(textRow(QStringLiteral("xmark.circle.fill"), error,
                                      QStringLiteral("No active Google account"), QStringLiteral("gcloud auth login")));
        if (gcp->hasADC)
            layout->addWidget(textRow(QStringLiteral("checkmark.circle.fill"), found,
                                      QStringLiteral("Application Default Credentials configured"), gcp->adcPath));
        else
            layout->addWidget(textRow(QStringLiteral("exclamationmark.triangle.fill"), warning,
                                      QStringLiteral("Application Default Credentials missing"),
                                      QStringLiteral("gcloud auth application-default login")));
        layout->addSpacing(12);
    }
    layout->addWidget(dividerLine());

    auto *footer = new QWidget;
    setBackground(footer, rgba(background, 0.5),
                  QStringLiteral("border-bottom-left-radius: 10px; border-bottom-right-radius: 10px;"));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 14, 20, 14);
    footerRow->setSpacing(8);
    if (const auto commands = installCommands(m_report)) {
        QPushButton *copy = copyChip(QStringLiteral("Copy install command"), [text = *commands] { return text; });
        footerRow->addWidget(copy);
    }
    const auto firstMissing =
        std::ranges::find_if(m_report.depChecks, [](const K8sDepCheck &c) { return c.required && !c.isFound(); });
    if (firstMissing != m_report.depChecks.end()) {
        const QUrl docs(firstMissing->docsURL);
        if (docs.isValid() && !docs.scheme().isEmpty()) {
            QPushButton *open = chipButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open docs"));
            connect(open, &QPushButton::clicked, open, [docs] { QDesktopServices::openUrl(docs); });
            footerRow->addWidget(open);
        }
    }
    footerRow->addStretch();
    m_retry = retryChip();
    // While the check runs a small spinner stands where the arrow was.
    auto *spinner = new ProgressArc(11, 7, accent, 50, m_retry);
    spinner->setObjectName(QStringLiteral("retrySpinner"));
    spinner->hide();
    const QIcon arrow = m_retry->icon();
    connect(m_retry, &QPushButton::clicked, this, [this, spinner, arrow] {
        if (!m_recheck)
            return;
        m_retry->setEnabled(false);
        // A clear icon keeps the arrow's room for the spinner.
        QPixmap clear(m_retry->iconSize() * m_retry->devicePixelRatioF());
        clear.setDevicePixelRatio(m_retry->devicePixelRatioF());
        clear.fill(Qt::transparent);
        m_retry->setIcon(QIcon(clear));
        m_retry->setText(QStringLiteral("Checking…"));
        spinner->move(12, (m_retry->height() - spinner->height()) / 2);
        spinner->show();
        QPointer<K8sProviderDiagnosticsView> self(this);
        m_recheck([self, spinner, arrow] {
            if (!self)
                return;
            spinner->hide();
            self->m_retry->setEnabled(true);
            self->m_retry->setIcon(arrow);
            self->m_retry->setText(QStringLiteral("Retry"));
        });
    });
    footerRow->addWidget(m_retry);
    layout->addWidget(footer);
    return card;
}

} // namespace obre

#include "moc_K8sProviderDiagnosticsView.cpp"
