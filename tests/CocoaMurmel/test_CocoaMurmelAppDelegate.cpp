/*
 * Drives CocoaMurmelAppDelegate through its whole life against PlatformFakes, which stand in for
 * the process watcher, alerts, file panels, beeper, log and message sink. A test queues the
 * answers for alerts and panels, calls a command or announces a launch or termination, then checks
 * the recorded requests and messages along with the models. The delegate sets up its simulation
 * only when the launch of the visualisation is announced, so most tests announce that first.
 * GlobalSettings and the behaviour names are shared through static calls and are reset around each
 * delegate. Several tests restart the delegate in mid-test while the fakes keep their records, so
 * those tests clear what they count.
 */
#include "Behavior.h"
#include "CocoaMurmelAppDelegate.h"
#include "Fakes.h"
#include "FreshModels.h"
#include "GlobalSettings.h"
#include "Simulation.h"
#include "Space.h"
#include "Swarm.h"
#include "VisualisationIdentity.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QString kIdentifier = QString::fromLatin1(murmel_visualisation::kBundleIdentifier);
const QString kSaveTitle = QStringLiteral("Save simulation");
const QStringList kSaveButtons = {"Save", "Don't save", "Cancel"};
// The values are positions in kSaveButtons, because an alert is answered with the index of the
// chosen button. Reordering the buttons means reordering these values too.
enum { kSave = 0, kDontSave = 1, kCancel = 2 };

// COCOAMURMEL_FIXTURES has to be a string literal supplied by the build, since it is joined to the
// slash at compile time.
QString fixture(const char* name)
{
    return QStringLiteral(COCOAMURMEL_FIXTURES "/") + QLatin1String(name);
}

// The delegate after the program's start: the visualisation is being started, nothing is set up.
class AppDelegateTest : public ::testing::Test {
protected:
    // Tests also call this directly, after TearDown, to get a second delegate. The static state
    // goes first so that the new delegate starts from defaults, and the spy is attached before the
    // launch step so that a termination signalled during start-up would be counted as well.
    void SetUp() override
    {
        GlobalSettings::destroy();
        Behavior::resetBehaviorNames();
        delegate = std::make_unique<CocoaMurmelAppDelegate>();
        terminated = std::make_unique<QSignalSpy>(delegate.get(), &CocoaMurmelAppDelegate::terminateApplication);
        delegate->applicationDidFinishLaunching();
    }
    void TearDown() override
    {
        // The spy watches the delegate, so it goes first.
        terminated.reset();
        delegate.reset();
        // No event loop runs between tests, so objects released with deleteLater would linger into
        // the next one. Delivering the deferred deletes here ends them before the shared settings
        // are destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GlobalSettings::destroy();
    }

    // The visualisation has launched; then one change marks the simulation as modified.
    void launchAndModify()
    {
        fakes.watcher.announceLaunch(kIdentifier);
        modify();
    }
    // Needs a swarm, so the launch must have been announced before. Tests call it again after a
    // save with the same scale of 0.5, and therefore rely on the setter marking the simulation
    // modified even when the value stays the same. The sink is cleared so that later checks see
    // only the messages of the command under test.
    void modify()
    {
        delegate->simulation()->swarmsArray().first()->setAgentScale(0.5f);
        fakes.sink.clear();
        ASSERT_TRUE(delegate->dirty());
    }
    // Returns the full path inside the temporary folder. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value. The file is closed when the local QFile
    // goes out of scope, so the content is on disk before the delegate reads it.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // Declared before the delegate so that it is destroyed after it. SetUp and TearDown leave it
    // alone: requests, running processes and hang-ups add up over a restart within one test unless
    // the test clears them.
    PlatformFakes fakes;
    QTemporaryDir folder;
    std::unique_ptr<CocoaMurmelAppDelegate> delegate;
    std::unique_ptr<QSignalSpy> terminated;
};

