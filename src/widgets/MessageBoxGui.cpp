// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MessageBoxGui.h"

#include "dos/WaitHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QWindow>

#include <QPushButton>
#include <algorithm>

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
// The open notice boxes, by parent: the notices that replace their text, and
// the adding notices, which have boxes of their own.
using NoticeBoxes = QHash<QWidget *, QPointer<QMessageBox>>;
NoticeBoxes &noticeBoxes(bool adding)
{
    static NoticeBoxes open;
    static NoticeBoxes openAdding;
    return adding ? openAdding : open;
}
// Where the other notice boxes shown now stand, so that a box is placed
// clear of them.
QList<QRect> otherNoticePlaces(const QWidget *box)
{
    QList<QRect> places;
    for (const bool adding : { false, true }) {
        for (const QPointer<QMessageBox> &other : std::as_const(noticeBoxes(adding))) {
            if (other && other != box && other->isVisible()) {
                places << other->frameGeometry();
            }
        }
    }
    return places;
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
    // The list keeps the order of the captions, so with three of them Esc answers 2. A button that
    // is not in the list, such as the one Qt adds when there are no captions, gives -1.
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
    // Cleared here as well, since the choice handler has no reset of its own.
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

MessageBoxGui::Answer MessageBoxGui::questionWithCancel(
    QWidget *parent, const QString &text, const QString &title)
{
    if (ProgramEnding()) {
        return Answer::Cancel;
    }
    if (choiceHandler() || handler()) {
        const Choice choice { text, { QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel") },
            {} };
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
    switch (QMessageBox::question(
        parent, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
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
    showNotice(parent, text, title, false);
}

void MessageBoxGui::noticeAdding(QWidget *parent, const QString &text, const QString &title)
{
    showNotice(parent, text, title, true);
}

void MessageBoxGui::showNotice(QWidget *parent, const QString &text, const QString &title, bool adding)
{
    if (ProgramEnding()) {
        return;
    }
    if (handler()) {
        handler()(Kind::Information, title, text);
        return;
    }
    // The open box of this parent, kept as the notice of that parent; the
    // adding notices have boxes of their own.
    QPointer<QMessageBox> &box = noticeBoxes(adding)[parent];
    if (box && box->isVisible()) {
        const QString shown = box->text();
        if (adding) {
            QStringList lines = shown.split(QLatin1Char('\n'));
            const qsizetype before = lines.size();
            for (const QString &line : text.split(QLatin1Char('\n'))) {
                if (!lines.contains(line)) {
                    lines << line;
                }
            }
            if (lines.size() != before) {
                box->setText(lines.join(QLatin1Char('\n')));
                box->adjustSize();
                placeBeside(box, parent ? parent->window() : nullptr);
            }
        } else if (shown != text) {
            box->setText(text);
        }
        // An unchanged warning stays where the sysop left it, behind or not.
        return;
    }
    if (!box) {
        box = new QMessageBox(QMessageBox::Information,
            title.isEmpty() ? QApplication::applicationDisplayName() : title, text, QMessageBox::Ok, parent);
        box->setObjectName(QStringLiteral("NoticeBox"));
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The box does not take the keyboard: the window's keys (F1..F8,
        // Esc, Alt+X) keep working while it is shown, and its OK gives the
        // keyboard back.
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        if (QWidget *main = parent ? parent->window() : nullptr) {
            QObject::connect(box, &QMessageBox::finished, main, [main]() { main->activateWindow(); });
            // Nor when the window system hands it the keyboard anyway (on
            // showing, or when a modal dialog closes): it goes on to the
            // modal dialog open then, or to the window. Its OK still takes a
            // click. (A window that accepts no focus at all would leave the
            // keyboard with no window under some window managers.)
            const QPointer<QMessageBox> shown = box;
            QObject::connect(qApp, &QGuiApplication::focusWindowChanged, box, [shown, main](QWindow *focus) {
                if (!shown || !focus || focus != shown->windowHandle()) {
                    return;
                }
                QWidget *modal = QApplication::activeModalWidget();
                QWidget *back = modal && modal != shown ? modal : main;
                if (back->isVisible()) {
                    back->activateWindow();
                }
            });
        }
    } else {
        box->setText(text);
    }
    box->adjustSize();
    placeBeside(box, parent ? parent->window() : nullptr);
    box->show();
}

void MessageBoxGui::placeBeside(QWidget *box, QWidget *window)
{
    // Beside the window where the screen has room, so that the box covers
    // nothing of the form; else in a corner of the screen.
    if (!window) {
        return;
    }
    const QScreen *screen = window->screen();
    if (!screen) {
        return;
    }
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    const QSize size = box->frameGeometry().size().expandedTo(box->sizeHint());
    QPoint at(frame.right() + 8, frame.top());
    if (at.x() + size.width() > room.right()) {
        at.setX(frame.left() - 8 - size.width());
    }
    if (at.x() < room.left()) {
        at = QPoint(room.right() - size.width(), room.bottom() - size.height());
    }
    const int lowest = std::max(room.top(), room.bottom() - size.height());
    at.setY(std::clamp(at.y(), room.top(), lowest));
    // Clear of the other notices shown now: below them while the screen has
    // room, else above them, so that each one can be read.
    const QList<QRect> others = otherNoticePlaces(box);
    QRect place(at, size);
    for (qsizetype tries = 0; tries <= others.size(); ++tries) {
        const auto covered
            = std::find_if(others.begin(), others.end(), [&](const QRect &other) { return other.intersects(place); });
        if (covered == others.end()) {
            break;
        }
        place.moveTop(covered->bottom() + 8);
    }
    if (place.top() > lowest) {
        int highest = at.y();
        for (const QRect &other : others) {
            if (other.intersects(QRect(QPoint(place.left(), room.top()), QSize(size.width(), room.height())))) {
                highest = std::min(highest, other.top());
            }
        }
        place.moveTop(std::max(room.top(), highest - 8 - size.height()));
    }
    box->move(place.topLeft());
}

bool MessageBoxGui::show(QWidget *parent, Kind kind, const QString &title, const QString &text)
{
    // Tested before the handler, so an installed handler is not asked either once the program is
    // ending.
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
    // Every Kind returns inside the switch; a value outside the enumeration counts as No.
    return false;
}

} // namespace korvale
