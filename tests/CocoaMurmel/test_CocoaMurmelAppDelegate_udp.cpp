// The delegate with the real stand-in visualisation, and the real program end to end. Both need
// the visualisation's own port, 7400.
#include "CocoaMurmelAppDelegate.h"
#include "Fakes.h"
#include "GlobalSettings.h"
#include "UdpPorts.h"
#include "VisualisationIdentity.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The real watcher, starting the stand-in from the build in place of the test's own folder.
class StandInWatcher : public cocoa::ChildProcessWatcher {
public:
    void launchApplication(const QString&, const QStringList& arguments, const QString& bundleIdentifier) override
    {
        ChildProcessWatcher::launchApplication(QStringLiteral(MURMEL_VISUALISATION_PATH), arguments, bundleIdentifier);
    }
};

TEST(AppDelegateWithTheStandIn, PortTakenIsAStartUpError)
{
    UdpSocket holder(murmel_visualisation::kPort);  // if another program holds it, the start fails all the same
    PlatformFakes fakes;
    StandInWatcher watcher;
    cocoa::installProcessWatcher(&watcher);
    {
        CocoaMurmelAppDelegate delegate;
        QSignalSpy terminated(&delegate, &CocoaMurmelAppDelegate::terminateApplication);
        delegate.applicationDidFinishLaunching();
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminated.size() == 1; }, 10000));
        ASSERT_EQ(fakes.alerts.requests.size(), 1);
        EXPECT_EQ(fakes.alerts.requests[0].title, "Startup Error");
        EXPECT_EQ(fakes.alerts.requests[0].buttons, QStringList({"Hm, well..."}));
        EXPECT_FALSE(delegate.visualisationIsRunning());
        EXPECT_TRUE(fakes.sink.messages.isEmpty());
    }
    cocoa::installProcessWatcher(&fakes.watcher);
    GlobalSettings::destroy();
}

// The stand-in's lines (address, tags, arguments) among the program's standard error.
QStringList commands(const QByteArray& output)
{
    QStringList lines;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith('/'))
            lines.append(QString::fromUtf8(line));
    }
    return lines;
}

bool portIsFree() { return UdpSocket(murmel_visualisation::kPort).ok(); }

// The real program on the offscreen platform, with the stand-in it starts.
class ProgramRun {
public:
    ProgramRun()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(COCOAMURMEL_PATH), {});
    }
    // Waits until the program's standard error (with the stand-in's log) holds `text`.
    bool seen(const char* text, int waitMilliseconds = 15000)
    {
        return QTest::qWaitFor(
            [&] {
                output += program.readAllStandardError();
                return output.contains(text);
            },
            waitMilliseconds);
    }

    QTemporaryDir runtime;
    QProcess program;
    QByteArray output;
};

TEST(CocoaMurmelProgram, StartsTheVisualisationSetsUpTheDefaultsAndStopsItAtTheEnd)
{
    if (!portIsFree())
        GTEST_SKIP() << "port 7400 is in use by another program";
    ProgramRun run;
    QProcess& program = run.program;
    QByteArray& output = run.output;
    ASSERT_TRUE(program.waitForStarted(5000));
    // The default swarm's last command is its neighbourhood in the default space.
    ASSERT_TRUE(run.seen("/AssignNeighbors")) << output.toStdString();

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);  // asks nothing: the simulation is unmodified
    ASSERT_TRUE(program.waitForFinished(10000));
    output += program.readAllStandardError();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    const QStringList logged = commands(output);
    QStringList addresses;
    for (const QString& line : logged)
        addresses.append(line.section(' ', 0, 0));
    ASSERT_GE(addresses.size(), 7) << output.toStdString();
    EXPECT_EQ(addresses.mid(0, 7), QStringList({"/ClearSimulation", "/SetDisplayColor", "/SetSimulationRate",
                                                "/AddSender", "/SetSpaceColor", "/AddSpace", "/AddSwarm"}));
    EXPECT_TRUE(logged.contains("/SetDisplayColor sffffs \"[\" 1 1 1 1 \"]\"")) << output.toStdString();
    EXPECT_TRUE(logged.contains("/AddSender ssiss \"sender\" \"127.0.0.1\" 7500 \"UDP\" \"OSC\""));
    EXPECT_TRUE(logged.contains("/AddSpace ssi \"Neighborhood_1\" \"NTree\" 3"));
    EXPECT_TRUE(logged.contains("/AddSwarm s \"swarm\""));
    EXPECT_TRUE(logged.contains("/AssignNeighbors sssifi \"swarm\" \"position\" \"Neighborhood_1\" 1 1.70000005 4"));

    // The hang-up ended the visualisation: its port is free again.
    EXPECT_TRUE(QTest::qWaitFor(portIsFree, 5000));
}

TEST(CocoaMurmelProgram, KilledProgramTakesTheVisualisationWithIt)
{
    if (!portIsFree())
        GTEST_SKIP() << "port 7400 is in use by another program";
    ProgramRun run;
    ASSERT_TRUE(run.program.waitForStarted(5000));
    ASSERT_TRUE(run.seen("/AssignNeighbors")) << run.output.toStdString();
    ASSERT_FALSE(portIsFree());

    ::kill(static_cast<pid_t>(run.program.processId()), SIGKILL);  // no handler of ours runs
    ASSERT_TRUE(run.program.waitForFinished(10000));
    EXPECT_EQ(run.program.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QTest::qWaitFor(portIsFree, 5000)) << "the visualisation outlived its program";
}

}  // namespace
