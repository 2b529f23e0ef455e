#include "widgets/MessageBoxGui.h"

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

bool MessageBoxGui::show(QWidget *parent, Kind kind, const QString &title, const QString &text)
{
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
