// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace korvale {

// Every file-open dialog of the program goes through here, so tests can answer it.
class FileDialogGui
{
public:
    struct Request
    {
        QString objectName; // the dialog's name
        QString caption; // its title; Qt's own when empty
        QString directory; // where the dialog opens
        QString fileName; // the name it starts with ("*.ZIP")
        QStringList filters; // "description|pattern", in order
        bool folder = false; // a folder is chosen, not a file (getExistingDirectory)
    };
    // The chosen file's full path; empty when the dialog was cancelled.
    using Handler = std::function<QString(const Request &request)>;

    static void setHandler(Handler handler);
    static void resetHandler();

    // The dialogs are Qt's own (not the desktop's), and keep no history: Qt
    // would write one into a settings file (QtProject.conf) of the sysop's,
    // and Korvale writes no settings file at all.
    static QString getOpenFileName(QWidget *parent, const Request &request);
    // A folder dialog (request.folder is set); the chosen folder, or empty.
    static QString getExistingDirectory(QWidget *parent, Request request);
};

} // namespace korvale
