#pragma once

#include "helm/docs/HelmDocContent.h"

#include <QColor>
#include <QWidget>

class QVBoxLayout;

namespace obre {

// A chart's README in the chart inspector: a one-line placeholder while it loads, when it
// failed or when it is empty, else its sections with their paragraphs, lists, code boxes and
// notices. Inline Markdown is drawn as rich text; nothing is ever fetched for it (images are
// dropped, links open only as web addresses in the browser). It does not scroll by itself.
class HelmMarkdownView : public QWidget {
    Q_OBJECT
public:
    // The inspector's colours: `bg` and `surface` are taken and not drawn; `border` outlines
    // the code boxes.
    HelmMarkdownView(const QColor &bg, const QColor &surface, const QColor &border, QWidget *parent = nullptr);
    void setState(const HelmDocLoadState &state);

    // The rich text of one run of inline Markdown: no images, no raw HTML.
    static QString inlineHtml(const QString &markdown);

private:
    QVBoxLayout *m_layout;
    QColor m_border;
};

} // namespace obre
