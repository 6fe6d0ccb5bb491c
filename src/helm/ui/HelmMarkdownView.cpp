#include "helm/ui/HelmMarkdownView.h"

#include "platform/ui/HairlineOutline.h"

#include "helm/ui/HelmPanelParts.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace obre {

namespace {

using namespace helmParts::palette;


// A document that loads no resource at all, wherever the address points.
class OfflineDocument : public QTextDocument {
protected:
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

// The text as Markdown whose block syntax is written out literally: a README line such as
// "1. first", "# of pods" or "> note" stays a line of text, and its line breaks and leading
// blanks stay as they were. Inline syntax (emphasis, code, links) is left alone.
QString inlineOnly(const QString &markdown)
{
    static const QRegularExpression numbered(u"^(\\d{1,9})([.)])"_s);
    // Headings, quotes, setext underlines, table rows, list bullets, rules, fences and link
    // definitions; emphasis or a code span at the start of a line is no block.
    static const QRegularExpression blockStart(
        u"^(?:[#>=|]|[-*+](?:[ \\t]|$)|([-*_])(?:[ \\t]*\\1){2,}[ \\t]*$|```|~~~|\\[[^\\]]+\\]:)"_s);
    QStringList lines = markdown.split(u'\n');
    for (QString &line : lines) {
        qsizetype blanks = 0;
        while (blanks < line.size() && (line[blanks] == u' ' || line[blanks] == u'\t'))
            ++blanks;
        QString rest = line.mid(blanks);
        if (const auto match = numbered.match(rest); match.hasMatch())
            rest.insert(match.capturedEnd(1), u'\\');
        else if (blockStart.match(rest).hasMatch())
            rest.prepend(u'\\');
        // Non-breaking blanks: an indented line is not a code block and keeps its indent.
        line = QString(blanks, QChar(0x00A0)) + rest;
    }
    return lines.join(u"  \n"_s);
}

QLabel *inlineText(const QString &markdown, bool selectable)
{
    auto *label = new QLabel(HelmMarkdownView::inlineHtml(markdown));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(helmParts::font(11));
    label->setStyleSheet(u"color: %1; background: transparent;"_s.arg(helmParts::rgba(helmParts::whiteLevel(0.72))));
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse
                                              : Qt::LinksAccessibleByMouse);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString &link) {
        const QUrl url(link);
        if (url.scheme() == "https"_L1 || url.scheme() == "http"_L1)
            QDesktopServices::openUrl(url);
    });
    return label;
}

// The baseline of a rich-text label's first line, from its top: the line's tallest font
// decides, a code span's as well as the text's. Measured unwrapped, as a list item's first
// line mostly is.
int firstBaseline(const QLabel *label)
{
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setDocumentMargin(0);
    document.setHtml(label->text());
    (void)document.size(); // lays it out
    const QTextBlock block = document.begin();
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return QFontMetrics(label->font()).ascent();
    const QTextLine line = layout->lineAt(0);
    return qRound(document.documentLayout()->blockBoundingRect(block).top() + line.y() + line.ascent());
}

QWidget *placeholder(QWidget *lead, const QString &message, int padV)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, padV, 0, padV);
    layout->setSpacing(8);
    layout->addWidget(lead);
    layout->addWidget(helmParts::text(message, 11, muted), 1);
    return row;
}

