// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"
#include "TestSupport.h"
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QStyleFactory>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace korvale;

namespace {

// A dark theme as a desktop switches it on: dark backgrounds, near-white text.
QPalette darkPalette()
{
    QPalette dark;
    // All three groups get the same colours, so a lookup gives the same answer whether the window
    // is active, inactive or disabled. Window (0x35) and Base (0x20) differ, which lets
    // paletteChangeIsFollowed() tell which of the two a grid has taken.
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        dark.setColor(group, QPalette::Window, QColor(0x35, 0x35, 0x35));
        dark.setColor(group, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        dark.setColor(group, QPalette::Base, QColor(0x20, 0x20, 0x20));
        dark.setColor(group, QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
        dark.setColor(group, QPalette::Button, QColor(0x40, 0x40, 0x40));
        dark.setColor(group, QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        dark.setColor(group, QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
        dark.setColor(group, QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    }
    return dark;
}

// What a screen reader announces a control by: its name, or for a combo box,
// whose name is the item it shows, the control that labels it.
QString accessibleName(QWidget *control)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(control);
    // Without an interface the control counts as unnamed: the empty string makes
    // everyListGridAndComboIsNamed() report it, where a null pointer would crash.
    if (!face) {
        return {};
    }
    if (qobject_cast<QComboBox *>(control)) {
        const auto labels = face->relations(QAccessible::Label);
        // Only the first labelling control is asked. A combo without one gives a null string,
        // which the callers treat as empty.
        return labels.isEmpty() ? QString() : labels.constFirst().first->text(QAccessible::Name);
    }
    return face->text(QAccessible::Name);
}

// A combo's own popup list is the combo's part, named with it.
bool insideCombo(const QWidget *control)
{
    // The walk starts at the parent, so a combo does not count as lying inside itself; only
    // widgets below one do, at whatever depth.
    for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QComboBox *>(w)) {
            return true;
        }
    }
    return false;
}

} // namespace

// Checks what the window offers through Qt's accessibility interface, its palette and its focus
// chain. The tests build a BoardWindow over three sample users for each data row, so a row does
// not depend on what an earlier one left in the window.
class TestLooks : public QObject
{
    Q_OBJECT
private slots:
    void accessibleNames_data();
    void accessibleNames();
    void everyListGridAndComboIsNamed();
    void paletteChangeIsFollowed_data();
    void paletteChangeIsFollowed();
    void tabLeavesTheFlaggedFilesGrid_data();
    void tabLeavesTheFlaggedFilesGrid();
};

void TestLooks::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("node list") << "ListBox1"
                               << "Nodes";
    QTest::newRow("last callers") << "ListBox2"
                                  << "Last callers";
    QTest::newRow("transfer log") << "ListBox3"
                                  << "DSZ-Logfile Viewer";
    QTest::newRow("online message") << "TOlmMemo"
                                    << "Online Message Editor";
    QTest::newRow("user list") << "TUUsersListe"
                               << "Users on System";
    QTest::newRow("flagged files") << "TUUsersFlags"
                                   << "Flagged Files";
    QTest::newRow("answers") << "ListBox4"
                             << "Answer file";
    QTest::newRow("all conferences") << "TUConfAll"
                                     << "All Conferences";
    QTest::newRow("conferences with access") << "TUConfSel"
                                             << "Access to Conference";
    QTest::newRow("language") << "TULanguage"
                              << "LANGUAGE";
    QTest::newRow("protocol") << "TUProtocol"
                              << "PROTOCOL";
    QTest::newRow("computer type") << "TUComputerType"
                                   << "COMPUTERTYPE";
    QTest::newRow("sort order") << "ComboBox1"
                                << "Sort order";
    // The main window's test finds this button's text padded with spaces and holding an ampersand.
    // Neither may reach the spoken name.
    QTest::newRow("Exit, without its padding") << "CancelBtn"
                                               << "Exit";
}

void TestLooks::accessibleNames()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    test::BoardWindow s(test::sampleUsers(3));
    QCOMPARE(accessibleName(s.find(control.toLatin1().constData())), name);
}