// Checks both halves of the start: the launch request goes out at once, while window, settings and
// messages wait for the announcement. An announcement for another bundle identifier must not
// trigger the set-up.
TEST_F(AppDelegateTest, StartLaunchesTheVisualisationAndSetsUpOnceItsLaunchIsSeen)
{
    ASSERT_EQ(fakes.watcher.launches.size(), 1);
    EXPECT_EQ(fakes.watcher.launches[0].arguments, QStringList({QString()}));
    EXPECT_EQ(fakes.watcher.launches[0].bundleIdentifier, kIdentifier);
    EXPECT_FALSE(delegate->visualisationIsRunning());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());  // nobody listens yet

    fakes.watcher.announceLaunch(QStringLiteral("org.zor.other"));
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_FALSE(delegate->visualisationIsRunning());

    fakes.watcher.announceLaunch(kIdentifier);
    EXPECT_TRUE(delegate->visualisationIsRunning());
    const QStringList addresses = fakes.sink.addresses();
    // Cleared first; the settings made on first use; the default space before the default swarm.
    ASSERT_GE(addresses.size(), 7);
    // Only the first seven messages are fixed, and whatever follows them is left open. Counted
    // from 0, /AddSpace is number 5, which is the message whose arguments are checked next.
    EXPECT_EQ(addresses.mid(0, 7), QStringList({"/ClearSimulation", "/SetDisplayColor", "/SetSimulationRate",
                                                "/AddSender", "/SetSpaceColor", "/AddSpace", "/AddSwarm"}));
    EXPECT_EQ(fakes.sink.messages[5],
              message("/AddSpace", {QString("Neighborhood_1"), QString("NTree"), 3}));
    EXPECT_EQ(swarmNames(*delegate->simulation()), QStringList({"swarm"}));
    EXPECT_EQ(spaceNames(*GlobalSettings::sharedGlobalSettings()), QStringList({"Neighborhood_1"}));
    EXPECT_TRUE(delegate->simulationWindow()->isVisible());
    EXPECT_TRUE(GlobalSettings::sharedGlobalSettings()->globalSettingsPanel()->isVisible());
    // Building the defaults sends many messages, but it must not count as a change by the user.
    // Otherwise quitting straight after the start would ask to save.
    EXPECT_FALSE(delegate->dirty());
    EXPECT_TRUE(fakes.alerts.requests.isEmpty());
}

// Before the launch is seen, a termination means that the start failed, so the program ends by
// itself after one alert. After the launch, the same event only leads to a report, as the next
// test shows.
TEST_F(AppDelegateTest, VisualisationEndingBeforeItsLaunchIsAStartUpErrorThatEndsTheProgram)
{
    fakes.watcher.announceTermination(QStringLiteral("org.zor.other"));
    EXPECT_TRUE(fakes.alerts.requests.isEmpty());

    fakes.watcher.announceTermination(kIdentifier);
    ASSERT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_EQ(fakes.alerts.requests[0].title, "Startup Error");
    EXPECT_EQ(fakes.alerts.requests[0].text,
              "The swarm visualisation could not be started. Quit any other zor-murmel application first");
    EXPECT_EQ(fakes.alerts.requests[0].buttons, QStringList({"Hm, well..."}));
    EXPECT_EQ(terminated->size(), 1);
    // The visualisation is already gone, so there is no process to hang up.
    EXPECT_TRUE(fakes.watcher.hangUps.isEmpty());
}

// Losing a running visualisation keeps the program open, but saving is done by sending it a
// message, so both save commands are refused with a beep before a panel opens.
TEST_F(AppDelegateTest, VisualisationEndingAfterItsLaunchIsReportedAndSavingBeeps)
{
    launchAndModify();
    fakes.watcher.announceTermination(kIdentifier);
    ASSERT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_EQ(fakes.alerts.requests[0].title, "Visualisation ended");
    EXPECT_EQ(terminated->size(), 0);

    EXPECT_FALSE(delegate->save());
    EXPECT_FALSE(delegate->saveAs());
    EXPECT_EQ(fakes.beeper.beeps, 2);
    EXPECT_TRUE(fakes.panels.saveRequests.isEmpty());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());

    // Quitting no longer asks: there is nothing left to save the simulation.
    delegate->requestQuit();
    // Still 1, which is the alert about the ended visualisation. The simulation is modified, yet
    // the quit adds no question.
    EXPECT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_EQ(terminated->size(), 1);
}

TEST_F(AppDelegateTest, SaveIsRefusedUntilTheLaunchIsSeen)
{
    EXPECT_FALSE(delegate->save());
    EXPECT_FALSE(delegate->saveAs());
    EXPECT_EQ(fakes.beeper.beeps, 2);
    EXPECT_TRUE(fakes.panels.saveRequests.isEmpty());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());

    // Launched but not yet seen: still refused, although the child is running.
    fakes.watcher.running.append({kIdentifier, 4242});
    // The process is in the running list, but its launch was never announced. The delegate goes by
    // the announcement, since a message sent earlier might reach nobody.
    EXPECT_FALSE(delegate->save());
    EXPECT_EQ(fakes.beeper.beeps, 3);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
}

