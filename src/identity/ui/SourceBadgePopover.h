#pragma once

#include "identity/DataTruth.h"

#include <QFrame>

namespace obre {

// The card that explains where a figure came from: the verdict, then source, command, note and
// the time of the last update. It only presents the record it was made with.
class SourceBadgePopover : public QFrame {
    Q_OBJECT
public:
    explicit SourceBadgePopover(DataTruthSource source, QWidget *parent = nullptr);

    const DataTruthSource &source() const { return m_source; }

    // Its own width kept between 200 and 280, and the height the wrapped note needs there.
    QSize sizeHint() const override;

private:
    const DataTruthSource m_source;
};

} // namespace obre
