/*
 * Declares a wizard step that builds its field rows once and redraws them from the shared import
 * state when that changes.
 */
#pragma once

#include "sessionimport/ImportRows.h"

#include <QWidget>

#include <array>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;

namespace obre {

class SSHImportState;

// The second step: which CSV column feeds each session field.
class MappingStepView : public QWidget {
    Q_OBJECT
public:
    MappingStepView(SSHImportState &state, QWidget *parent = nullptr);

private:
    struct FieldRow {
        QFrame *frame = nullptr;
        QLabel *dot = nullptr;
        QLabel *arrow = nullptr;
        QComboBox *picker = nullptr;
    };
    void refresh();

    SSHImportState &m_state;
    QLabel *m_count;
    QHBoxLayout *m_chips;
    std::array<FieldRow, allImportTargetFields.size()> m_rows;
    // The column names the pickers were last filled with; refresh() compares them to decide on
    // refilling.
    QStringList m_shownHeaders;
};

} // namespace obre
