#pragma once

#include <QString>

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

    static void information(QWidget *parent, const QString &text, const QString &title = QString());
    static void warning(QWidget *parent, const QString &text, const QString &title = QString());
    static void error(QWidget *parent, const QString &text, const QString &title = QString());
    // A Yes/No question; true for Yes.
    static bool question(QWidget *parent, const QString &text, const QString &title = QString());
    // An information box with an OK button that does not wait for the OK: the
    // caller goes on at once. While the box of this parent is still open, a
    // newer notice replaces its text instead of opening a second box. Tests see
    // it as an information box.
    static void notice(QWidget *parent, const QString &text, const QString &title = QString());

private:
    static bool show(QWidget *parent, Kind kind, const QString &title, const QString &text);
};

} // namespace korvale