// No panel answer is queued for the first save, which the fake treats as a cancel. A cancelled
// panel must leave the file name unset and the simulation modified, so that the next save asks
// again.
TEST_F(AppDelegateTest, SaveWithoutAFileNameAsksForOneAndKeepsAskingAfterACancel)
{
    launchAndModify();
    EXPECT_FALSE(delegate->save());  // the panel is cancelled
    ASSERT_EQ(fakes.panels.saveRequests.size(), 1);
    EXPECT_EQ(fakes.panels.saveRequests[0].proposedName, "Untitled");
    EXPECT_EQ(fakes.panels.saveRequests[0].allowedFileTypes, QStringList({"xml"}));
    EXPECT_FALSE(delegate->simulationFileName());
    EXPECT_TRUE(delegate->dirty());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());

    const QString path = folder.filePath("swarmA.xml");
    fakes.panels.saveAnswers = {path};
    EXPECT_TRUE(delegate->save());
    EXPECT_EQ(fakes.panels.saveRequests.size(), 2);
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/SaveSimulation", {path})}));
    EXPECT_EQ(delegate->simulationFileName(), path);
    EXPECT_FALSE(delegate->dirty());

    // With a file name, save asks nothing.
    modify();
    EXPECT_TRUE(delegate->save());
    EXPECT_EQ(fakes.panels.saveRequests.size(), 2);
    // One message and not two, because modify cleared the sink after the first save.
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/SaveSimulation", {path})}));
    EXPECT_FALSE(delegate->dirty());
}

// The single queued answer is used up by the first saveAs, so the second one is cancelled. Its
// panel must open with the current path split into folder and file name, and the earlier name has
// to survive the cancel.
TEST_F(AppDelegateTest, SaveAsStartsAtTheCurrentFileAndACancelChangesNothing)
{
    launchAndModify();
    const QString first = folder.filePath("first.xml");
    fakes.panels.saveAnswers = {first};
    ASSERT_TRUE(delegate->saveAs());
    modify();

    EXPECT_FALSE(delegate->saveAs());
    ASSERT_EQ(fakes.panels.saveRequests.size(), 2);
    EXPECT_EQ(fakes.panels.saveRequests[1].directory, folder.path());
    EXPECT_EQ(fakes.panels.saveRequests[1].proposedName, "first.xml");
    EXPECT_EQ(delegate->simulationFileName(), first);
    EXPECT_TRUE(delegate->dirty());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());

    // A later quit still asks.
    fakes.alerts.answers = {kCancel};
    delegate->requestQuit();
    ASSERT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_EQ(fakes.alerts.requests[0].title, kSaveTitle);
    EXPECT_EQ(fakes.alerts.requests[0].buttons, kSaveButtons);
    EXPECT_EQ(terminated->size(), 0);
}

// Covers the answers that need no saving. An unmodified simulation ends without an alert, "Don't
// save" ends at once, and "Cancel" keeps both the program and the visualisation running.
TEST_F(AppDelegateTest, QuitAsksOnlyForAModifiedSimulationAndActsOnTheAnswer)
{
    struct Case {
        const char* what;
        bool modified;
        std::optional<int> answer;
        bool terminatesAtOnce;
    };
    const Case cases[] = {
        {"not modified", false, std::nullopt, true},
        {"don't save", true, kDontSave, true},
        {"cancel", true, kCancel, false},
    };
    for (const Case& c : cases) {
        // The fixture has already run SetUp, so each round first takes that delegate down. The
        // last round's delegate is taken down by the test framework.
        TearDown();
        fakes.alerts.requests.clear();
        fakes.watcher.running.clear();
        fakes.watcher.hangUps.clear();
        SetUp();
        // The process id is given explicitly so that the hang-up can be matched to it: ending the
        // program must hang up exactly process 77.
        fakes.watcher.announceLaunch(kIdentifier, 77);
        fakes.sink.clear();
        if (c.modified)
            modify();
        if (c.answer)
            fakes.alerts.answers = {*c.answer};

        delegate->requestQuit();
        EXPECT_EQ(fakes.alerts.requests.size(), c.answer ? 1 : 0) << c.what;
        if (c.answer) {
            EXPECT_EQ(fakes.alerts.requests[0].text,
                      "Do you want to save the running simulation before terminating the application?")
                << c.what;
        }
        EXPECT_EQ(terminated->size(), c.terminatesAtOnce ? 1 : 0) << c.what;
        if (c.terminatesAtOnce)
            EXPECT_EQ(fakes.watcher.hangUps, QList<qint64>({77})) << c.what;
        else
            EXPECT_TRUE(fakes.watcher.hangUps.isEmpty()) << c.what;
        // The timer belongs to quitting with a save. No row of this table saves, so it must stay
        // idle.
        EXPECT_FALSE(delegate->quitTimer().isActive()) << c.what;
        EXPECT_TRUE(fakes.sink.messages.isEmpty()) << c.what;
    }
}

