#include "terminal/ui/TerminalSearchBarView.h"

#include "terminal/ui/PasswordAwareTerminalView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <memory>

namespace obre {

const QStringList &TerminalMenuSanitizer::removedFragments()
{
    static const QStringList fragments = {
        QStringLiteral("AutoFill"),
        QStringLiteral("Passwords"),
        QStringLiteral("Credit Card"),
        QStringLiteral("Contact"),
        QStringLiteral("Look Up"),
        QStringLiteral("Look up"),
        QStringLiteral("Search With Google"),
        QStringLiteral("Search with Google"),
        QStringLiteral("Writing Tools"),
        QStringLiteral("Proofread"),
        QStringLiteral("Rewrite"),
        QStringLiteral("Translate"),
        QStringLiteral("Spelling"),
        QStringLiteral("Substitutions"),
        QStringLiteral("Transformations"),
        QStringLiteral("Speech"),
        QStringLiteral("Layout Orientation"),
        QStringLiteral("Services"),
        QStringLiteral("Share"),
    };
    return fragments;
}

void TerminalMenuSanitizer::trim(QMenu *menu)
{
    const QList<QAction *> actions = menu->actions();
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        QAction *action = actions[i];
        const QString title = action->text();
        const bool unwanted = std::any_of(removedFragments().begin(), removedFragments().end(),
                                          [&](const QString &f) { return title.contains(f, Qt::CaseInsensitive); });
        if (unwanted) {
            menu->removeAction(action);
        } else if (QMenu *sub = action->menu()) {
            trim(sub);
            if (sub->actions().isEmpty())
                menu->removeAction(action);
        }
    }
}

CleanSearchField::CleanSearchField(QWidget *parent)
    : QLineEdit(parent)
{
}

void CleanSearchField::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed(event->modifiers() & Qt::ShiftModifier);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        emit escapePressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QMenu *CleanSearchField::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(tr("Cut"), this, &QLineEdit::cut);
    menu->addAction(tr("Copy"), this, &QLineEdit::copy);
    menu->addAction(tr("Paste"), this, &QLineEdit::paste);
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, &QLineEdit::selectAll);
    TerminalMenuSanitizer::trim(menu);
    return menu;
}

void CleanSearchField::contextMenuEvent(QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(makeContextMenu(this));
    menu->exec(event->globalPos());
}

namespace {

QToolButton *makeBarButton(const QString &title, int pointSize, QFont::Weight weight, double alpha, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setAutoRaise(true);
    button->setFixedWidth(22);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPixelSize(pointSize);
    font.setWeight(weight);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QToolButton { color: rgba(255,255,255,%1); border: none; }").arg(alpha));
    return button;
}

} // namespace

TerminalSearchBarView::TerminalSearchBarView(PasswordAwareTerminalView *terminalView, QWidget *parent)
    : QWidget(parent)
    , m_terminalView(terminalView)
{
    setObjectName(QStringLiteral("TerminalSearchBarView"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TerminalSearchBarView { background: rgba(20,20,20,235);"
                                 " border: 1px solid rgba(255,255,255,20); }"));
    setFixedHeight(barHeight);

    m_searchField = new CleanSearchField(this);
    m_searchField->setPlaceholderText(QStringLiteral("Find in terminal…"));
    QFont fieldFont = m_searchField->font();
    fieldFont.setPixelSize(13);
    m_searchField->setFont(fieldFont);
    m_prevButton = makeBarButton(QStringLiteral("‹"), 18, QFont::Light, 1.0, this);
    m_nextButton = makeBarButton(QStringLiteral("›"), 18, QFont::Light, 1.0, this);
    m_matchLabel = new QLabel(this);
    m_matchLabel->setFixedWidth(70);
    m_matchLabel->setStyleSheet(QStringLiteral("color: rgba(255,255,255,115); font-size: 11px;"));
    m_closeButton = makeBarButton(QStringLiteral("✕"), 13, QFont::Normal, 0.55, this);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 8, 0);
    layout->setSpacing(0);
    layout->addWidget(m_searchField, 1);
    layout->addSpacing(8);
    layout->addWidget(m_matchLabel);
    layout->addSpacing(8);
    layout->addWidget(m_nextButton);
    layout->addSpacing(2);
    layout->addWidget(m_prevButton);
    layout->addSpacing(4);
    layout->addWidget(m_closeButton);

    connect(m_searchField, &QLineEdit::textEdited, this, [this] { search(false); });
    connect(m_searchField, &CleanSearchField::enterPressed, this, [this](bool backward) {
        if (!m_searchField->text().isEmpty())
            search(backward);
    });
    connect(m_searchField, &CleanSearchField::escapePressed, this, &TerminalSearchBarView::closeBar);
    connect(m_nextButton, &QToolButton::clicked, this, &TerminalSearchBarView::nextMatch);
    connect(m_prevButton, &QToolButton::clicked, this, &TerminalSearchBarView::prevMatch);
    connect(m_closeButton, &QToolButton::clicked, this, &TerminalSearchBarView::closeBar);
}

void TerminalSearchBarView::search(bool backward)
{
    if (!m_terminalView)
        return;
    const QString text = m_searchField->text();
    if (text.isEmpty()) {
        m_terminalView->clearSearch();
        m_terminalView->clearSelection();
    } else if (backward) {
        m_terminalView->findPrevious(text);
    } else {
        m_terminalView->findNext(text);
    }
    m_matchLabel->clear();
}

void TerminalSearchBarView::nextMatch()
{
    if (!m_searchField->text().isEmpty())
        search(false);
}

void TerminalSearchBarView::prevMatch()
{
    if (!m_searchField->text().isEmpty())
        search(true);
}

void TerminalSearchBarView::closeBar()
{
    if (m_terminalView)
        m_terminalView->clearSearch();
    m_searchField->clear();
    m_matchLabel->clear();
    hide();
    if (m_terminalView)
        m_terminalView->setFocus(Qt::OtherFocusReason);
}

} // namespace obre

#include "moc_TerminalSearchBarView.cpp"
