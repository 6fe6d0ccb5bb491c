#pragma once

#include "security/HostTrustManager.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace obre {

// The fingerprint card under the host trust alert: the primary fingerprint, a note, and
// (with more than one key) a disclosure of the other offered key types.
class FingerprintCardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int collapsedHeight = 86;
    static constexpr int expandedHeight = 130;

    FingerprintCardView(const std::optional<HostTrustManager::ParsedFingerprint> &primary,
                        const QList<HostTrustManager::ParsedFingerprint> &fingerprints, int width,
                        QWidget *parent = nullptr);

    bool isExpanded() const { return m_isExpanded; }
    QLineEdit *primaryField() const { return m_primaryField; }
    QLabel *detailsLabel() const { return m_detailsLabel; }
    QPushButton *disclosureButton() const { return m_disclosureBtn; }

    QSize sizeHint() const override;

public slots:
    void toggleDetails();

private:
    int m_viewWidth;
    bool m_isExpanded = false;
    QLineEdit *m_primaryField = nullptr;
    QLabel *m_detailsLabel = nullptr;
    QPushButton *m_disclosureBtn = nullptr;
};

} // namespace obre
