// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/MaskEdit.h"

#include <QTest>

using namespace korvale;

class TestMaskEdit : public QObject
{
    Q_OBJECT
private slots:
    void setFieldTextKeepsTheShape_data();
    void setFieldTextKeepsTheShape();
    void typingOverwrites_data();
    void typingOverwrites();
};

void TestMaskEdit::setFieldTextKeepsTheShape_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Each # is a slot for one character, and _ stands for a blank slot, so the text always has
    // the length of the shape.
    QTest::newRow("right-aligned number") << "#####"
                                          << "___12"
                                          << "___12";
    QTest::newRow("bytes") << "#.###.###.###"
                           << "_.___.___.__0"
                           << "_.___.___.__0";
    // An empty text blanks the slots but leaves the literals standing.
    QTest::newRow("empty date") << "##-##-##"
                                << ""
                                << "__-__-__";
    QTest::newRow("slashes become the shape's") << "##-##-##"
                                                << "01/31/96"
                                                << "01-31-96";
    // Characters are placed by position, not by date part: the 5 at position 2 falls on a literal
    // and is lost, and the dashes at 1 and 3 fall on slots and become blanks.
    QTest::newRow("no digit in a slot") << "##-##-##"
                                        << "1-5-95"
                                        << "1_-_9-__";
    // In this shape a minus is kept in a slot, unlike the dashes in the date row above.
    QTest::newRow("negative number") << "###"
                                     << "_-1"
                                     << "_-1";
}

void TestMaskEdit::setFieldTextKeepsTheShape()
{
    QFETCH(QString, shape);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MaskEdit edit(shape);
    edit.setFieldText(text);
    QCOMPARE(edit.text(), shown);
}

void TestMaskEdit::typingOverwrites_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("result");
    QTest::newRow("over a number") << "###"
                                   << "255" << 0 << "999"
                                   << "999";
    // The cursor passes over the dashes by itself, so six digits fill the eight positions.
    QTest::newRow("skips literals") << "##-##-##"
                                    << "" << 0 << "123196"
                                    << "12-31-96";
    // A refused key leaves the old character in place instead of blanking it.
    QTest::newRow("letters refused") << "###"
                                     << "__5" << 0 << "ab"
                                     << "__5";
    QTest::newRow("stops at the end") << "##"
                                      << "" << 0 << "12345"
                                      << "12";
    // From position 5 the three presses blank positions 4, 3 and 2, and the text does not get
    // shorter.
    QTest::newRow("backspace blanks") << "#.###"
                                      << "1.234" << 5 << "\b\b\b"
                                      << "1.___";
    // The cursor stands just behind the point, so backspace passes over that literal and blanks
    // the 1 before it.
    QTest::newRow("backspace over a literal") << "#.###"
                                              << "1.234" << 2 << "\b"
                                              << "_.234";
}

void TestMaskEdit::typingOverwrites()
{
    QFETCH(QString, shape);
    QFETCH(QString, start);
    QFETCH(int, cursor);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    MaskEdit edit(shape);
    edit.setFieldText(start);
    edit.setCursorPosition(cursor);
    for (QChar c : keys) {
        // In the key strings \b stands for the Backspace key, which has to be sent as a key and
        // not as text.
        if (c == u'\b') {
            QTest::keyClick(&edit, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(&edit, QString(c));
        }
    }
    QCOMPARE(edit.text(), result);
    // Whatever is typed, overwriting must neither lengthen nor shorten the field.
    QCOMPARE(edit.text().size(), shape.size());
}

QTEST_MAIN(TestMaskEdit)
#include "tst_maskedit.moc"
