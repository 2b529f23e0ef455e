// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the sysop feels, measured in the running main window: key presses are
// posted to the event queue and delivered by the event loop, and the
// application times every event it dispatches, sorted into the handler (the key
// events and what runs inside them) and the repaint (everything the window's
// widgets do afterwards until the loop is idle: layout, paint, flush).
//
// The board is the demo board at its largest, 65,535 users, with ten of them
// online on the ten nodes.

#include "BenchSupport.h"

#include "app/KorvaleApplication.h"
#include "bbsfiles/NodeRecord.h"
#include "bbsfiles/UserRecord.h"
#include "demoboard/DemoBoard.h"
#include "dos/DosFile.h"
#include "widgets/MessageBoxGui.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvale::bench {

constexpr int BoardUsers = 65535;

// The record numbers of the ten users online: spread over the user base, the
// last one at its very end.
inline std::vector<int> onlineRecords(int users = BoardUsers)
{
    std::vector<int> records;
    for (int r = 0; r < 10; ++r) {
        records.push_back(r == 9 ? users - 1 : (users / 10) * r + 17);
    }
    return records;
}

inline UserRecord readRecord(const std::string &boardDir, int n)
{
    DosFile users;
    UserRecord record;
    if (users.open(boardDir + "USERS.DAT", ShareMode::ReadShared) != 0
        || users.readAt(static_cast<std::int64_t>(n) * UserRecord::Size, record.data(), UserRecord::Size)
            != UserRecord::Size) {
        std::fprintf(stderr, "cannot read user %d\n", n);
        std::exit(1);
    }
    return record;
}

// NODE.CFG with the first `online` nodes busy with users of the board.
inline void writeNodes(const std::string &boardDir, int online)
{
    const std::vector<int> records = onlineRecords();
    std::string bytes;
    for (int r = 0; r < NodeCount; ++r) {
        NodeRecord node;
        node.set(NodeRecord::NodeNumber, static_cast<std::uint8_t>(r));
        if (r < online) {
            node.set(NodeRecord::NodeUserName, readRecord(boardDir, records[r]).get(UserRecord::UserName));
            node.set(NodeRecord::NodeLocation, "Somewhere");
            node.set(NodeRecord::NodeBps, 28800);
            node.setAction(r % 3 == 0 ? 21 : 0);
            node.set(NodeRecord::NodeConference, static_cast<std::int16_t>(r + 1));
        } else {
            node.set(NodeRecord::NodeBps, NodeRecord::NoConnectionBps);
            node.setAction(NodeRecord::ActionWaiting);
        }
        bytes.append(reinterpret_cast<const char *>(node.data()), NodeRecord::Size);
    }
    AtomicFileWriter out;
    if (out.open(boardDir + "NODE.CFG") != 0) {
        std::fprintf(stderr, "cannot write NODE.CFG\n");
        std::exit(1);
    }
    out.write(bytes.data(), bytes.size());
    out.commit();
}

// The demo board at 65,535 users below parentDir (a short path), ten users
// online. Returns the board folder, ending in '/'.
inline std::string makeBoard(const std::string &parentDir)
{
    const std::string board = demo::MakeTestBoard(parentDir, BoardUsers, 1);
    writeNodes(board, 10);
    return board;
}