QWidget *codeBlock(const QString &source, const std::optional<QString> &lang, const QColor &border)
{
    auto *box = new QWidget;
    box->setObjectName(u"HelmCodeBlock"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#HelmCodeBlock { background: rgba(0,0,0,0.35); border: none; border-radius: 6px; }"_s);
    HairlineOutline::apply(box, border, 6);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (lang && !lang->isEmpty()) {
        auto *header = helmParts::text(lang->toLower(), 9, muted, QFont::Medium);
        header->setContentsMargins(10, 7, 10, 2);
        column->addWidget(header);
    }
    auto *code = helmParts::text(source, 10, helmParts::whiteLevel(0.68));
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    code->setContentsMargins(10, 8, 10, 8);
    // Long lines scroll sideways instead of wrapping.
    auto *scroll = new QScrollArea;
    scroll->setWidget(code);
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea { background: transparent; border: none; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    code->adjustSize();
    scroll->setFixedHeight(code->sizeHint().height());
    column->addWidget(scroll);
    return box;
}

QWidget *notice(HelmNoticeKind kind, const QString &text)
{
    struct Look {
        const char *title;
        const char *symbol;
        QColor color;
    };
    const Look look = [kind]() -> Look {
        switch (kind) {
        case HelmNoticeKind::note:
            return {"NOTE", "info.circle", QColor::fromRgbF(0.38f, 0.65f, 0.98f)};
        case HelmNoticeKind::warning:
            return {"WARNING", "exclamationmark.triangle", QColor::fromRgbF(0.98f, 0.77f, 0.30f)};
        case HelmNoticeKind::important:
            return {"IMPORTANT", "exclamationmark.circle.fill", QColor::fromRgbF(0.98f, 0.45f, 0.45f)};
        case HelmNoticeKind::tip:
            break;
        }
        return {"TIP", "lightbulb", QColor::fromRgbF(0.30f, 0.78f, 0.60f)};
    }();
    auto *box = new QWidget;
    box->setObjectName(u"HelmNotice"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(u"#HelmNotice { background: %1; border: none; border-radius: 7px; }"_s.arg(
        helmParts::rgba(look.color, 0.08)));
    QColor outline = look.color;
    outline.setAlphaF(0.25);
    HairlineOutline::apply(box, outline, 7);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    // A 16-wide column with the symbol centred in it, one point below the top.
    auto *icon = helmParts::symbol(QString::fromLatin1(look.symbol), 12, look.color);
    icon->setFixedSize(16, icon->height() + 1);
    icon->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(helmParts::text(QString::fromLatin1(look.title), 9, look.color, QFont::Bold, 0.5));
    texts->addWidget(inlineText(text, false));
    row->addLayout(texts, 1);
    return box;
}

QWidget *listBlock(const QStringList &items, bool ordered)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    int number = 0;
    for (const QString &item : items) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel *mark = ordered ? helmParts::text(QString::number(++number) + u'.', 10, muted)
                               : helmParts::text(u"•"_s, 10, muted);
        if (ordered) {
            mark->setMinimumWidth(16);
            mark->setAlignment(Qt::AlignRight | Qt::AlignTop);
        }
        QLabel *text = inlineText(item, true);
        // A box layout has no baseline alignment: both stand at the top, and the smaller mark is
        // lowered onto the first line's baseline.
        mark->setContentsMargins(0, std::max(0, firstBaseline(text) - QFontMetrics(mark->font()).ascent()), 0, 0);
        row->addWidget(mark, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    return list;
}

QWidget *block(const HelmDocBlock &b, const QColor &border)
{
    switch (b.kind) {
    case HelmDocBlock::Kind::paragraph:
        return inlineText(b.text, true);
    case HelmDocBlock::Kind::code:
        return codeBlock(b.text, b.lang, border);
    case HelmDocBlock::Kind::bullets:
        return listBlock(b.items, false);
    case HelmDocBlock::Kind::orderedItems:
        return listBlock(b.items, true);
    case HelmDocBlock::Kind::notice:
        break;
    }
    return notice(b.notice, b.text);
}

QWidget *section(const HelmDocContent::Section &s, const QColor &border)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (!s.heading.isEmpty()) {
        QLabel *heading = s.level == 2   ? helmParts::text(s.heading, 13, primary, QFont::DemiBold)
                          : s.level == 3 ? helmParts::text(s.heading, 12, primary, QFont::Medium)
                                         : helmParts::text(s.heading, 11, helmParts::whiteLevel(0.75), QFont::Medium);
        heading->setWordWrap(true);
        column->addWidget(heading);
    }
    for (const HelmDocBlock &b : s.blocks)
        column->addWidget(block(b, border));
    return box;
}

} // namespace

HelmMarkdownView::HelmMarkdownView(const QColor &, const QColor &, const QColor &border, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_border(border)
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(20);
}

QString HelmMarkdownView::inlineHtml(const QString &markdown)
{
    OfflineDocument document;
    document.setMarkdown(inlineOnly(markdown), QTextDocument::MarkdownFeatures(int(QTextDocument::MarkdownDialectGitHub)
                                                                  | int(QTextDocument::MarkdownNoHTML)));
    QString html = document.toHtml();
    // No image is ever shown, so none is ever asked for.
    static const QRegularExpression images(u"<img\\b[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    html.remove(images);
    // The body alone: the document's own font would override the label's.
    const qsizetype open = html.indexOf(u"<body"_s);
    const qsizetype start = open < 0 ? -1 : html.indexOf(u'>', open);
    const qsizetype end = html.lastIndexOf(u"</body>"_s);
    if (start >= 0 && end > start)
        html = html.mid(start + 1, end - start - 1).trimmed();
    // The head's rule that keeps runs of blanks and tabs is gone with it: each paragraph
    // carries it itself.
    html.replace(u"<p style=\""_s, u"<p style=\"white-space:pre-wrap;"_s);
    return html;
}

void HelmMarkdownView::setState(const HelmDocLoadState &state)
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    switch (state.phase) {
    case HelmDocLoadState::Phase::idle:
        break;
    case HelmDocLoadState::Phase::loading:
        m_layout->addWidget(placeholder(helmParts::spinner(11), u"Loading documentation…"_s, 8));
        break;
    case HelmDocLoadState::Phase::failed:
        m_layout->addWidget(
            placeholder(helmParts::symbol(u"exclamationmark.triangle"_s, 11, muted), u"Documentation unavailable."_s, 6));
        break;
    case HelmDocLoadState::Phase::empty:
        m_layout->addWidget(placeholder(helmParts::symbol(u"doc.questionmark"_s, 12, muted),
                                        u"No documentation available for this chart."_s, 6));
        break;
    case HelmDocLoadState::Phase::loaded:
        for (const HelmDocContent::Section &s : state.content->sections)
            m_layout->addWidget(section(s, m_border));
        break;
    }
    setVisible(state.phase != HelmDocLoadState::Phase::idle);
}

} // namespace obre

#include "moc_HelmMarkdownView.cpp"
