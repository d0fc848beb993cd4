/*
 * Runs the real murmel_visualisation program as a child process and talks to it over UDP on the
 * loopback address. StandIn starts the program, waits for its ready line and gathers its standard
 * error, where received commands are logged. Tests that send commands wait for the ready line
 * first, since a datagram sent before the port is open would be lost. The checks then read the
 * log, the exit status or the saved file.
 */
#include "OSCSender.h"
#include "UdpPorts.h"
#include "VisualisationIdentity.h"
#include "VisualisationState.h"

#include <lo/lo.h>

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

// The stand-in on a port of the test's choosing, started as the application starts it plus --port.
class StandIn {
public:
    // Waits up to five seconds for the start but does not report a failure; that shows in the
    // checks that follow.
    explicit StandIn(const QStringList& arguments)
    {
        process.start(QStringLiteral(MURMEL_VISUALISATION_PATH), arguments);
        process.waitForStarted(5000);
    }
    // Kills a child that still runs, for example after a failed assertion, and waits for its end
    // so that it does not keep its port.
    ~StandIn()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Blocks until a whole line is there. If the child ends or stays silent for five seconds, it
    // returns what has arrived, possibly nothing.
    QByteArray readyLine()
    {
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        return process.readLine();
    }
    // Collects standard error until it holds at least count lines or five seconds pass. The log is
    // kept between calls, so the count covers everything since the start, and surplus lines are
    // returned too.
    QStringList logged(qsizetype count)
    {
        const bool complete = QTest::qWaitFor([&] {
            process.waitForReadyRead(50);
            log += process.readAllStandardError();
            return log.count('\n') >= count;
        }, 5000);
        EXPECT_TRUE(complete) << log.toStdString();
        // The log ends in a newline, which would otherwise give an empty last entry.
        return QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QProcess process;
    QByteArray log;
};

TEST(MurmelVisualisation, AnnouncesItselfLogsEveryCommandAndEndsOnHangUp)
{
    const int port = freeUdpPort();
    StandIn standIn({QString(), QStringLiteral("--port"), QString::number(port)});
    EXPECT_EQ(standIn.readyLine(), QByteArray("ready org.zor.murmel_visualisation\n"));
    // Ties the shared constants to the literal text, so changing either constant is noticed.
    EXPECT_EQ(QByteArray(murmel_visualisation::kReadyPrefix) + murmel_visualisation::kBundleIdentifier + '\n',
              QByteArray("ready org.zor.murmel_visualisation\n"));

    UdpTransport transport(QStringLiteral("127.0.0.1"), port);
    transport.send({QStringLiteral("/ClearSimulation"), {}});
    transport.send({QStringLiteral("/AddSpace"), OSCSender::encode({"Neighborhood_1", "NTree", int32_t(3)})});
    transport.send({QStringLiteral("/SetDisplayColor"), OSCSender::encode({Color{0.5f, 0.1f, 1.0f, 1.0f}})});
    transport.send({QStringLiteral("/SetSimulationRate"), OSCSender::encode({0.02})});

    // The second field holds the type tags: a colour travels as "[", four floats and "]", hence
    // sffffs. The double 0.02 is sent as a float and logged with nine digits, as 0.0199999996.
    const QStringList expected = {
        "/ClearSimulation ",
        "/AddSpace ssi \"Neighborhood_1\" \"NTree\" 3",
        "/SetDisplayColor sffffs \"[\" 0.5 0.100000001 1 1 \"]\"",
        "/SetSimulationRate f 0.0199999996",
    };
    EXPECT_EQ(standIn.logged(expected.size()), expected);

    // A process id of 0 would signal this whole process group.
    const qint64 pid = standIn.process.processId();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGHUP);
    ASSERT_TRUE(standIn.process.waitForFinished(5000));
    // An unhandled hang-up signal would end the child as a crash, so a normal exit with code 0
    // shows that it handles the signal.
    EXPECT_EQ(standIn.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(standIn.process.exitCode(), 0);
}

TEST(MurmelVisualisation, TakesBundlesApartKeepsTheStateAndSavesIt)
{
    const int port = freeUdpPort();
    StandIn standIn({QString(), QStringLiteral("--port"), QString::number(port)});
    ASSERT_FALSE(standIn.readyLine().isEmpty());

    lo_address address = lo_address_new("127.0.0.1", QByteArray::number(port).constData());
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_message add = lo_message_new();
    lo_message_add_string(add, "swarmA");
    lo_message agents = lo_message_new();
    lo_message_add_string(agents, "swarmA");
    lo_message_add_int32(agents, 20);
    // The order inside the bundle counts: agents can be added only to a swarm that exists.
    lo_bundle_add_message(bundle, "/AddSwarm", add);
    lo_bundle_add_message(bundle, "/AddAgents", agents);
    ASSERT_GT(lo_send_bundle(address, bundle), 0);
    // Frees the two messages along with the bundle, so they must not be freed separately.
    lo_bundle_free_recursive(bundle);
    lo_address_free(address);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("fileA.xml"));
    UdpTransport transport(QStringLiteral("127.0.0.1"), port);
    transport.send({QStringLiteral("/AddAgents"), OSCSender::encode({"swarmB", int32_t(1)})});
    transport.send({QStringLiteral("/SaveSimulation"), OSCSender::encode({path})});

    // Five lines for four commands: the one for the unknown swarmB is logged as received and then
    // followed by the reason it was refused.
    const QStringList expected = {
        "/AddSwarm s \"swarmA\"",
        "/AddAgents si \"swarmA\" 20",
        "/AddAgents si \"swarmB\" 1",
        "murmel_visualisation: not carried out: no swarm swarmB",
        "/SaveSimulation s \"" + path + "\"",
    };
    EXPECT_EQ(standIn.logged(expected.size()), expected);

    murmel_visualisation::VisualisationState saved;
    std::string problem;
    // The log line may appear before the file is complete, so reading is retried. That can reuse
    // one object because a failed restore changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.restore(path.toStdString(), problem); }, 5000)) << problem;
    ASSERT_EQ(saved.swarms().size(), 1u);
    EXPECT_EQ(saved.swarms()[0].name, "swarmA");
    EXPECT_EQ(saved.swarms()[0].agentCount, 20);
}

// The socket lives to the end of the test, so the child cannot get the port and must exit with 1
// without announcing itself.
TEST(MurmelVisualisation, FailsWhenItsPortIsTaken)
{
    UdpSocket holder;  // keeps the port
    ASSERT_TRUE(holder.ok());
    StandIn standIn({QString(), QStringLiteral("--port"), QString::number(holder.port())});
    ASSERT_TRUE(standIn.process.waitForFinished(5000));
    EXPECT_EQ(standIn.process.exitCode(), 1);
    EXPECT_TRUE(standIn.process.readAllStandardOutput().isEmpty());  // no ready line
    EXPECT_TRUE(standIn.process.readAllStandardError().contains("cannot listen on 127.0.0.1:"));
}

TEST(MurmelVisualisation, StartedWithOneEmptyArgumentItWantsPort7400)
{
    // Held here if it is free; if something else holds it, it is just as taken.
    UdpSocket holder(murmel_visualisation::kPort);
    // No --port here, so the child falls back on its built-in port, which its error text names.
    StandIn standIn({QString()});
    ASSERT_TRUE(standIn.process.waitForFinished(5000));
    EXPECT_EQ(standIn.process.exitCode(), 1);
    EXPECT_TRUE(standIn.process.readAllStandardError().contains("127.0.0.1:7400"));
}

}  // namespace
