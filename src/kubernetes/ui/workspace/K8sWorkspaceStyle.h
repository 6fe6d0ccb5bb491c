#pragma once

#include "kubernetes/ui/inspector/InspStyle.h"

#include <QColor>
#include <QString>

namespace obre::k8sstyle {

// The workspace's palette, the one its inspectors draw with.
using InspStyle::accent;
using InspStyle::border;
using InspStyle::error;
using InspStyle::healthy;
using InspStyle::panel;
using InspStyle::primary;
using InspStyle::secondary;
using InspStyle::tertiary;
using InspStyle::warning;

// "rgba(52,55,63,0.5)" for a style sheet.
QString css(const QColor &color, double opacity = 1.0);

} // namespace obre::k8sstyle
