// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace korvale {

// Every message box of the program goes through here. The real boxes are
// QMessageBox; tests install a handler that records the text and answers.
class MessageBoxGui
{
public:
    enum class Kind { Information, Warning, Error, Question };
    // Returns true for OK/Yes. Shown boxes are modal, except notices. While the
    // program ends no box is shown (the answer is No).
    using Handler = std::function<bool(Kind kind, const QString &title, const QString &text)>;

    static void setHandler(Handler handler);
    static void resetHandler();

    // A question with buttons of its own and, when checkBox is not empty, a
    // check box below the text.
    struct Choice {
        QString text;
        QStringList buttons; // captions, the first is the default
        QString checkBox;
    };
    struct ChoiceAnswer {
        int button = -1; // the index of the button pressed; -1 when the box was closed
        bool checked = false;
    };
    using ChoiceHandler = std::function<ChoiceAnswer(const Choice &choice)>;
    // Tests answer choices here; without a choice handler, a plain handler
    // answers them as a question (true: the first button, false: closed).
    static void setChoiceHandler(ChoiceHandler handler);
    static ChoiceAnswer choose(QWidget *parent, const Choice &choice);

    static void information(QWidget *parent, const QString &text, const QString &title = QString());
    static void warning(QWidget *parent, const QString &text, const QString &title = QString());
    static void error(QWidget *parent, const QString &text, const QString &title = QString());
    // A Yes/No question; true for Yes.
    static bool question(QWidget *parent, const QString &text, const QString &title = QString());
    // A question with Yes, No and Cancel. Closing the box is Cancel, and so is
    // every answer while the program ends. Tests answer it as a choice of the
    // buttons "Yes", "No", "Cancel" (or with a plain handler: true Yes, false
    // Cancel).
    enum class Answer { Yes, No, Cancel };
    static Answer questionWithCancel(QWidget *parent, const QString &text, const QString &title = QString());
    // An information box with an OK button that does not wait for the OK: the
    // caller goes on at once. It does not take the keyboard and stands beside
    // the window. While the box of this parent is still open, a newer notice
    // replaces its text instead of opening a second box, and the same text
    // leaves it as it is. Tests see it as an information box.
    static void notice(QWidget *parent, const QString &text, const QString &title = QString());
    // A notice of events, each of which the sysop must get to read: while
    // its box is still open, a newer text is added below the ones it shows
    // (a text it shows already is not added again). It is a box of its own,
    // which the notices above never replace.
    static void noticeAdding(QWidget *parent, const QString &text, const QString &title = QString());

private:
    static void showNotice(QWidget *parent, const QString &text, const QString &title, bool adding);
    static void placeBeside(QWidget *box, QWidget *window);
    static bool show(QWidget *parent, Kind kind, const QString &title, const QString &text);
};

} // namespace korvale