// The save is only a message to another process, so the program has to leave it time to write the
// file before hanging it up. The first half checks the reply and the timer settings, the second
// lets the timer really fire.
TEST_F(AppDelegateTest, QuitWithSaveGivesTheVisualisationOneSecondBeforeTheHangUp)
{
    launchAndModify();
    const QString path = folder.filePath("swarmA.xml");
    fakes.panels.saveAnswers = {path};
    ASSERT_TRUE(delegate->saveAs());
    modify();

    fakes.alerts.answers = {kSave};
    EXPECT_EQ(delegate->applicationShouldTerminate(), CocoaMurmelAppDelegate::TerminateReply::TerminateLater);
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/SaveSimulation", {path})}));
    ASSERT_TRUE(delegate->quitTimer().isActive());
    EXPECT_EQ(delegate->quitTimer().interval(), 1000);
    EXPECT_TRUE(delegate->quitTimer().isSingleShot());

    // Through the menu: the same, and the program ends when the timer fires.
    TearDown();
    fakes.watcher.running.clear();
    SetUp();
    fakes.watcher.announceLaunch(kIdentifier, 88);
    fakes.panels.saveAnswers = {path};
    ASSERT_TRUE(delegate->saveAs());
    modify();
    fakes.alerts.answers = {kSave};
    delegate->quitAction()->trigger();
    EXPECT_EQ(terminated->size(), 0);
    EXPECT_TRUE(fakes.watcher.hangUps.isEmpty());
    delegate->requestQuit();  // a second request while waiting asks nothing
    // The count is 2 because the alerts were not cleared at the restart: one comes from the first
    // half and one from the menu action. The request just made adds none.
    EXPECT_EQ(fakes.alerts.requests.size(), 2);
    // Waiting runs the event loop, which the timer needs in order to fire. The limit of 5000 ms
    // leaves ample room above the interval of 1000 ms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return terminated->size() == 1; }, 5000));
    EXPECT_EQ(fakes.watcher.hangUps, QList<qint64>({88}));
}

// The simulation has no file name yet, so choosing "Save" opens the save panel. Cancelling that
// panel cancels the quit as well, since going on would lose the changes.
TEST_F(AppDelegateTest, QuitWithSaveStaysWhenTheSavePanelIsCancelled)
{
    launchAndModify();
    fakes.alerts.answers = {kSave};
    EXPECT_EQ(delegate->applicationShouldTerminate(), CocoaMurmelAppDelegate::TerminateReply::TerminateCancel);
    EXPECT_EQ(fakes.panels.saveRequests.size(), 1);
    EXPECT_FALSE(delegate->quitTimer().isActive());
    EXPECT_TRUE(delegate->dirty());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
}

// The close is turned down and handed to the quit logic, so close() returns false and the window
// stays visible after a "Cancel".
TEST_F(AppDelegateTest, ClosingTheSimulationWindowIsAQuitRequest)
{
    launchAndModify();
    fakes.alerts.answers = {kCancel};
    EXPECT_FALSE(delegate->simulationWindow()->close());
    EXPECT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_TRUE(delegate->simulationWindow()->isVisible());
    EXPECT_EQ(terminated->size(), 0);
}

// The order matters: the old simulation is cleared, the visualisation restores the file itself,
// and only then are the models here rebuilt from the same file.
TEST_F(AppDelegateTest, OpenClearsRestoresThenRebuildsTheModels)
{
    launchAndModify();
    fakes.alerts.answers = {kDontSave};
    const QString path = fixture("two_swarms.xml");
    fakes.panels.openAnswers = {path};
    delegate->open();

    ASSERT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_EQ(fakes.alerts.requests[0].text, "Do you want to save the running simulation before opening a new one?");
    ASSERT_EQ(fakes.panels.openRequests.size(), 1);
    EXPECT_EQ(fakes.panels.openRequests[0].allowedFileTypes, QStringList({"xml"}));
    EXPECT_TRUE(fakes.panels.openRequests[0].canChooseFiles);
    EXPECT_FALSE(fakes.panels.openRequests[0].canChooseDirectories);

    ASSERT_GE(fakes.sink.messages.size(), 3);
    EXPECT_EQ(fakes.sink.messages[0], message("/ClearSimulation"));
    EXPECT_EQ(fakes.sink.messages[1], message("/RestoreSimulation", {path}));
    EXPECT_EQ(fakes.sink.messages[2].address, "/SetSimulationRate");
    // Rebuilding the models must not send the swarms, spaces or behaviours again, because the
    // visualisation has already restored them and would be told to add them a second time.
    for (const QString& address : fakes.sink.addresses())
        EXPECT_TRUE(address != "/AddSwarm" && address != "/AddSpace" && address != "/AddBehavior") << address.toStdString();
    EXPECT_EQ(swarmNames(*delegate->simulation()), QStringList({"swarmA", "swarmB"}));
    EXPECT_EQ(spaceNames(*GlobalSettings::sharedGlobalSettings()), QStringList({"Neighborhood_1", "Neighborhood_10"}));
    EXPECT_EQ(delegate->simulationFileName(), path);
    EXPECT_FALSE(delegate->dirty());
    EXPECT_EQ(fakes.alerts.requests.size(), 1);

    // The next save goes to the opened file.
    modify();
    EXPECT_TRUE(delegate->save());
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/SaveSimulation", {path})}));
}

