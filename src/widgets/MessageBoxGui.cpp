#include "widgets/MessageBoxGui.h"

#include "dos/Helpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace korvale {

namespace {
MessageBoxGui::Handler &handler()
{
    static MessageBoxGui::Handler h;
    return h;
}
MessageBoxGui::ChoiceHandler &choiceHandler()
{
    static MessageBoxGui::ChoiceHandler h;
    return h;
}
} // namespace

void MessageBoxGui::setChoiceHandler(ChoiceHandler h)
{
    choiceHandler() = std::move(h);
}

MessageBoxGui::ChoiceAnswer MessageBoxGui::choose(QWidget *parent, const Choice &choice)
{
    if (choiceHandler()) {
        return choiceHandler()(choice);
    }
    if (handler()) {
        return { handler()(Kind::Question, QString(), choice.text) ? 0 : -1, false };
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), QString(), QMessageBox::NoButton,
        parent);
    // Line breaks written as LF CR show as one break.
    box.setText(QString(choice.text).remove(u'\r'));
    QList<QAbstractButton *> buttons;
    for (const QString &caption : choice.buttons) {
        buttons << box.addButton(caption, QMessageBox::AcceptRole);
    }
    if (!buttons.isEmpty()) {
        box.setDefaultButton(static_cast<QPushButton *>(buttons.constFirst()));
        // Closing the box (Esc, the title bar) counts as the last button.
        box.setEscapeButton(buttons.constLast());
    }
    QCheckBox *check = nullptr;
    if (!choice.checkBox.isEmpty()) {
        check = new QCheckBox(choice.checkBox, &box);
        box.setCheckBox(check);
    }
    box.exec();
    ChoiceAnswer answer;
    answer.button = static_cast<int>(buttons.indexOf(box.clickedButton()));
    answer.checked = check && check->isChecked();
    return answer;
}

void MessageBoxGui::setHandler(Handler h)
{
    handler() = std::move(h);
}

void MessageBoxGui::resetHandler()
{
    handler() = nullptr;
    choiceHandler() = nullptr;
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

MessageBoxGui::Answer MessageBoxGui::questionWithCancel(QWidget *parent, const QString &text, const QString &title)
{
    if (ProgramEnding()) {
        return Answer::Cancel;
    }
    if (choiceHandler() || handler()) {
        const Choice choice { text, { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel") }, {} };
        switch (choose(parent, choice).button) {
        case 0:
            return Answer::Yes;
        case 1:
            return Answer::No;
        default:
            return Answer::Cancel;
        }
    }
    const QString caption = title.isEmpty() ? QApplication::applicationDisplayName() : title;
    switch (QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
        QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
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