// Shows the window and waits (a second at most) until it is the active one.
inline void showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (QApplication::activeWindow() != &window && waited.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The boxes the window shows (the statistics warnings of the first tick) are
// answered at once, as if the sysop had been quick, and named on stderr.
inline void answerMessageBoxes()
{
    MessageBoxGui::setHandler([](MessageBoxGui::Kind, const QString &, const QString &text) {
        std::fprintf(stderr, "message box answered: %s\n", qPrintable(text));
        return true;
    });
}

// Median, min and max of a set of times.
struct Spread
{
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    if (times.empty()) {
        return {};
    }
    return { times[times.size() / 2], times.front(), times.back() };
}

// "<what>  <median ratio> x <limit> (min .. max) (<ms> / <ms>)"
inline void printSpread(const std::string &what, const Spread &s, double limitSeconds,
    const std::string &limitName, double allowed)
{
    const double ratio = s.median / limitSeconds;
    std::printf("%-52s %7.2f x %s (%.2f .. %.2f; %.2f ms / %.2f ms)%s\n", what.c_str(), ratio,
        limitName.c_str(), s.min / limitSeconds, s.max / limitSeconds, s.median * 1e3, limitSeconds * 1e3,
        allowed > 0 && ratio > allowed ? "  OVER TARGET" : "");
}

// Timings of a key (or a call), each with the limit measured in the same run.
struct Figures
{
    std::vector<double> handler;
    std::vector<double> repaint;
    std::vector<double> limit;
    void add(double handlerSeconds, double repaintSeconds, double limitSeconds)
    {
        handler.push_back(handlerSeconds);
        repaint.push_back(repaintSeconds);
        limit.push_back(limitSeconds);
    }
    // Median, min and max of the ratios of the runs: handler, repaint or both.
    Spread ratios(bool withHandler, bool withRepaint) const
    {
        std::vector<double> r;
        for (std::size_t i = 0; i < limit.size(); ++i) {
            r.push_back(((withHandler ? handler[i] : 0) + (withRepaint ? repaint[i] : 0)) / limit[i]);
        }
        return spreadOf(r);
    }
};

// "<what>: handler <ratio> (min .. max), repaint ..., both ..." with the ms.
inline void printFigures(
    const std::string &what, const Figures &f, const std::string &limitName, double allowed)
{
    const Spread h = f.ratios(true, false);
    const Spread p = f.ratios(false, true);
    const Spread b = f.ratios(true, true);
    std::printf("%s (%zu runs; ratio to %s, median (min .. max)):\n", what.c_str(), f.limit.size(),
        limitName.c_str());
    std::printf("    handler %6.2f x (%.2f .. %.2f)   repaint %6.2f x (%.2f .. %.2f)   both %6.2f x (%.2f .. "
                "%.2f)%s\n",
        h.median, h.min, h.max, p.median, p.min, p.max, b.median, b.min, b.max,
        allowed > 0 && h.median > allowed ? "   HANDLER OVER TARGET" : "");
    std::printf("    median ms: handler %.3f, repaint %.3f, limit %.3f", spreadOf(f.handler).median * 1e3,
        spreadOf(f.repaint).median * 1e3, spreadOf(f.limit).median * 1e3);
    if (allowed > 0) {
        std::printf("; target: handler <= %.2f x", allowed);
    }
    std::printf("\n");
}

// The application with a stopwatch in its dispatcher. Only events dispatched
// from the loop itself are timed; what they send on is part of them.
class TimedApplication : public KorvaleApplication
{
public:
    using KorvaleApplication::KorvaleApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!m_measuring || m_depth > 0) {
            ++m_depth;
            const bool result = KorvaleApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        const QEvent::Type type = event->type();
        double *bucket = nullptr;
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride
            || (type == QEvent::MetaCall && receiver == m_handlerTarget)) {
            bucket = &m_handler;
        } else if (receiver->isWidgetType() || receiver->isWindowType()) {
            bucket = &m_repaint;
        }
        QElapsedTimer timer;
        timer.start();
        ++m_depth;
        const bool result = KorvaleApplication::notify(receiver, event);
        --m_depth;
        if (bucket) {
            *bucket += static_cast<double>(timer.nsecsElapsed()) / 1e9;
            if (bucket == &m_repaint && (type == QEvent::UpdateRequest || type == QEvent::Paint)) {
                ++m_paints;
            }
        }
        return result;
    }

    struct Timing
    {
        double handler = 0;
        double repaint = 0;
        int paints = 0;
    };

    // Lets the loop run until it has been idle for a moment: what the window
    // still had to do is done.
    static void settle(int idleMs = 30)
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QEventLoop loop;
            QTimer::singleShot(idleMs / 3, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    // Posts a key press and its release to the focused control and lets the
    // loop deliver them and everything that follows.
    Timing pressKey(
        int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = QApplication::focusWidget();
        // A window system without a window manager may never make the window
        // active: then the key goes where the window keeps its focus.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!target && window->isVisible() && window->focusWidget()) {
                target = window->focusWidget();
            }
        }
        if (!target) {
            std::fprintf(stderr, "no control has the focus\n");
            std::exit(1);
        }
        return measure([&] {
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
        });
    }

    // One run of the limit under the same conditions as a key: after the loop
    // has been idle, as the first work that follows.
    template <typename Work> double timeAfterIdle(Work work)
    {
        settle();
        QElapsedTimer timer;
        timer.start();
        work();
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }

    // Posts a call of work to the window as a queued call, the way a timer's
    // tick reaches it, and times it as the handler.
    template <typename Work> Timing postCall(QObject *context, Work work)
    {
        m_handlerTarget = context;
        const Timing t = measure([&] { QMetaObject::invokeMethod(context, work, Qt::QueuedConnection); });
        m_handlerTarget = nullptr;
        return t;
    }

private:
    template <typename Post> Timing measure(Post post)
    {
        settle();
        m_handler = 0;
        m_repaint = 0;
        m_paints = 0;
        m_measuring = true;
        post();
        settle();
        m_measuring = false;
        return { m_handler, m_repaint, m_paints };
    }

    bool m_measuring = false;
    int m_depth = 0;
    double m_handler = 0;
    double m_repaint = 0;
    int m_paints = 0;
    QObject *m_handlerTarget = nullptr;
};

} // namespace korvale::bench