// Every way out before a file is chosen must leave the running simulation untouched. In the second
// row "Save" leads to the save panel, which has no answer and so counts as cancelled, and the open
// panel never appears. In the third row the open panel does appear and is cancelled itself.
TEST_F(AppDelegateTest, OpenEndsOnCancelAndOnACancelledSave)
{
    struct Case {
        const char* what;
        std::deque<int> answers;
        bool panelShown;
    };
    const Case cases[] = {
        {"cancel", {kCancel}, false},
        {"save, panel cancelled", {kSave}, false},
        {"don't save, open panel cancelled", {kDontSave}, true},
    };
    for (const Case& c : cases) {
        fakes.panels.openRequests.clear();
        fakes.panels.saveRequests.clear();
        TearDown();
        fakes.watcher.running.clear();
        SetUp();
        launchAndModify();
        fakes.alerts.answers = c.answers;
        delegate->open();
        EXPECT_EQ(fakes.panels.openRequests.size(), c.panelShown ? 1 : 0) << c.what;
        EXPECT_TRUE(fakes.sink.messages.isEmpty()) << c.what;
        EXPECT_EQ(swarmNames(*delegate->simulation()), QStringList({"swarm"})) << c.what;
        EXPECT_TRUE(delegate->dirty()) << c.what;
    }
}

