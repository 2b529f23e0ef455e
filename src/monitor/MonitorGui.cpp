// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitor/MonitorGui.h"

#include "widgets/Cp437Gui.h"
#include "widgets/FixedsysGui.h"

#include <QLabel>
#include <QListWidget>

namespace korvale {

// Gives the column lists and their headers one fixed-width look, and converts code page 437 bytes
// for messages. The conversion gathers characters into a run, converts the run at each CR or LF
// and copies that line end itself unconverted.
QString messageTextFromCp437(const std::string &bytes)
{
    QString text;
    std::string run;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            text += fromCp437(run);
            run.clear();
            text += QLatin1Char(c);
        } else {
            run += c;
        }
    }
    // Text after the last line end is still waiting in run.
    return text + fromCp437(run);
}

void setUpColumnList(QListWidget *list)
{
    list->setFont(fixedsysFont());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets Qt measure one line for all, which holds while the lines share one height.
    list->setUniformItemSizes(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

QLabel *makeColumnHeader(const QString &caption, const QString &name, QWidget *parent)
{
    auto *header = new QLabel(caption, parent);
    header->setObjectName(name);
    header->setFont(fixedsysFont());
    header->setFrameShape(QFrame::Panel);
    header->setFrameShadow(QFrame::Raised);
    return header;
}

} // namespace korvale
