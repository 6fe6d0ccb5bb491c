/*
 * Writes layout widths as diagnostic lines, to trace which part of a window is too wide. The two
 * width methods remember the last value and stay silent while it is unchanged, until
 * forgetWidths() clears that memory. The window report keeps no such memory and walks the whole
 * widget tree on each call.
 */
#include "helm/ui/HelmLayoutProbes.h"

#include "core/Diagnostics.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace obre {

namespace {
QString whole(double value) { return QString::number(value, 'f', 0); }
} // namespace

void HelmLayoutProbes::forgetWidths()
{
    m_root.reset();
    m_widths.clear();
}

void HelmLayoutProbes::rootWidth(double width)
{
    // An empty optional equals no number, so the first width after a reset is written even when it
    // is 0.
    if (m_root == width)
        return;
    m_root = width;
    diagnostic(u"HELM-LAYOUT", u"geoProposed.w="_s + whole(width));
}

void HelmLayoutProbes::width(const QString &label, double width)
{
    if (const auto known = m_widths.constFind(label); known != m_widths.cend() && *known == width)
        return;
    m_widths.insert(label, width);
    diagnostic(u"HELM-WIDTH", label + u" w="_s + QString::number(width, 'f', 1));
}

void HelmLayoutProbes::scheduleWindowReport(QWidget *view, const QString &tag)
{
    // While a report is pending, further requests are dropped, so the view and tag of the first
    // one are used.
    if (!view || m_reportPending)
        return;
    m_reportPending = true;
    // The view owns these probes: with it gone, the call is dropped.
    QTimer::singleShot(0, view, [this, view, tag] {
        // Cleared before the report runs, so a request made during it is scheduled anew.
        m_reportPending = false;
        windowReport(view, tag);
    });
}

void HelmLayoutProbes::windowReport(const QWidget *view, const QString &tag)
{
    if (!view)
        return;
    const QWidget *window = view->window();
    if (!window->windowHandle()) // not in a window yet
        return;
    diagnostic(u"HELM-WIN", u"%1 contentMinSize.w=%2 frame.w=%3 contentFitting.w=%4"_s.arg(
                                tag, whole(window->minimumWidth()), whole(window->frameGeometry().width()),
                                whole(window->sizeHint().width())));
    // Depth first, the last child examined next.
    QList<const QWidget *> stack{window};
    int index = 0;
    // Stays -1 in the closing line when no class name matched.
    double widestHosting = -1;
    while (!stack.isEmpty()) {
        const QWidget *widget = stack.takeLast();
        // Views that host another framework's content say so in their class name.
        if (QLatin1StringView(widget->metaObject()->className()).contains("Hosting"_L1))
            widestHosting = std::max(widestHosting, double(widget->sizeHint().width()));
        if (const auto *scroll = qobject_cast<const QAbstractScrollArea *>(widget)) {
            const double clip = scroll->viewport()->width();
            // Other scroll areas, such as item views, have no document widget: their three
            // document widths read -1 and the overflow false.
            const auto *area = qobject_cast<const QScrollArea *>(scroll);
            const QWidget *document = area ? area->widget() : nullptr;
            const double frame = document ? document->width() : -1;
            const double fitting = document ? document->sizeHint().width() : -1;
            const double intrinsic = document ? document->minimumSizeHint().width() : -1;
            // Half a pixel of tolerance: a clip of 400 with a document of 400 gives false, with
            // 401 true.
            diagnostic(u"HELM-SCROLL", u"#%1 clip.w=%2 doc.frame.w=%3 doc.fitting.w=%4 doc.intrinsic.w=%5 docOverflowsClip=%6"_s.arg(
                                           QString::number(index++), whole(clip), whole(frame), whole(fitting),
                                           whole(intrinsic), document && frame > clip + 0.5 ? u"true"_s : u"false"_s));
        }
        // Children include layouts and other plain objects, which the cast skips; dialogs and
        // popups are windows of their own and stay out of the survey.
        for (const QObject *child : widget->children())
            if (const auto *w = qobject_cast<const QWidget *>(child); w && !w->isWindow())
                stack.append(w);
    }
    diagnostic(u"HELM-WIN", tag + u" widestHostingFitting.w="_s + whole(widestHosting));
}

} // namespace obre
