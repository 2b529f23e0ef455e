// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoardFixture.h"

#include "bbsfiles/UserRecord.h"
#include "usereditor/SheetCanvas.h"
#include "usereditor/UserSheet.h"

#include <QTest>

#include <string>
#include <vector>

using namespace korvale;

namespace {

// Records what is drawn, page by page.
class RecordingCanvas : public SheetCanvas
{
public:
    // An entry keeps the page number and font height in force when it was drawn, so a later
    // setFont or newPage does not change what earlier entries say.
    struct Text
    {
        int page;
        int x;
        int d;
        int fontHeight;
        std::string text;
    };
    struct Rectangle
    {
        int page;
        int left, top, right, bottom;
        int pen;
    };

    explicit RecordingCanvas(int height)
        : m_height(height)
    {
    }

    int printableHeight() const override { return m_height; }
    // Every family is kept for a check over the whole sheet, while the height is only remembered
    // until drawText copies it into an entry.
    void setFont(const std::string &family, int height) override
    {
        families.push_back(family);
        m_fontHeight = height;
    }
    void setPenWidth(int width) override { m_pen = width; }
    void drawText(int x, int d, const std::string &text) override
    {
        texts.push_back({ pages, x, d, m_fontHeight, text });
    }
    void drawRectangle(int left, int top, int right, int bottom) override
    {
        rectangles.push_back({ pages, left, top, right, bottom, m_pen });
    }
    void newPage() override { ++pages; }

    // The texts of one page at a distance from the top.
    std::vector<Text> at(int page, int d) const
    {
        // The drawing order is kept, and the tests index by it: in a header, entry 0 is the blank,
        // 1 the page number and 2 the title.
        std::vector<Text> found;
        for (const Text &t : texts) {
            if (t.page == page && t.d == d) {
                found.push_back(t);
            }
        }
        return found;
    }
    // Page and d of the "USERNUMBER" row showing this number.
    std::pair<int, int> numberRow(int number) const
    {
        for (const Text &t : texts) {
            // The whole text must match, so looking for user 1 does not stop at ":  10" or ":
            // 13".
            if (t.text == ":  " + std::to_string(number)) {
                return { t.page, t.d };
            }
        }
        // Pages count from 1, so page 0 can't be mistaken for a real position and a missing user
        // fails the comparison.
        return { 0, 0 };
    }

    // The first page needs no newPage call, so after a run this is the number of pages used.
    int pages = 1;
    std::vector<Text> texts;
    std::vector<Rectangle> rectangles;
    std::vector<std::string> families;

private:
    int m_height;
    int m_fontHeight = 0;
    int m_pen = 0;
};

// The d of row 1 in slot s.
int rowOneOf(int slot)
{
    // A slot is five rows of 35, so its first row moves by 175: slot 1 gives 35 * 6 - 105 = 105
    // and slot 2 gives 35 * 11 - 105 = 280.
    return 35 * (1 + 5 * slot) - 105;
}

} // namespace

class TestUserSheet : public QObject
{
    Q_OBJECT
private slots:
    void headerAndBlock();
    void pageFit_data();
    void pageFit();
    void singleUserAndEmptyBase();
};

void TestUserSheet::headerAndBlock()
{
    RecordingCanvas canvas(2794);
    UserSheet sheet(canvas);
    sheet.start();
    UserRecord user = test::makeUser("Anna Berg");
    // 1000 and 0 show both sides of the byte mask: digits that reach past a separator, and a lone
    // zero with every other place blank.
    user.set(UserRecord::BytesUp, 1000);
    user.set(UserRecord::BytesDown, 0);
    user.set(UserRecord::Location, "Harbour Town");
    user.set(UserRecord::LastDate, "03-14-96");
    sheet.addUser(1, user);

    // The blank at the origin, then the header of page 1.
    QCOMPARE(canvas.texts[0].text, std::string(" "));
    QCOMPARE(canvas.texts[1].text, std::string("- PAGE 1 -"));
    QCOMPARE(canvas.texts[1].x, 150);
    QCOMPARE(canvas.texts[1].fontHeight, 60);
    QCOMPARE(canvas.texts[2].text, std::string("Velmora Korvale v.1.14"));
    QCOMPARE(canvas.texts[2].x, 700);
    QCOMPARE(canvas.texts[2].fontHeight, 40);
    for (const std::string &family : canvas.families) {
        QCOMPARE(family, std::string("Arial"));
    }

    // Slot 1: the bar at 89..93, the rows at 105, 140, 175, 210.
    QCOMPARE(canvas.rectangles.size(), std::size_t(1));
    const auto &bar = canvas.rectangles[0];
    QCOMPARE((std::vector<int> { bar.left, bar.top, bar.right, bar.bottom, bar.pen }),
        (std::vector<int> { 150, 89, 1720, 93, 1 }));
    // A text in another font height adds an extra cell, so comparing a row with its expected list
    // checks the font as well as the positions and words.
    const auto row = [&canvas](int d) {
        std::vector<std::string> cells;
        for (const auto &t : canvas.at(1, d)) {
            cells.push_back(std::to_string(t.x) + " " + t.text);
            if (t.fontHeight != 35) {
                cells.push_back("font " + std::to_string(t.fontHeight));
            }
        }
        return cells;
    };
    QCOMPARE(row(105), (std::vector<std::string> { "150 USERNUMBER", "400 :  1" }));
    QCOMPARE(row(140),
        (std::vector<std::string> {
            "150 USERNAME", "400 :  Anna Berg", "1100 UPLOADED   BYTES", "1500 :  _.___.__1.000" }));
    QCOMPARE(row(175),
        (std::vector<std::string> {
            "150 PASSWORD", "400 :  **********", "1100 DOWNLOADED BYTES", "1500 :  _.___.___.__0" }));
    QCOMPARE(row(210),
        (std::vector<std::string> {
            "150 LOCATION", "400 :  Harbour Town", "1100 LAST CALL", "1500 :  03-14-96" }));

    // The mask is the same whatever the password.
    RecordingCanvas other(2794);
    UserSheet second(other);
    second.start();
    UserRecord a = user;
    a.set(UserRecord::Password, "");
    UserRecord b = user;
    b.set(UserRecord::Password, "VERYLONGSECRET1");
    second.addUser(1, a);
    second.addUser(2, b);
    // 70 below the first row is the password row (105 + 70 = 175 in slot 1), and entry 1 there is
    // the value drawn after the label.
    QCOMPARE(other.at(1, rowOneOf(1) + 70)[1].text, other.at(1, rowOneOf(2) + 70)[1].text);
}

