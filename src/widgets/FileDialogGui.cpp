// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/FileDialogGui.h"

#include <QDir>
#include <QFileDialog>
#include <QSettings>

namespace korvale {

namespace {

FileDialogGui::Handler &handler()
{
    static FileDialogGui::Handler h;
    return h;
}

// "ZIP (*.ZIP)|*.ZIP" as Qt writes a filter: the description, then the pattern
// in parentheses unless the description ends with it already.
QString qtFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0) {
        return filter;
    }
    const QString description = filter.left(bar);
    const QString pattern = filter.mid(bar + 1).trimmed();
    const QString wrapped = QStringLiteral("(") + pattern + QStringLiteral(")");
    return description.trimmed().endsWith(wrapped) ? description.trimmed()
                                                   : description.trimmed() + QStringLiteral(" ") + wrapped;
}

// Qt's file dialog notes its history, its last folder and its view in a
// settings file of Qt's own (~/.config/QtProject.conf) when it goes, and that
// cannot be switched off. Korvale keeps no settings, so the user settings of
// this process are given a place where no file can be made: nothing is read
// from there and nothing is written. Korvale itself uses no QSettings.
void keepNoDialogSettings()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

} // namespace

void FileDialogGui::setHandler(Handler h)
{
    handler() = std::move(h);
}

void FileDialogGui::resetHandler()
{
    handler() = nullptr;
}

QString FileDialogGui::getOpenFileName(QWidget *parent, const Request &request)
{
    if (handler()) {
        return handler()(request);
    }
    keepNoDialogSettings();
    QFileDialog dialog(parent);
    dialog.setObjectName(request.objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The BBS's patterns are upper case; its files on this host may not be.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    QStringList filters;
    for (const QString &filter : request.filters) {
        filters << qtFilter(filter);
    }
    dialog.setNameFilters(filters);
    dialog.setDirectory(request.directory.isEmpty() ? QDir::currentPath() : request.directory);
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

QString FileDialogGui::getExistingDirectory(QWidget *parent, Request request)
{
    request.folder = true;
    if (handler()) {
        return handler()(request);
    }
    keepNoDialogSettings();
    QFileDialog dialog(parent);
    dialog.setObjectName(request.objectName);
    if (!request.caption.isEmpty()) {
        dialog.setWindowTitle(request.caption);
    }
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setDirectory(request.directory.isEmpty() ? QDir::homePath() : request.directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace korvale
