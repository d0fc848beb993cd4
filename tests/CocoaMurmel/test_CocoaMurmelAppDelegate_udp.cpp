// The delegate with the real stand-in visualisation, and the real program end to end: start, end,
// and a simulation saved and opened again. All need the visualisation's own port, 7400.
#include "Behavior.h"
#include "CocoaMurmelAppDelegate.h"
#include "Fakes.h"
#include "GlobalSettings.h"
#include "Neighborhood.h"
#include "OSCSender.h"
#include "Simulation.h"
#include "Space.h"
#include "Swarm.h"
#include "UdpPorts.h"
#include "VisualisationIdentity.h"
#include "VisualisationState.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <optional>
#include <string>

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

// --- a simulation set up, saved, and opened again in a fresh program

QString number(double value) { return QString::number(static_cast<float>(value), 'g', 9); }

QString colour(const Color& c)
{
    return QStringLiteral("(%1 %2 %3 %4)").arg(number(c.red), number(c.green), number(c.blue), number(c.alpha));
}

QString behaviourLine(const Behavior& b)
{
    // The file names the acceleration behaviour's class "AccelerationBehavior"; the loader
    // builds it from that name, so both spellings are one class here. The file holds no label
    // (the loader labels a behaviour by its name): labels are not compared.
    const QString className =
        b.className() == QLatin1String("Acceleration") ? QStringLiteral("AccelerationBehavior") : b.className();
    QString line = QStringLiteral("%1 %2 %3 (%4) -> (%5)%6")
                       .arg(b.behaviorName(), className, b.active() ? QStringLiteral("active") : QStringLiteral("inactive"),
                            b.behaviorTemplate().input, b.behaviorTemplate().output,
                            b.notRemovable() ? QStringLiteral(" fixed") : QString());
    for (int i = 1; i <= b.numOfInternalParameter(); ++i) {
        line += QLatin1Char(' ') + b.parameterName(i) + QLatin1Char('=');
        for (double v : b.parameterValues(i)->values())
            line += number(v) + QLatin1Char(',');
    }
    if (b.associatedNeighborhood())
        line += QStringLiteral(" in ") + b.associatedNeighborhood()->associatedSpace()->spaceName();
    return line;
}

// Everything of the models that a simulation file carries, one line per item.
QStringList describeModels(const Simulation& simulation)
{
    const GlobalSettings& settings = *GlobalSettings::sharedGlobalSettings();
    QStringList lines;
    lines << QStringLiteral("rate %1 display %2").arg(number(settings.simulationRate()), colour(settings.windowColorData()));
    lines << QStringLiteral("sender %1 %2 %3").arg(settings.oscSenderName(), settings.oscSenderAddress()).arg(settings.oscSenderPort());
    for (const std::shared_ptr<Space>& space : settings.spacesArray())
        lines << QStringLiteral("space ") + space->spaceName();
    for (const Swarm* swarm : simulation.swarmsArray()) {
        lines << QStringLiteral("swarm %1 agents %2 mass %3 %4 %5")
                     .arg(swarm->swarmName())
                     .arg(swarm->numOfAgents())
                     .arg(number(swarm->agentMass()), swarm->visible() ? "visible" : "hidden",
                          swarm->oriented() ? "oriented" : "flat");
        lines << QStringLiteral("  agent %1 %2 %3 trail %4 %5 %6 %7")
                     .arg(colour(swarm->agentColorData()), number(swarm->agentScale()), number(swarm->lineWidth()),
                          colour(swarm->trailColorData()))
                     .arg(swarm->trailSegments())
                     .arg(number(swarm->trailWidth()), number(swarm->trailDecay()));
        lines << QStringLiteral("  sends position %1 velocity %2 acceleration %3")
                     .arg(swarm->sendPosition())
                     .arg(swarm->sendVelocity())
                     .arg(swarm->sendAcceleration());
        for (const Behavior* b : swarm->behaviorArray())
            lines << QStringLiteral("  behaviour ") + behaviourLine(*b);
        for (const std::shared_ptr<Neighborhood>& n : swarm->neighborhoodsArray())
            lines << QStringLiteral("  neighbourhood %1 %2 %3 radius %4 at most %5 used by %6")
                         .arg(n->associatedSpace()->spaceName(), n->active() ? "active" : "inactive",
                              n->exposed() ? "exposed" : "unexposed", number(n->searchRadius()))
                         .arg(n->maxNeighbors())
                         .arg(n->behaviorCount());
        for (const Behavior* b : swarm->neighborhoodBehaviorArray())
            lines << QStringLiteral("  neighbourhood behaviour ") + behaviourLine(*b);
    }
    return lines;
}

// The stand-in's state as it writes it; nothing while the file is not (yet) there.
std::optional<std::string> standInState(const QString& path)
{
    murmel_visualisation::VisualisationState state;
    std::string problem;
    if (!state.restore(path.toStdString(), problem))
        return std::nullopt;
    return state.describe();
}