// The file is checked completely before anything is sent or replaced. The simulation gets a file
// name and a change first, so that the test can tell whether a refused file disturbs either of
// them.
TEST_F(AppDelegateTest, FileThatCannotBeUsedIsRefusedWithAnAlertAndChangesNothing)
{
    fakes.watcher.announceLaunch(kIdentifier);
    const QString name = folder.filePath("saved.xml");
    fakes.panels.saveAnswers = {name};
    ASSERT_TRUE(delegate->saveAs());
    modify();

    struct Case {
        const char* what;
        QByteArray content;
        QStringList logStart;
        const char* problem;
    };
    const Case cases[] = {
        {"not XML", "<S><ZORSwarm></S>", {"2nd attempt", "failed opening: "}, "cannot be read as XML"},
        {"no Visual", "<S><ZORSwarm><SwarmConfig><Simulation rate=\"1\"/></SwarmConfig></ZORSwarm></S>", {},
         "no Visual element"},
        {"space gap",
         "<S><ZORSwarm><SwarmConfig><Simulation/><Visual/><Spaces><Space configNr=\"1\" name=\"a\"/></Spaces>"
         "</SwarmConfig></ZORSwarm></S>",
         {},
         "no configNr 0"},
    };
    // Every number read must be one the visualisation can be sent: finite, within its kind.
    const auto swarmFile = [](const char* rate, const char* visual, const char* swarm, const char* parameters) {
        return QByteArray("<S><ZORSwarm><SwarmConfig><Simulation rate=\"") + rate + "\"/><Visual displayColor=\"1 1 1 1\">"
               + "<VisualSwarms><VisualSwarm swarmName=\"swarmA\" " + visual + "/></VisualSwarms></Visual>"
               + "<Swarms><Swarm configNr=\"0\" name=\"swarmA\" " + swarm + "><AgentParameters>" + parameters
               + "</AgentParameters><AgentBehaviors><AgentBehavior configNr=\"0\" className=\"Damping\" "
                 "name=\"Damping\"/></AgentBehaviors></Swarm></Swarms></SwarmConfig></ZORSwarm></S>";
    };
    // Besides inf and nan, the rows try finite numbers that do not fit their kind. The rate 1e39
    // fits a double but is above the float limit of about 3.4e38, 4294967296 is 2 to the power of
    // 32 and so one more than 32 bits can hold, and a colour part of 2 is finite but outside 0 to
    // 1. In "0.5 -inf" only the second value is bad, so each value of a list has to be checked.
    const Case numberCases[] = {
        {"rate inf", swarmFile("inf", "", "", ""), {}, "the rate of the simulation (\"inf\") is not a finite number"},
        {"rate beyond float", swarmFile("1e39", "", "", ""), {}, "the rate of the simulation (\"1e39\")"},
        {"mass nan", swarmFile("1", "", "", "<AgentParameter name=\"mass\" values=\"nan\"/>"), {},
         "the parameter \"mass\""},
        {"behaviour parameter", swarmFile("1", "", "", "<AgentParameter name=\"Damping_amount\" values=\"0.5 -inf\"/>"),
         {}, "the parameter \"Damping_amount\""},
        {"trail width", swarmFile("1", "trailWidth=\"-1e40\"", "", ""), {}, "the trailWidth of the swarm \"swarmA\""},
        {"agent scale", swarmFile("1", "agentScale=\"INF 1 1\"", "", ""), {}, "the agentScale"},
        {"colour", swarmFile("1", "agentColor=\"1 nan 0 1\"", "", ""), {}, "the colour agentColor"},
        {"colour range", swarmFile("1", "trailColor=\"1 2 0 1\"", "", ""), {}, "has a part outside 0 to 1"},
        {"negative count", swarmFile("1", "", "agentCount=\"-5\"", ""), {}, "the agentCount of the swarm \"swarmA\""},
        {"count beyond 32 bits", swarmFile("1", "trailLength=\"4294967296\"", "", ""), {}, "the trailLength"},
        {"neighbour radius",
         swarmFile("1", "", "",
                   "<AgentParameter name=\"position\"><Neighbors><Neighbor spaceName=\"spaceA\" radius=\"inf\"/>"
                   "</Neighbors></AgentParameter>"),
         {}, "the radius of the neighbours in \"spaceA\""},
        {"neighbour count",
         swarmFile("1", "", "",
                   "<AgentParameter name=\"position\"><Neighbors><Neighbor spaceName=\"spaceA\" "
                   "maxNeighborCount=\"99999999999\"/></Neighbors></AgentParameter>"),
         {}, "the maxNeighborCount"},
    };
    QList<Case> all(std::begin(cases), std::end(cases));
    all.append(QList<Case>(std::begin(numberCases), std::end(numberCases)));
    // All rows share one delegate without a restart. This works because a refused file changes
    // nothing, so each row finds the same modified simulation as the one before it.
    for (const Case& c : all) {
        fakes.alerts.requests.clear();
        fakes.log.lines.clear();
        const QString path = writeFile(QString::fromLatin1(c.what).replace(' ', '_') + ".xml", c.content);
        fakes.panels.openAnswers = {path};
        fakes.alerts.answers = {kDontSave};
        delegate->open();

        // Two alerts are expected: the question about the unsaved change, answered with "Don't
        // save", and then the refusal.
        ASSERT_EQ(fakes.alerts.requests.size(), 2) << c.what;
        EXPECT_EQ(fakes.alerts.requests[1].title, "Open Error") << c.what;
        EXPECT_TRUE(fakes.alerts.requests[1].text.contains(path)) << c.what;
        EXPECT_TRUE(fakes.alerts.requests[1].text.contains(QString::fromLatin1(c.problem)))
            << c.what << ": " << fakes.alerts.requests[1].text.toStdString();
        // Both alerts are in the log too, around the reader's own lines.
        ASSERT_EQ(fakes.log.lines.size(), c.logStart.size() + 2) << c.what;
        EXPECT_TRUE(fakes.log.lines.first().startsWith("alert \"Save simulation\": ")) << c.what;
        for (qsizetype i = 0; i < c.logStart.size(); ++i)
            EXPECT_TRUE(fakes.log.lines[i + 1].startsWith(c.logStart[i])) << c.what;
        EXPECT_TRUE(fakes.log.lines.last().startsWith("alert \"Open Error\": ")) << c.what;
        EXPECT_TRUE(fakes.log.lines.last().contains(QString::fromLatin1(c.problem))) << c.what;

        // Not even /ClearSimulation may have gone out, or the visualisation would have lost a
        // simulation that the models here still show.
        EXPECT_TRUE(fakes.sink.messages.isEmpty()) << c.what;
        EXPECT_EQ(swarmNames(*delegate->simulation()), QStringList({"swarm"})) << c.what;
        EXPECT_EQ(spaceNames(*GlobalSettings::sharedGlobalSettings()), QStringList({"Neighborhood_1"})) << c.what;
        EXPECT_EQ(delegate->simulationFileName(), name) << c.what;
        EXPECT_TRUE(delegate->dirty()) << c.what;
    }
}