void TestLooks::everyListGridAndComboIsNamed()
{
    // What a screen reader meets in the window and its dialogs: no list, grid
    // or combo without a name.
    test::BoardWindow s(test::sampleUsers(3));
    QStringList unnamed;
    int seen = 0;
    for (QWidget *control : s.window->findChildren<QWidget *>()) {
        // A QHeaderView is itself a QAbstractItemView, so it has to be excluded by name or the
        // headers of each grid would be demanded a name too.
        const bool named = qobject_cast<QComboBox *>(control)
            || (qobject_cast<QAbstractItemView *>(control) && !qobject_cast<QHeaderView *>(control));
        if (!named || insideCombo(control)) {
            continue;
        }
        ++seen;
        if (accessibleName(control).trimmed().isEmpty()) {
            unnamed << control->objectName();
        }
    }
    // Guards against an empty pass: if the search found no control at all, the list of unnamed
    // ones would be empty as well.
    QVERIFY(seen > 0);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

void TestLooks::paletteChangeIsFollowed_data()
{
    QTest::addColumn<QString>("grid");
    QTest::addColumn<int>("pageKey");
    QTest::newRow("user list") << "TUUsersListe" << int(Qt::Key_F4);
    QTest::newRow("flagged files") << "TUUsersFlags" << int(Qt::Key_F8);
}

void TestLooks::paletteChangeIsFollowed()
{
    // The grids have the menus' background; switched to a dark theme while
    // the program runs, they must not stay light under the theme's
    // near-white text.
    QFETCH(QString, grid);
    QFETCH(int, pageKey);
    test::BoardWindow s(test::sampleUsers(3));
    // Brings the page with the grid to the front first, since the test later grabs the grid as it
    // is painted.
    QTest::keyClick(s.find("CancelBtn"), Qt::Key(pageKey));
    auto *view = s.find<QAbstractItemView>(grid.toLatin1().constData());
    const QPalette before = QApplication::palette();
    // The palette belongs to the whole application, and a failing QCOMPARE returns from the
    // function at once. The guard puts the old palette back on that path too, so the next row
    // starts from the light one.
    const auto restore = qScopeGuard([&before]() { QApplication::setPalette(before); });
    QCOMPARE(view->palette().color(QPalette::Base), QApplication::palette("QMenu").color(QPalette::Window));

    const QPalette dark = darkPalette();
    // The widgets take the new palette once the event loop runs.
    QApplication::setPalette(dark);
    QTRY_COMPARE(view->palette().color(QPalette::Text), dark.color(QPalette::Text));
    // The expected colour is the dark Window, 0x35, not the dark Base, 0x20: the grid takes its
    // background from the menus and not from the theme's own list colour.
    QCOMPARE(view->palette().color(QPalette::Base), dark.color(QPalette::Window));
    QCOMPARE(view->palette().color(QPalette::HighlightedText), dark.color(QPalette::HighlightedText));
    // As it is painted: an empty spot of the grid shows the dark background.
    const QImage shot = view->grab().toImage();
    // The spot lies 8 pixels above the bottom edge, below the few rows that three users fill, so
    // it shows background and no text.
    QCOMPARE(QColor(shot.pixel(20, shot.height() - 8)), dark.color(QPalette::Window));

    // And back to the light one.
    QApplication::setPalette(before);
    QTRY_COMPARE(view->palette().color(QPalette::Text), before.color(QPalette::Text));
    QCOMPARE(view->palette().color(QPalette::Base), QApplication::palette("QMenu").color(QPalette::Window));
}

void TestLooks::tabLeavesTheFlaggedFilesGrid_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Tab") << int(Qt::Key_Tab);
    // Qt delivers Shift+Tab as a key of its own, Key_Backtab, so no modifier is sent with it.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab);
}

void TestLooks::tabLeavesTheFlaggedFilesGrid()
{
    QFETCH(int, key);
    test::BoardWindow s(test::sampleUsers(3));
    QTest::keyClick(s.find("CancelBtn"), Qt::Key_F8);
    auto *grid = s.find<QTableWidget>("TUUsersFlags");
    QCOMPARE(s.window->focusWidget(), grid);
    // A table view normally uses Tab to go to the next cell. With a single cell the focus could
    // leave even under that behaviour, and the check below would prove nothing.
    QVERIFY(grid->rowCount() * grid->columnCount() > 1); // room to move within
    QTest::keyClick(grid, Qt::Key(key));
    QVERIFY(s.window->focusWidget() != grid);
}

// The class is declared in this source file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