// A program with the real stand-in and the real sender: alerts and panels are scripted.
class ProgramSession {
public:
    ProgramSession()
    {
        GlobalSettings::destroy();
        Behavior::resetBehaviorNames();
        fakes = std::make_unique<PlatformFakes>();
        OSCSender::sharedOSCSender()->setTransport(nullptr);  // to the stand-in, over UDP
        cocoa::installProcessWatcher(&watcher);
        delegate = std::make_unique<CocoaMurmelAppDelegate>();
        delegate->applicationDidFinishLaunching();
    }
    ~ProgramSession()
    {
        delegate->requestQuit();  // not modified: ends at once and hangs the stand-in up
        delegate.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GlobalSettings::destroy();
        cocoa::installProcessWatcher(nullptr);
        fakes.reset();
        EXPECT_TRUE(QTest::qWaitFor(portIsFree, 5000)) << "the visualisation outlived its program";
    }
    bool launched() { return QTest::qWaitFor([&] { return delegate->visualisationIsRunning(); }, 10000); }
    // Saves through the menu's save as, into `path`, and waits for the stand-in's file.
    std::optional<std::string> saveAs(const QString& path)
    {
        fakes->panels.saveAnswers = {path};
        if (!delegate->saveAs())
            return std::nullopt;
        std::optional<std::string> state;
        return QTest::qWaitFor([&] { return bool(state = standInState(path)); }, 5000) ? state : std::nullopt;
    }

    StandInWatcher watcher;
    std::unique_ptr<PlatformFakes> fakes;
    std::unique_ptr<CocoaMurmelAppDelegate> delegate;
};

TEST(CocoaMurmelProgram, SavedSimulationOpensAgainAsItWasInAFreshProgram)
{
    if (!portIsFree())
        GTEST_SKIP() << "port 7400 is in use by another program";
    QTemporaryDir folder;
    const QString fileA = folder.filePath(QStringLiteral("fileA.xml"));
    QStringList models;
    std::optional<std::string> saved;
    {
        ProgramSession session;
        ASSERT_TRUE(session.launched());
        Simulation& simulation = *session.delegate->simulation();
        GlobalSettings& settings = *GlobalSettings::sharedGlobalSettings();
        // The default swarm and space, then a second space and swarm, as the user adds them.
        const std::shared_ptr<Space> spaceB = settings.addDefaultSpace();
        Swarm* swarmA = simulation.swarmsArray().first();
        Swarm* swarmB = simulation.addDefaultSwarm();
        ASSERT_NE(swarmB, nullptr);
        settings.setSimulationRate(25.0f);
        settings.setWindowColorData({0.2f, 0.3f, 0.4f, 1.0f});
        settings.setOscSenderPort(7600);

        swarmA->setNumOfAgents(35);
        swarmA->setAgentMass(0.5f);
        swarmA->setAgentScale(0.3f);
        swarmA->setTrailSegments(30);
        swarmA->setAgentColorData({1.0f, 0.0f, 0.0f, 1.0f});
        swarmA->setSendPosition(true);
        Behavior* circular = swarmA->addBehavior(Behavior::createWithClassIndex(3, swarmA, true), -1);
        ASSERT_NE(circular, nullptr);
        circular->parameterValues(2)->setValue(3.5, QStringLiteral("dim1"));
        swarmA->behaviorArray().at(1)->setActive(false);  // Damping

        swarmB->setOriented(false);
        swarmB->setTrailDecay(0.05f);
        const std::shared_ptr<Neighborhood> neighborhood = swarmB->neighborhoodsArray().at(1);
        ASSERT_EQ(neighborhood->associatedSpace(), spaceB);
        neighborhood->setSearchRadius(2.5f);
        neighborhood->setMaxNeighbors(6);
        neighborhood->setExposed(false);
        ASSERT_NE(swarmB->addNeighborhoodBehavior(Behavior::createWithClassIndex(1, neighborhood, swarmB, true)),
                  nullptr);

        models = describeModels(simulation);
        saved = session.saveAs(fileA);
        ASSERT_TRUE(saved) << "the stand-in wrote no " << fileA.toStdString();
        EXPECT_TRUE(session.fakes->alerts.requests.isEmpty());
    }
    ASSERT_TRUE(portIsFree()) << "the first program's visualisation still runs";

    ProgramSession session;
    ASSERT_TRUE(session.launched());
    session.fakes->panels.openAnswers = {fileA};
    session.delegate->open();
    EXPECT_TRUE(session.fakes->alerts.requests.isEmpty());
    EXPECT_FALSE(session.delegate->dirty());
    EXPECT_EQ(describeModels(*session.delegate->simulation()).join('\n').toStdString(), models.join('\n').toStdString());

    // The stand-in restored the file and was then given the settings again by the rebuild: what
    // it holds now is what it saved.
    const std::optional<std::string> reopened = session.saveAs(folder.filePath(QStringLiteral("fileB.xml")));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(*reopened, *saved);
    EXPECT_NE(saved->find("behaviour Circular Circular"), std::string::npos) << *saved;
    EXPECT_NE(saved->find("neighbours Neighborhood_2 0 2.5 6"), std::string::npos) << *saved;
}

}  // namespace
