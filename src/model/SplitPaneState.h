#pragma once

#include <QUuid>

#include <optional>

namespace obre {

enum class SplitPaneMode { terminal, sftp, tab };

// The window's split view.
struct SplitPaneState {
    static constexpr double paneHeaderHeight = 28;
    static constexpr double dividerWidth = 8;
    static constexpr double minimumPaneWidth = 320;

    SplitPaneMode mode = SplitPaneMode::tab;
    QUuid leftSessionId; // a tab id in the tab mode
    std::optional<QUuid> rightSessionId;
    double dividerFraction = 0.5; // share of the width of the left pane

    // The divider ratio that keeps both panes at least minimumPaneWidth wide (and between
    // 0.2 and 0.8); 0.5 when the width cannot hold two panes.
    static double clampedRatio(double ratio, double totalWidth);
    // The same split with its sides exchanged (mode and divider kept); as it is without a right side.
    SplitPaneState swapped() const;

    bool operator==(const SplitPaneState &) const = default;
};

} // namespace obre
