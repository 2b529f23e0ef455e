// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QRadioButton;

namespace korvale {

// The presets dialog ("Presettings"): the sysop picks one of the five user
// presets of the configuration. OK hands the choice over through Preset.Tmp; the
// dialog keeps the last choice from one showing to the next.
class TTPresets : public QDialog
{
    Q_OBJECT
public:
    explicit TTPresets(QWidget *parent = nullptr);

    // Where the choice is written (Preset.Tmp in the current directory).
    void setPresetFilePath(const std::string &path) { m_path = path; }
    const std::string &presetFilePath() const { return m_path; }

    // "OK": the chosen preset (255 for none) into the preset file.
    void writeChoice();

private:
    std::string m_path;
    QRadioButton *m_presets[5] = {};
};

} // namespace korvale
