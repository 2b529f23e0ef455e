// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/TTPresetsDialog.h"

#include "usereditor/UserPresets.h"
#include "widgets/FixedsysGui.h"
#include "widgets/NamedButtonGui.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvale {

// Offers five radio buttons and hands the pick on as a number in a file. The constructor builds
// the window and wires its two buttons: OK runs writeChoice and then accepts, while Abort only
// rejects and writes nothing. The radio buttons themselves hold the choice, and writeChoice reads
// it back from them through m_presets.
TTPresets::TTPresets(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_path(PresetFileName)
{
    setObjectName(QStringLiteral("TPresets"));
    setWindowTitle(QStringLiteral("Presettings"));
    setFont(fixedsysFont());
    setModal(true);
    setFixedSize(241, 242);

    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("User - Presettings"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *groupLayout = new QVBoxLayout(group);
    for (int k = 1; k <= 5; ++k) {
        auto *button = new QRadioButton(QStringLiteral(" Use Presettings %1").arg(k), group);
        button->setObjectName(QStringLiteral("TUPreset%1").arg(k));
        groupLayout->addWidget(button);
        m_presets[k - 1] = button;
    }
    m_presets[0]->setChecked(true);
    layout->addWidget(group, 1);

    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton *abort = NamedPushButton(QStringLiteral("Abort"), QStringLiteral("CancelBtn"), this);
    buttons->addWidget(ok);
    buttons->addWidget(abort);
    layout->addLayout(buttons);
    // The file is written before accept closes the dialog, so whoever waits for the dialog's
    // result finds the choice already there.
    connect(ok, &QPushButton::clicked, this, [this]() {
        writeChoice();
        accept();
    });
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);
}

void TTPresets::writeChoice()
{
    // 255 remains when no button is checked; with the third one checked, m_presets[2] gives 3.
    int choice = 255;
    for (int k = 1; k <= 5; ++k) {
        if (m_presets[k - 1]->isChecked()) {
            choice = k;
        }
    }
    WritePresetChoice(m_path, choice);
}

} // namespace korvale