void TestUserSheet::pageFit_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("perPage");
    // Counting as in the 2442 row, slot 13 needs 2135 + 2 * 175 = 2485, which is within the usable
    // 2531.92, while slot 14 would need 2660.
    QTest::newRow("279.4 mm") << 2794 << 30 << 13;
    QTest::newRow("297 mm") << 2970 << 30 << 14;
    QTest::newRow("block fits exactly") << 2442 << 14 << 11; // usable 2212.9; slot 11 needs 2135
    // With room for a single slot, every user after the first has to start a page, so three users
    // take three pages.
    QTest::newRow("one per page") << 430 << 3 << 1;
}

void TestUserSheet::pageFit()
{
    QFETCH(int, height);
    QFETCH(int, users);
    QFETCH(int, perPage);
    RecordingCanvas canvas(height);
    UserSheet sheet(canvas);
    sheet.start();
    for (int n = 1; n <= users; ++n) {
        sheet.addUser(n, test::makeUser("User " + std::to_string(n)));
    }
    // User n goes to page (n - 1) / perPage + 1, slot (n - 1) % perPage + 1.
    for (int n = 1; n <= users; ++n) {
        const auto [page, d] = canvas.numberRow(n);
        // With 13 per page, user 13 is still on page 1 in slot 13, and user 14 gives 13 / 13 + 1 =
        // page 2, slot 1.
        QCOMPARE(page, (n - 1) / perPage + 1);
        QCOMPARE(d, rowOneOf((n - 1) % perPage + 1));
    }
    // The users - 1 keeps a full last page from counting one too many: 14 users at 14 per page are
    // one page, not two.
    const int pages = (users - 1) / perPage + 1;
    QCOMPARE(canvas.pages, pages);
    QCOMPARE(sheet.page(), pages);
    // Every later page has its header, with its number and the title at 770.
    for (int p = 2; p <= pages; ++p) {
        const auto header = canvas.at(p, 0);
        QCOMPARE(header.size(), std::size_t(3));
        QCOMPARE(header[1].text, "- PAGE " + std::to_string(p) + " -");
        QCOMPARE(header[2].x, 770);
    }
}

void TestUserSheet::singleUserAndEmptyBase()
{
    RecordingCanvas canvas(2794);
    UserSheet sheet(canvas);
    sheet.start();
    QCOMPARE(canvas.texts.size(), std::size_t(3)); // an empty base: the header only
    // The result tells whether a new page was begun: false here, where slot 1 fits, and true for
    // slot 14 below.
    QVERIFY(!sheet.UserPrint(1, 42, 1, test::makeUser("Anna Berg")));
    QCOMPARE(canvas.numberRow(42), std::make_pair(1, 105));
    // A slot that does not fit starts the next page in slot 1.
    QVERIFY(sheet.UserPrint(14, 43, 1, test::makeUser("Bert Olsen")));
    QCOMPARE(canvas.numberRow(43), std::make_pair(2, 105));
    QCOMPARE(canvas.at(2, 0)[1].text, std::string("- PAGE 2 -"));
    // The usable height is a fraction, so it is compared within a tolerance rather than for
    // equality.
    QVERIFY(qAbs(UserSheet::usableHeight(2794) - 2531.92) < 0.01);
}

// The sheet draws only through SheetCanvas, which is a recorder here, so no GUI application is
// needed.
QTEST_GUILESS_MAIN(TestUserSheet)
#include "tst_usersheet.moc"
