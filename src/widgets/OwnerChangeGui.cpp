// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/OwnerChangeGui.h"

#include "widgets/MessageBoxGui.h"

#include <QString>

namespace korvale {

bool ConfirmOwnerChange(
    QWidget *parent, const std::vector<std::string> &dosPaths, std::unique_ptr<OwnerChangeConsent> &consent)
{
    consent.reset();
    const std::vector<std::string> lost = OwnersNotKept(dosPaths);
    if (lost.empty()) {
        return true;
    }
    // Each file says what its new one keeps and what not, and what is left of
    // its owner's right to write it.
    QString text = QStringLiteral("Korvale cannot keep the owner, group and mode of all it replaces:\n");
    for (const std::string &line : lost) {
        text += QString::fromLocal8Bit(line.c_str()) + QLatin1Char('\n');
    }
    text += QStringLiteral("Go on all the same?");
    if (!MessageBoxGui::question(parent, text)) {
        return false;
    }
    consent = std::make_unique<OwnerChangeConsent>();
    return true;
}

} // namespace korvale
