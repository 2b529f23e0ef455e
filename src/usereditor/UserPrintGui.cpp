// SPDX-License-Identifier: GPL-3.0-or-later
#include "usereditor/UserPrintGui.h"

#include "bbsfiles/BbsState.h"
#include "bbsfiles/UserBase.h"
#include "dos/DosError.h"
#include "dos/DosFile.h"
#include "dos/WaitHelpers.h"
#include "usereditor/PrinterCanvasGui.h"
#include "usereditor/UserSheet.h"
#include "widgets/MessageBoxGui.h"
#include "widgets/PrintDialogGui.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvale {

namespace {

// Records read from USERS.DAT at a time while the whole base prints.
constexpr std::int32_t ReadBlockRecords = 1024;

// Reads records first .. first + count - 1; the number of whole records read,
// or -1 when the user base cannot be opened.
std::int32_t readUserBlock(
    const Board &board, std::int32_t first, std::int32_t count, std::vector<UserRecord> &records)
{
    DosFile file;
    if (OpenUserBase(board, UserBasePurpose::Reading, file) != DosOk) {
        return -1;
    }
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(count) * UserRecord::Size);
    const std::size_t got
        = file.readAt(static_cast<std::int64_t>(first) * static_cast<std::int64_t>(UserRecord::Size),
            raw.data(), raw.size());
    const auto whole = static_cast<std::int32_t>(got / UserRecord::Size);
    records.resize(static_cast<std::size_t>(whole));
    for (std::int32_t i = 0; i < whole; ++i) {
        std::memcpy(records[static_cast<std::size_t>(i)].data(),
            raw.data() + static_cast<std::size_t>(i) * UserRecord::Size, UserRecord::Size);
    }
    return whole;
}

// With no printer installed the print dialog can only print to a file, and
// it would offer a folder (the home folder) as that file's name: it offers
// korvale-users.pdf in the documents folder instead (in the home folder when
// there is no documents folder). A name the sysop chose stays.
void offerFileName(QPrinter &printer)
{
    if (!printer.outputFileName().isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty()) {
        return;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    printer.setOutputFileName(QDir(folder).filePath(UserPrintGui::DefaultFileName));
}

// Why a job could not start, for the sysop.
QString notStartedText(const QPrinter &printer)
{
    const QString start = QStringLiteral("Printing could not start: ");
    if (!printer.outputFileName().isEmpty()) {
        return start + printer.outputFileName() + QStringLiteral(" cannot be written.");
    }
    if (!printer.printerName().isEmpty()) {
        return start + QStringLiteral("the printer ") + printer.printerName()
            + QStringLiteral(" did not take the job.");
    }
    return start + QStringLiteral("no printer is installed here. Print to a file (PDF) instead.");
}

} // namespace

const QString UserPrintGui::DefaultFileName = QStringLiteral("korvale-users.pdf");

const QString UserPrintGui::QuestionText = QStringLiteral("     PRINT USERDATA \n\r\n\r"
                                                          "     YES = PRINT only the selected user       \n\r"
                                                          "     ALL = PRINT the complette userbase       ");

UserPrintGui::UserPrintGui(BbsState &state, QWidget *parent, std::function<int(std::int32_t)> openUser)
    : m_state(state)
    , m_parent(parent)
    , m_openUser(std::move(openUser))
{
}

UserPrintGui::~UserPrintGui() = default;

QPrinter &UserPrintGui::printer()
{
    // Made on first use and kept, so the dialog's choices last for the session.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(QStringLiteral("Velmora Korvale user data"));
    }
    return *m_printer;
}

void UserPrintGui::PrintMain(std::int32_t selectedRow)
{
    MessageBoxGui::Choice question;
    question.text = QuestionText;
    question.buttons = { QStringLiteral("&Yes"), QStringLiteral("&All") };
    question.checkBox = QStringLiteral("Preview before printing");
    const MessageBoxGui::ChoiceAnswer answer = MessageBoxGui::choose(m_parent, question);
    // Only Yes picks the single user; All, or closing the box, the whole base.
    const bool single = answer.button == 0;
    offerFileName(printer());
    if (answer.checked) {
        PrintDialogGui::preview(m_parent, printer(),
            [this, single, selectedRow](QPrinter *target) { printSheets(target, single, selectedRow); });
        return;
    }
    if (!PrintDialogGui::exec(m_parent, printer())) {
        return;
    }
    printSheets(&printer(), single, selectedRow);
}

void UserPrintGui::printSheets(QPrinter *target, bool single, std::int32_t row)
{
    QPainter painter;
    if (!painter.begin(target)) {
        MessageBoxGui::warning(m_parent, notStartedText(*target));
        return;
    }
    PrinterCanvasGui canvas(painter, *target);
    UserSheet sheet(canvas);
    sheet.start();

    if (single) {
        // A user that cannot be read is not printed under its number with the
        // data of the user the form showed before.
        const bool read = row >= 0 && m_state.userCount > 0 && m_openUser(row) == 0;
        if (read) {
            sheet.UserPrint(1, row + 1, 1, m_state.currentUser);
        }
        painter.end();
        if (!read && row >= 0 && m_state.userCount > 0) {
            MessageBoxGui::information(m_parent,
                QStringLiteral("<<< USERS.DAT can't be read: user %1 is not printed >>>").arg(row + 1));
        }
        return;
    }

    const std::int32_t count = m_state.userCount;
    QProgressDialog progress(QStringLiteral("Printing the user data sheets ..."), QStringLiteral("Cancel"), 0,
        std::max(count, 1), m_parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    std::vector<UserRecord> block;
    std::int32_t printed = 0;
    bool failed = false;
    bool cancelled = false;
    int shownPage = sheet.page();
    while (printed < count && !cancelled) {
        const std::int32_t wanted = std::min(ReadBlockRecords, count - printed);
        const std::int32_t got = readUserBlock(m_state.board, printed, wanted, block);
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        for (std::int32_t i = 0; i < got && !cancelled; ++i) {
            sheet.addUser(printed + 1, block[static_cast<std::size_t>(i)]);
            ++printed;
            if (sheet.page() != shownPage) {
                // A page is done: let the window paint and Cancel be pressed.
                shownPage = sheet.page();
                progress.setValue(printed);
                Delay(0);
                cancelled = progress.wasCanceled() || ProgramEnding();
            }
        }
    }
    if (cancelled) {
        target->abort();
    }
    painter.end();
    progress.close();
    // As after opening every user on the way: the form shows the last one printed.
    if (printed > 0) {
        m_openUser(printed - 1);
    }
    if (failed) {
        MessageBoxGui::information(m_parent,
            QStringLiteral("<<< USERS.DAT can't be read: printing stopped after user %1 >>>").arg(printed));
    }
}

} // namespace korvale
