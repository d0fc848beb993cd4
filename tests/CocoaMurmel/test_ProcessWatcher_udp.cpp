/*
 * Starts real child processes through ChildProcessWatcher and checks what its two signals and its
 * list of running applications report. The child is given a UDP port on its command line, so the
 * state of that port tells whether it is alive even when no watcher is left to ask. Spies are
 * attached before the launch, and waits run the event loop for up to five seconds, because launch
 * and termination are reported asynchronously.
 */
#include "ProcessWatcher.h"
#include "UdpPorts.h"
#include "VisualisationIdentity.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// Handed to launchApplication, and expected back unchanged as the argument of both signals and in
// the running list.
const QString kIdentifier = QString::fromLatin1(murmel_visualisation::kBundleIdentifier);

TEST(ChildProcessWatcher, ReadyLineIsTheLaunchAndTheEndIsTheTermination)
{
    cocoa::ChildProcessWatcher watcher;
    QSignalSpy launched(&watcher, &cocoa::ProcessWatcher::didLaunchApplication);
    QSignalSpy terminated(&watcher, &cocoa::ProcessWatcher::didTerminateApplication);
    const int port = freeUdpPort();
    watcher.launchApplication(QStringLiteral(MURMEL_VISUALISATION_PATH),
                              {QString(), QStringLiteral("--port"), QString::number(port)}, kIdentifier);
    // ASSERT rather than EXPECT, since the next line reads the first recorded signal and would
    // index an empty spy after a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launched.size() == 1; }, 5000));
    EXPECT_EQ(launched.at(0).at(0).toString(), kIdentifier);
    const QList<cocoa::RunningApplication> running = watcher.runningApplications();
    ASSERT_EQ(running.size(), 1);
    EXPECT_EQ(running.at(0).bundleIdentifier, kIdentifier);

    // Another process is never sent the signal.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(other.waitForStarted(5000));
    watcher.sendHangUp(other.processId());
    // A hang-up ends sleep by default, so a delivered signal would make this return true; false
    // means the 300 ms passed with the process still alive.
    EXPECT_FALSE(other.waitForFinished(300));
    other.kill();
    other.waitForFinished(5000);

    watcher.sendHangUp(running.at(0).processIdentifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminated.size() == 1; }, 5000));
    EXPECT_EQ(terminated.at(0).at(0).toString(), kIdentifier);
    EXPECT_TRUE(watcher.runningApplications().isEmpty());
    // Still one: the hang-up produced a termination and no second launch.
    EXPECT_EQ(launched.size(), 1);
}

TEST(ChildProcessWatcher, AChildStillRunningWhenTheWatcherGoesIsNeitherKilledNorWaitedFor)
{
    // It keeps running (and holding its port) after the watcher has gone, until it is hung up.
    const int port = freeUdpPort();
    // Declared outside the inner block because the watcher, which supplies the number, is
    // destroyed at the end of it.
    qint64 pid = 0;
    {
        cocoa::ChildProcessWatcher watcher;
        QSignalSpy launched(&watcher, &cocoa::ProcessWatcher::didLaunchApplication);
        watcher.launchApplication(QStringLiteral(MURMEL_VISUALISATION_PATH),
                                  {QString(), QStringLiteral("--port"), QString::number(port)}, kIdentifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launched.size() == 1; }, 5000));
        pid = watcher.runningApplications().at(0).processIdentifier;
    }
    // Guards the ::kill below: a process number of 0 would signal the test's own process group.
    ASSERT_GT(pid, 0);
    // Time for a child that had been taken down with the watcher to exit and give up its port, so
    // that the next check would notice.
    QTest::qWait(100);
    EXPECT_FALSE(UdpSocket(port).ok());
    ::kill(static_cast<pid_t>(pid), SIGHUP);
    EXPECT_TRUE(QTest::qWaitFor([&] { return UdpSocket(port).ok(); }, 5000));
}

TEST(ChildProcessWatcher, AChildThatCannotStartOrListenOnlyTerminates)
{
    // Holds its port for the whole loop, so the first case finds the port taken; the second fails
    // earlier, as there is no program to start.
    UdpSocket holder;
    ASSERT_TRUE(holder.ok());
    struct Case {
        const char* name;
        QString program;
    };
    const Case cases[] = {
        {"port taken", QStringLiteral(MURMEL_VISUALISATION_PATH)},
        {"no such program", QStringLiteral("/nonexistent/murmel_visualisation")},
    };
    for (const Case& c : cases) {
        // A new watcher and new spies for each case, so that the counts start at zero.
        cocoa::ChildProcessWatcher watcher;
        QSignalSpy launched(&watcher, &cocoa::ProcessWatcher::didLaunchApplication);
        QSignalSpy terminated(&watcher, &cocoa::ProcessWatcher::didTerminateApplication);
        watcher.launchApplication(c.program, {QString(), QStringLiteral("--port"), QString::number(holder.port())},
                                  kIdentifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminated.size() == 1; }, 5000)) << c.name;
        EXPECT_EQ(terminated.at(0).at(0).toString(), kIdentifier) << c.name;
        EXPECT_EQ(launched.size(), 0) << c.name;
        EXPECT_TRUE(watcher.runningApplications().isEmpty()) << c.name;
    }
}

}  // namespace
