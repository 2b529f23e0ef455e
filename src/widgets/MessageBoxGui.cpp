#include "widgets/MessageBoxGui.h"

#include "dos/Helpers.h"

#include <QApplication>
#include <QMessageBox>

namespace korvale {

namespace {
MessageBoxGui::Handler &handler()
{
    static MessageBoxGui::Handler h;
    return h;
}
} // namespace

void MessageBoxGui::setHandler(Handler h)
{
    handler() = std::move(h);
}

void MessageBoxGui::resetHandler()
{
    handler() = nullptr;
}

void MessageBoxGui::information(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, Kind::Information, title, text);
}

void MessageBoxGui::warning(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, Kind::Warning, title, text);
}

void MessageBoxGui::error(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, Kind::Error, title, text);
}

bool MessageBoxGui::question(QWidget *parent, const QString &text, const QString &title)
{
    return show(parent, Kind::Question, title, text);
}

void MessageBoxGui::notice(QWidget *parent, const QString &text, const QString &title)
{
    if (ProgramEnding()) {
        return;
    }
    if (handler()) {
        handler()(Kind::Information, title, text);
        return;
    }
    const QString name = QStringLiteral("NoticeBox");
    QMessageBox *box = parent ? parent->findChild<QMessageBox *>(name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!box) {
        box = new QMessageBox(QMessageBox::Information,
            title.isEmpty() ? QApplication::applicationDisplayName() : title, text, QMessageBox::Ok, parent);
        box->setObjectName(name);
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
    } else {
        box->setText(text);
    }
    box->show();
    box->raise();
}

bool MessageBoxGui::show(QWidget *parent, Kind kind, const QString &title, const QString &text)
{
    if (ProgramEnding()) {
        return false;
    }
    if (handler()) {
        return handler()(kind, title, text);
    }
    const QString caption = title.isEmpty() ? QApplication::applicationDisplayName() : title;
    switch (kind) {
    case Kind::Information:
        QMessageBox::information(parent, caption, text, QMessageBox::Ok);
        return true;
    case Kind::Warning:
        QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
        return true;
    case Kind::Error:
        QMessageBox::critical(parent, caption, text, QMessageBox::Ok);
        return true;
    case Kind::Question:
        return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    }
    return false;
}

} // namespace korvale