// A file can name another host as the target of the output, so the user is asked before that
// address is taken over. The answers 0, 1 and 2 keep the present sender, use the one from the
// file, or give up opening.
TEST_F(AppDelegateTest, SenderElsewhereIsShownBeforeItIsUsed)
{
    fakes.watcher.announceLaunch(kIdentifier);
    const QString path = writeFile(
        "remote.xml",
        "<S><ZORSwarm><SwarmConfig><Simulation/><Visual/><Communication><Senders>"
        "<Sender name=\"sender\" ip=\"192.0.2.7\" port=\"9000\"/></Senders></Communication></SwarmConfig></ZORSwarm></S>");
    struct Case {
        const char* what;
        int answer;
        bool opened;
        const char* address;
    };
    const Case cases[] = {
        {"keep", 0, true, "127.0.0.1"},
        {"use", 1, true, "192.0.2.7"},
        {"cancel", 2, false, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        TearDown();
        fakes.alerts.requests.clear();
        fakes.watcher.running.clear();
        SetUp();
        fakes.watcher.announceLaunch(kIdentifier);
        fakes.sink.clear();
        fakes.panels.openAnswers = {path};
        fakes.alerts.answers = {c.answer};
        delegate->open();
        // The simulation is unmodified after the launch, so the question about the sender is the
        // only alert.
        ASSERT_EQ(fakes.alerts.requests.size(), 1) << c.what;
        EXPECT_EQ(fakes.alerts.requests[0].title, "Output sender") << c.what;
        EXPECT_TRUE(fakes.alerts.requests[0].text.contains("192.0.2.7 port 9000")) << c.what;
        EXPECT_EQ(fakes.sink.addresses().contains("/RestoreSimulation"), c.opened) << c.what;
        // Kept or taken, the visualisation (which restored the file's sender) is told which one.
        const auto addSender = std::find_if(fakes.sink.messages.begin(), fakes.sink.messages.end(),
                                            [](const OSCMessage& m) { return m.address == "/AddSender"; });
        ASSERT_EQ(addSender != fakes.sink.messages.end(), c.opened) << c.what;
        if (c.opened) {
            EXPECT_EQ(addSender->arguments.value(1), OSCValue(QString::fromLatin1(c.address))) << c.what;
        }
        EXPECT_EQ(GlobalSettings::sharedGlobalSettings()->oscSenderAddress(), QString::fromLatin1(c.address))
            << c.what;
    }
}

// The file holds s0 to s5. The first five are kept and the alert has to name s5, the one left out.
TEST_F(AppDelegateTest, MoreThanFiveSwarmsInAFileAreReportedWithAnAlert)
{
    fakes.watcher.announceLaunch(kIdentifier);
    QByteArray swarms;
    // Both %1 markers are replaced by the one argument, so number and name always agree.
    for (int i = 0; i < 6; ++i)
        swarms += QStringLiteral("<Swarm configNr=\"%1\" name=\"s%1\"/>").arg(i).toUtf8();
    const QString path = writeFile("six.xml", "<S><ZORSwarm><SwarmConfig><Simulation/><Visual/><Swarms>" + swarms
                                                  + "</Swarms></SwarmConfig></ZORSwarm></S>");
    fakes.panels.openAnswers = {path};
    delegate->open();
    EXPECT_EQ(delegate->simulation()->swarmsArray().size(), 5);
    ASSERT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_EQ(fakes.alerts.requests[0].title, "Too many swarms");
    EXPECT_TRUE(fakes.alerts.requests[0].text.contains("s5"));
    EXPECT_FALSE(delegate->dirty());
}

// A file name and a second swarm are set up first, so that the single default swarm and the
// missing name at the end prove a real reset.
TEST_F(AppDelegateTest, NewStartsFromTheDefaultsAfterOfferingToSave)
{
    launchAndModify();
    const QString path = folder.filePath("old.xml");
    fakes.panels.saveAnswers = {path};
    ASSERT_TRUE(delegate->saveAs());
    delegate->simulation()->addDefaultSwarm();
    fakes.sink.clear();

    fakes.alerts.answers = {kCancel};
    delegate->newDocument();
    EXPECT_EQ(fakes.alerts.requests.size(), 1);
    EXPECT_EQ(fakes.alerts.requests[0].text, "Do you want to save the running simulation?");
    EXPECT_TRUE(fakes.sink.messages.isEmpty());

    fakes.alerts.answers = {kDontSave};
    delegate->newDocument();
    const QStringList addresses = fakes.sink.addresses();
    // The same sequence as at the start of the program with three orientation messages added after
    // the rate, which moves /AddSpace from position 5 to 8.
    ASSERT_GE(addresses.size(), 10);
    EXPECT_EQ(addresses.mid(0, 10),
              QStringList({"/ClearSimulation", "/SetDisplayColor", "/SetSimulationRate", "/AnimateDisplayOrientation",
                           "/AnimateDisplayOrientation", "/AnimateDisplayOrientation", "/AddSender", "/SetSpaceColor",
                           "/AddSpace", "/AddSwarm"}));
    EXPECT_EQ(fakes.sink.messages[8], message("/AddSpace", {QString("Neighborhood_1"), QString("NTree"), 3}));
    EXPECT_EQ(swarmNames(*delegate->simulation()), QStringList({"swarm"}));
    EXPECT_EQ(spaceNames(*GlobalSettings::sharedGlobalSettings()), QStringList({"Neighborhood_1"}));
    EXPECT_FALSE(delegate->simulationFileName());
    EXPECT_FALSE(delegate->dirty());
}

// "Save" without a file name opens the panel, and its cancel has to stop the new simulation just
// as a direct "Cancel" would.
TEST_F(AppDelegateTest, NewAfterACancelledSaveKeepsTheSimulation)
{
    launchAndModify();
    fakes.alerts.answers = {kSave};
    delegate->newDocument();
    EXPECT_EQ(fakes.panels.saveRequests.size(), 1);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_TRUE(delegate->dirty());
}

// Without a visualisation, open and new start one and keep the command until the launch is
// announced. Only one command waits at a time: here new replaces the waiting open, and the open
// after it finds no panel answer, so it is cancelled and replaces nothing.
TEST_F(AppDelegateTest, OpenOrNewWithoutAVisualisationRunOnceItHasLaunchedAgain)
{
    launchAndModify();
    fakes.watcher.announceTermination(kIdentifier);
    fakes.alerts.requests.clear();

    // Open: read now, restored once the new visualisation listens, in place of the default set-up.
    const QString path = fixture("two_swarms.xml");
    fakes.panels.openAnswers = {path};
    delegate->open();
    EXPECT_TRUE(fakes.alerts.requests.isEmpty());  // nothing left to save
    // The first launch is the one made at program start, so 2 means that open asked for exactly
    // one more.
    ASSERT_EQ(fakes.watcher.launches.size(), 2);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    delegate->newDocument();  // a second command while waiting starts nothing more
    EXPECT_EQ(fakes.watcher.launches.size(), 2);
    delegate->open();
    EXPECT_EQ(fakes.watcher.launches.size(), 2);

    fakes.watcher.announceLaunch(kIdentifier);
    // The cancelled open left the waiting command alone: new runs in place of the default set-up.
    EXPECT_EQ(fakes.sink.addresses().first(), "/ClearSimulation");
    EXPECT_FALSE(fakes.sink.addresses().contains("/RestoreSimulation"));
    EXPECT_EQ(swarmNames(*delegate->simulation()), QStringList({"swarm"}));
    EXPECT_FALSE(delegate->dirty());

    // Once more, with open as the only command.
    fakes.watcher.announceTermination(kIdentifier);
    fakes.sink.clear();
    fakes.panels.openAnswers = {path};
    delegate->open();
    EXPECT_EQ(fakes.watcher.launches.size(), 3);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    fakes.watcher.announceLaunch(kIdentifier);
    ASSERT_GE(fakes.sink.messages.size(), 2);
    EXPECT_EQ(fakes.sink.messages[0], message("/ClearSimulation"));
    EXPECT_EQ(fakes.sink.messages[1], message("/RestoreSimulation", {path}));
    // The default set-up would have added a space, so its absence shows that the restored file
    // took its place.
    EXPECT_FALSE(fakes.sink.addresses().contains("/AddSpace"));
    EXPECT_EQ(swarmNames(*delegate->simulation()), QStringList({"swarmA", "swarmB"}));
    EXPECT_EQ(delegate->simulationFileName(), path);
    EXPECT_FALSE(delegate->dirty());
}

TEST_F(AppDelegateTest, MenuKeysWorkFromEveryWindow)
{
    fakes.watcher.announceLaunch(kIdentifier);
    QWidget* windows[] = {delegate->simulationWindow(), GlobalSettings::sharedGlobalSettings()->globalSettingsPanel()};
    struct Key {
        QAction* action;
        QKeySequence keys;
    };
    // Quit comes last so that the other keys are tried before it. The list runs once per window,
    // so quit is triggered twice, yet the final check expects a single termination signal.
    const Key keys[] = {{delegate->newAction(), QKeySequence("Ctrl+N")},
                        {delegate->openAction(), QKeySequence("Ctrl+O")},
                        {delegate->saveAction(), QKeySequence("Ctrl+S")},
                        {delegate->quitAction(), QKeySequence("Ctrl+Q")}};
    for (QWidget* window : windows) {
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        // Key presses reach a shortcut only while its window is active, so the keys are sent after
        // the window system has confirmed the activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << window->windowTitle().toStdString();
        for (const Key& key : keys) {
            QSignalSpy triggered(key.action, &QAction::triggered);
            QTest::keySequence(window, key.keys);
            EXPECT_EQ(triggered.size(), 1)
                << window->windowTitle().toStdString() << " " << key.keys.toString().toStdString();
        }
    }
    // Quit, from the last window, asked nothing of an unmodified simulation and ended the program.
    EXPECT_EQ(terminated->size(), 1);
}

}  // namespace
