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
    QString text = QStringLiteral("Korvale cannot keep the owner of what it replaces:\n");
    for (const std::string &line : lost) {
        text += QString::fromLocal8Bit(line.c_str()) + QLatin1Char('\n');
    }
    text += QStringLiteral(
        "The new files will belong to %1, and the BBS may no longer be able to write them.\n"
        "Go on all the same?")
                .arg(QString::fromLocal8Bit(DescribeOwnUser().c_str()));
    if (!MessageBoxGui::question(parent, text)) {
        return false;
    }
    consent = std::make_unique<OwnerChangeConsent>();
    return true;
}

} // namespace korvale
