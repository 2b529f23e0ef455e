// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace korvale {

struct BbsState;

// "Print" on page 1: asks whether to print the selected user or the whole user
// base, runs the print dialog (or the preview) and prints the data sheet as one
// job. The whole base is read in large blocks, a page at a time between two
// passes of the event loop, with a progress dialog whose Cancel ends the job.
class UserPrintGui
{
public:
    // The question, with its line breaks written as line feed and carriage return.
    static const QString QuestionText;
    // The file the print dialog offers when no printer is installed, in the
    // documents folder.
    static const QString DefaultFileName;

    // openUser brings a user into the form (0 on success).
    UserPrintGui(BbsState &state, QWidget *parent, std::function<int(std::int32_t)> openUser);
    ~UserPrintGui();

    // selectedRow: the marked user of the list, -1 when none.
    void PrintMain(std::int32_t selectedRow);

private:
    void printSheets(QPrinter *printer, bool single, std::int32_t row);
    QPrinter &printer();

    BbsState &m_state;
    QWidget *m_parent;
    std::function<int(std::int32_t)> m_openUser;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace korvale
