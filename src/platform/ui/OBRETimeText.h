#pragma once

#include "core/OBRETime.h"

#include <QLabel>
#include <QTimer>

#include <functional>
#include <optional>

namespace obre {

// A moment shown in one of the OBRETime styles. With `showsTooltip` it carries the full date
// and time as its tooltip (not for the full and raw styles, which show that already); with
// `autoRefresh` a text that changes with time is computed afresh every 30 seconds while the
// label is on screen. All shown labels share one timer, which runs only while one is shown.
class OBRETimeText : public QLabel {
    Q_OBJECT

public:
    static constexpr int refreshIntervalMs = 30'000;

    struct Value {
        std::optional<QDateTime> date;
        OBRETime::Style style = OBRETime::Style::relative;
        bool showsTooltip = false;
        bool autoRefresh = false;
    };

    explicit OBRETimeText(Value value, QWidget *parent = nullptr,
                          std::function<QDateTime()> clock = &QDateTime::currentDateTimeUtc);
    ~OBRETimeText() override;

    const Value &value() const { return m_value; }
    // Whether the text changes with time, so that a refresh is worth its tick.
    bool refreshes() const;
    // The timer every shown label refreshes on.
    static const QTimer &refreshTimer();
    // Whether this label is among those the shared timer refreshes.
    bool isRefreshing() const;

    // Computes the text and tooltip against the clock's current time.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    Value m_value;
    std::function<QDateTime()> m_clock;
};

} // namespace obre
