// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PrintDialogGui.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>

namespace korvale {

namespace {

// Keeps one handler for the whole process, empty at first, which decides whether Qt's own dialogs
// open at all. While it is set, exec returns its answer and preview hands it the paint function,
// and no dialog is created.
PrintDialogGui::Handler &handler()
{
    static PrintDialogGui::Handler h;
    return h;
}

} // namespace

void PrintDialogGui::setHandler(Handler h)
{
    handler() = std::move(h);
}

void PrintDialogGui::resetHandler()
{
    handler() = nullptr;
}

bool PrintDialogGui::exec(QWidget *parent, QPrinter &printer)
{
    if (handler()) {
        return handler()(Kind::Print, printer, Paint());
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    return dialog.exec() == QDialog::Accepted;
}

void PrintDialogGui::preview(QWidget *parent, QPrinter &printer, const Paint &paint)
{
    if (handler()) {
        handler()(Kind::Preview, printer, paint);
        return;
    }
    QPrintPreviewDialog dialog(&printer, parent);
    // Wide enough for the whole tool bar, Print at its end included.
    QSize size = dialog.sizeHint().expandedTo(QSize(960, 720));
    // The screen has the last word over the 960 by 720 minimum: with 800 by 600 available, the
    // dialog becomes 800 by 600.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size());
    }
    dialog.resize(size);
    // Holding paint by reference is enough, since exec below returns only after the dialog is
    // done.
    QObject::connect(
        &dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&paint](QPrinter *p) { paint(p); });
    dialog.exec();
}

} // namespace korvale
