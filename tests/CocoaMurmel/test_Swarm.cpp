/*
 * Drives a Swarm through its setters, its sheets and the space list of the shared settings, then
 * compares the OSC messages caught by a fake sink with the expected ones, in order. The helpers at
 * the top build those expected messages, so a change in the wire format shows up there first. The
 * fixture supplies one space and one swarm and empties the sink; a test that needs a populated
 * swarm calls setUpDefault and usually clears the sink again, so that what follows is judged on
 * its own messages.
 */
#include "Behavior.h"
#include "Fakes.h"
#include "FreshModels.h"
#include "GlobalSettings.h"
#include "MultipleView.h"
#include "Neighborhood.h"
#include "Space.h"
#include "Swarm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The name that swarm number 1 gives itself; a swarm with another number, such as "swarm2", would
// not match messages built with it.
const QString kSwarm = QStringLiteral("swarm");
// Default agent and trail colours. The start-up test expects them both in the colour commands and
// inside each ShowSwarm message.
const QList<OSCValue> kBlack = bracketed({0, 0, 0, 1});
const QList<OSCValue> kGrey = bracketed({0.5f, 0.5f, 0.5f, 1});

// Puts the swarm name in front of the arguments. Messages that carry the name elsewhere, or not at
// all, such as the parameter registrations and RemoveSpace, are built with message() directly.
OSCMessage on(const QString& address, const QList<OSCValue>& arguments = {})
{
    return message(address, QList<OSCValue>{kSwarm} + arguments);
}

// For values sent as a list: even a single one is bracketed, as with Damping_amount. Plain numbers
// such as mass or the _active switches go out without brackets and are therefore built with on().
OSCMessage setParameter(const QString& name, const QList<float>& values)
{
    return on("/SetParameter", QList<OSCValue>{name} + bracketed(values));
}

// Form for a behaviour placed ahead of Acceleration: that name stands second, between the two uses
// of the behaviour's own name. The reset, Acceleration and integration entries of the start-up
// sequence lack this extra argument and are spelled out there.
OSCMessage addBehavior(const QString& name, const QString& input, const QString& output)
{
    return on("/AddBehavior", {name, QString("Acceleration"), name, input, output});
}

// The oriented form names velocity after position and brackets the segment count. Both differ from
// showFlat, so swapping the two helpers makes a comparison fail even when all the display values
// agree.
OSCMessage showOriented(const QList<OSCValue>& agent, float scale, float width, const QList<OSCValue>& trail,
                        int segments, float trailWidth, float decay)
{
    return on("/ShowSwarm", QList<OSCValue>{QString("position"), QString("velocity")} + agent + bracketed({scale})
                                + bracketed({width}) + trail + QList<OSCValue>{QString("["), segments, QString("]")}
                                + bracketed({trailWidth}) + bracketed({decay}));
}

// Without orientation there is no velocity argument, and the segment count is a bare integer while
// the other numbers stay bracketed.
OSCMessage showFlat(const QList<OSCValue>& agent, float scale, float width, const QList<OSCValue>& trail,
                    int segments, float trailWidth, float decay)
{
    return on("/ShowSwarm", QList<OSCValue>{QString("position")} + agent + bracketed({scale}) + bracketed({width})
                                + trail + QList<OSCValue>{segments} + bracketed({trailWidth}) + bracketed({decay}));
}

// The three trailing values are the same in each assignment these tests expect; just the space
// name varies.
OSCMessage assign(const QString& space)
{
    return on("/AssignNeighbors", {QString("position"), space, 1, 1.7f, 4});
}

// Fresh settings with one space, a fresh name register and swarm number 1.
class SwarmTest : public FreshModelsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the settings are used on the next line. The sink is
        // emptied last, so the messages sent by adding the space do not count towards a test.
        FreshModelsTest::SetUp();
        space = settings->addDefaultSpace();
        swarm = std::make_unique<Swarm>(1);
        fakes.sink.clear();
    }
    void dropModels() override
    {
        // The swarm goes before the space, since its neighbourhoods refer to spaces.
        swarm.reset();
        space.reset();
    }
    void setUpDefault()
    {
        // The order decides the message order checked by the start-up test: the swarm must be
        // announced before its properties are set, and the neighbour assignment of
        // initNeighborhoods comes last.
        swarm->addToSimulation();
        swarm->setDefaultProperties();
        swarm->initNeighborhoods();
    }

    std::shared_ptr<Space> space;
    std::unique_ptr<Swarm> swarm;
};

TEST_F(SwarmTest, ConstructionNamesTheSwarmAndSendsNothing)
{
    // A second swarm shows that the number enters the name from 2 on. The neighbourhood list is
    // expected empty although the fixture already added a space: construction alone does not pick
    // up existing spaces, initNeighborhoods does.
    Swarm second(2);
    EXPECT_EQ(swarm->swarmName(), "swarm");
    EXPECT_EQ(second.swarmName(), "swarm2");
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(swarm->numOfAgents(), 0u);
    EXPECT_FALSE(swarm->visible());
    EXPECT_FALSE(swarm->sendPosition());
    EXPECT_EQ(swarm->velocityUpdateInterval(), 10u);
    EXPECT_EQ(swarm->accelerationGroupSize(), 1u);
    EXPECT_EQ(swarm->oscSenderInfoString(), "IP : 127.0.0.1 / Port : 7500");
    EXPECT_TRUE(swarm->behaviorArray().isEmpty());
    EXPECT_TRUE(swarm->neighborhoodsArray().isEmpty());
}

TEST_F(SwarmTest, DefaultSwarmSendsItsFullStartUpSequence)
{
    setUpDefault();
    const QList<OSCValue> zero = bracketed({0, 0, 0});
    // Follows the state as it builds up. The first two shows carry zeros for scale, width and
    // trail because those are set later. Raising the trail length to 50 hides the swarm and shows
    // it again, still with trail width and decay 0; the closing show repeats it with 1.0 and 0.02.
    const QList<OSCMessage> expected = {
        on("/AddSwarm"),
        on("/AddParameter", QList<OSCValue>{QString("position")} + zero),
        on("/AddParameter", QList<OSCValue>{QString("velocity")} + zero),
        on("/AddParameter", QList<OSCValue>{QString("acceleration")} + zero),
        on("/AddParameter", QList<OSCValue>{QString("force")} + zero),
        on("/AddParameter", {QString("mass"), 0.1f}),
        on("/AddBehavior", {QString("reset"), QString("Reset"), QString(""), QString("force")}),
        on("/AddBehavior", {QString("Acceleration"), QString("Acceleration"), QString("mass velocity force"),
                            QString("acceleration")}),
        on("/SetParameter", {QString("Acceleration_active"), 1.0f}),
        setParameter("Acceleration_maxLinearAcceleration", {0.5f, 0.5f, 0.5f}),
        setParameter("Acceleration_maxAngularAcceleration", {0.5f, 0.5f, 0.5f}),
        on("/AddBehavior", {QString("integration"), QString("EulerIntegration"),
                            QString("position velocity acceleration"), QString("position velocity")}),
        on("/SetParameter", {QString("integration_timestep"), 0.1f}),
        addBehavior("Randomize", "", "force"),
        on("/SetParameter", {QString("Randomize_active"), 1.0f}),
        setParameter("Randomize_range", {0.1f, 0.1f, 0.1f}),
        addBehavior("Damping", "velocity", "force"),
        on("/SetParameter", {QString("Damping_active"), 1.0f}),
        setParameter("Damping_prefVelocity", {0.3f}),
        setParameter("Damping_amount", {0.9f}),
        addBehavior("BoundaryRepulsion", "position", "force"),
        on("/SetParameter", {QString("BoundaryRepulsion_active"), 1.0f}),
        setParameter("BoundaryRepulsion_upperBoundary", {5, 5, 5}),
        setParameter("BoundaryRepulsion_lowerBoundary", {-5, -5, -5}),
        setParameter("BoundaryRepulsion_maxDist", {0.5f}),
        setParameter("BoundaryRepulsion_amount", {0.1f}),
        on("/SetAgentColor", kBlack),
        on("/SetTrailColor", kGrey),
        showFlat(kBlack, 0, 0, kGrey, 0, 0, 0),  // visible, not yet oriented
        showOriented(kBlack, 0, 0, kGrey, 0, 0, 0),
        on("/AddAgents", {20}),
        on("/SetParameter", {QString("mass"), 0.1f}),
        on("/SetAgentScale", {0.1f}),
        on("/SetLineWidth", {0.5f}),
        on("/HideSwarm"),
        showOriented(kBlack, 0.1f, 0.5f, kGrey, 50, 0, 0),
        on("/SetTrailWidth", {1.0f}),
        on("/SetTrailDecay", {0.02f}),
        showOriented(kBlack, 0.1f, 0.5f, kGrey, 50, 1.0f, 0.02f),
        assign("Neighborhood_1"),
    };
    // Stops the test on a length mismatch, since the loop below indexes both lists up to the
    // expected size; the address list in the failure text shows where they part.
    ASSERT_EQ(fakes.sink.messages.size(), expected.size()) << fakes.sink.addresses().join(' ').toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(fakes.sink.messages[i], expected[i]) << "message " << i;
    // Acceleration was sent first yet stands last, because each later behaviour is inserted ahead
    // of it. The reset and integration behaviours are sent to the simulation but do not appear in
    // this array or as one of the four subviews.
    EXPECT_EQ(behaviorNames(swarm->behaviorArray()), QStringList({"Randomize", "Damping", "BoundaryRepulsion", "Acceleration"}));
    EXPECT_TRUE(swarm->hasBehaviors());
    EXPECT_FALSE(swarm->hasNeighborhoodBehaviors());
    EXPECT_EQ(swarm->behaviorView()->subviews().size(), 4);
}

TEST_F(SwarmTest, AgentCountSendsTheDifference)
{
    // Each step starts from the count the previous one left, so the rows cannot be reordered: 20
    // to 15 removes 5, and 15 to 40 adds 25.
    struct Step {
        int64_t count;
        QList<OSCMessage> sent;
    };
    const Step steps[] = {
        {20, {on("/AddAgents", {20})}},
        {20, {}},
        {15, {on("/RemoveAgents", {5})}},
        {40, {on("/AddAgents", {25})}},
        {0, {on("/RemoveAgents")}},
        {-4, {on("/RemoveAgents")}},  // taken as 0, never a huge count
    };
    // Repeating 20 sends nothing, but a count of 0 sends RemoveAgents without a number even when
    // the count is 0 already, as the last row shows.
    for (const Step& step : steps) {
        fakes.sink.clear();
        swarm->setNumOfAgents(step.count);
        EXPECT_EQ(fakes.sink.messages, step.sent) << step.count;
    }
    EXPECT_EQ(swarm->numOfAgents(), 0u);
    // The loader's form stores first: only 0 sends.
    fakes.sink.clear();
    // With 7 stored beforehand there is no difference left to send, so the sink is still empty
    // when 0 follows; the one message expected below comes from the 0.
    swarm->updateNumOfAgents(7);
    EXPECT_EQ(swarm->numOfAgents(), 7u);
    swarm->updateNumOfAgents(0);
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({on("/RemoveAgents")}));
    EXPECT_EQ(swarm->guiView()->findChild<QSpinBox*>("numOfAgentsSpinBox")->minimum(), 0);
}

TEST_F(SwarmTest, MassIsNeverBelowTheMinimum)
{
    // Zero, negative and too small positive masses are all raised to 0.0001, while 0.5 passes
    // unchanged. The message must carry the raised value, not the one given, or the simulation and
    // the model would disagree.
    const std::pair<float, float> cases[] = {{0.0f, 0.0001f}, {-3.0f, 0.0001f}, {0.00005f, 0.0001f}, {0.5f, 0.5f}};
    for (const auto& [given, stored] : cases) {
        fakes.sink.clear();
        swarm->setAgentMass(given);
        EXPECT_EQ(swarm->agentMass(), stored);
        EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({on("/SetParameter", {QString("mass"), stored})}));
    }
}

TEST_F(SwarmTest, HiddenSwarmKeepsDisplayChangesForTheNextShow)
{
    // The colours are set before the sink is cleared, because the colour commands go out even for
    // a hidden swarm. The segment count and the orientation have no command of their own and
    // travel inside ShowSwarm.
    swarm->setAgentColorData({1, 0, 0, 1});
    swarm->setTrailColorData({0, 1, 0, 1});
    fakes.sink.clear();
    swarm->setTrailSegments(30);
    swarm->setOriented(true);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    const QList<OSCValue> red = bracketed({1, 0, 0, 1});
    const QList<OSCValue> green = bracketed({0, 1, 0, 1});
    // Becoming visible sends one show that gathers everything stored so far: both colours, 30
    // segments and the oriented form.
    swarm->setVisible(true);
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({showOriented(red, 0, 0, green, 30, 0, 0)}));

    // While visible: orientation and trail length show again; the length hides first.
    fakes.sink.clear();
    // Changing the orientation sends a single show, here in the flat form with 30 segments. The
    // length -1 is taken as 0 and gives a hide followed by a show; the two setVisible(false) calls
    // then add one hide each.
    swarm->setOriented(false);
    swarm->setTrailSegments(-1);
    swarm->setVisible(false);
    swarm->setVisible(false);  // sends also when unchanged
    const QList<OSCMessage> expected = {showFlat(red, 0, 0, green, 30, 0, 0), on("/HideSwarm"),
                                        showFlat(red, 0, 0, green, 0, 0, 0), on("/HideSwarm"), on("/HideSwarm")};
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(SwarmTest, DisplaySettersSendTheirCommandEvenWhenUnchanged)
{
    // The swarm is still hidden here, so these four values differ from trail length and
    // orientation: each setter sends its own command at once and no show follows. The doubled
    // scale call must give two messages.
    swarm->setAgentScale(0.3f);
    swarm->setAgentScale(0.3f);
    swarm->setLineWidth(2.0f);
    swarm->setTrailWidth(1.5f);
    swarm->setTrailDecay(0.1f);
    const QList<OSCMessage> expected = {on("/SetAgentScale", {0.3f}), on("/SetAgentScale", {0.3f}),
                                        on("/SetLineWidth", {2.0f}), on("/SetTrailWidth", {1.5f}),
                                        on("/SetTrailDecay", {0.1f})};
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(SwarmTest, OutputRegistrationFollowsSwitchIntervalAndGroupSize)
{
    // Here the swarm name comes third, after the sender name and the interval, so on() cannot
    // build this message.
    const auto reg = [](int interval, const QString& parameter, int group) {
        return message("/RegisterParameter", {QString("sender"), interval, kSwarm, parameter, group});
    };
    const auto dereg = [](const QString& parameter) {
        return message("/DeregisterParameter", {QString("sender"), kSwarm, parameter});
    };
    // While the switch is off, interval and group size are stored without a message. The 20 set
    // here first appears in the registration sent when the switch goes on, and group size 4 below
    // likewise waits for the acceleration switch.
    swarm->setSendPosition(false);          // off while off: nothing
    swarm->setPositionUpdateInterval(20);   // off: nothing
    swarm->setSendPosition(true);
    swarm->setSendPosition(true);           // again, also when on already
    swarm->setPositionUpdateInterval(5);
    swarm->setPositionGroupSize(3);
    // Sent as interval 0 with the group size 3 from the line above. An active parameter is
    // registered anew after each change, without being deregistered first.
    swarm->setPositionUpdateInterval(-2);   // taken as 0, never the deregistration value
    swarm->setSendPosition(false);
    swarm->setSendVelocity(true);
    swarm->setAccelerationGroupSize(4);     // off: nothing
    swarm->setSendAcceleration(true);
    // Separates the messages of the single setters from those of the status call, which must
    // repeat velocity and acceleration but leave out position, as that was switched off again.
    fakes.sink.messages.append(message("/mark"));
    swarm->sendStatusForAllParameters();
    const QList<OSCMessage> expected = {
        reg(20, "position", 1), reg(20, "position", 1), reg(5, "position", 1), reg(5, "position", 3),
        reg(0, "position", 3),  dereg("position"),      reg(10, "velocity", 1), reg(10, "acceleration", 4),
        message("/mark"),       reg(10, "velocity", 1), reg(10, "acceleration", 4),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(SwarmTest, BehaviourInsertionKeepsTheLastInPlace)
{
    // Position -1 means ahead of the last entry. Traced by class index: 0 goes into the empty
    // list, 2 lands before it, 3 is appended for the position 99, and 4 goes to the front, giving
    // 4, 2, 0, 3.
    Behavior* first = swarm->addBehavior(Behavior::createWithClassIndex(0, swarm.get(), false), -1);  // empty: at 0
    swarm->addBehavior(Behavior::createWithClassIndex(2, swarm.get(), false), -1);
    swarm->addBehavior(Behavior::createWithClassIndex(3, swarm.get(), false), 99);  // beyond: appended
    swarm->addBehavior(Behavior::createWithClassIndex(4, swarm.get(), false), 0);
    EXPECT_EQ(behaviorNames(swarm->behaviorArray()), QStringList({"Damping", "BoundaryWrap", "BoundaryMirror", "Circular"}));
    // The panel must keep the same order as the array, so an insertion at 0 also puts the
    // behaviour's view first.
    EXPECT_EQ(swarm->behaviorView()->subviews().first(), swarm->behaviorArray().first()->guiView());
    // A null behaviour is refused and returns null; the size check at the end would notice a
    // fourth entry left by it.
    EXPECT_EQ(swarm->addBehavior(nullptr, 0), nullptr);
    // Removal hands the behaviour back through a smart pointer and leaves three of the four in the
    // array.
    EXPECT_EQ(swarm->removeBehavior(first).get() != nullptr, true);
    EXPECT_EQ(swarm->behaviorArray().size(), 3);
}

TEST_F(SwarmTest, SheetsAddTheChosenBehaviourOnOKOnly)
{
    setUpDefault();
    fakes.sink.clear();
    swarm->addBehaviorAction();
    EXPECT_TRUE(swarm->addBehaviorSheet()->isVisible());
    // The choice is made in the combo box itself, which shows that the sheet's selection and the
    // class index read below are connected.
    swarm->guiView()->findChild<QComboBox*>("behaviorClassComboBox")->setCurrentIndex(3);
    EXPECT_EQ(swarm->selectedBehaviorClassIndex(), 3u);
    swarm->addBehaviorSheetOK();
    EXPECT_FALSE(swarm->addBehaviorSheet()->isVisible());
    EXPECT_EQ(fakes.sink.messages.first(), addBehavior("Circular", "position", "force"));
    // The new behaviour goes in just ahead of Acceleration, which keeps its place at the end.
    EXPECT_EQ(behaviorNames(swarm->behaviorArray()),
              QStringList({"Randomize", "Damping", "BoundaryRepulsion", "Circular", "Acceleration"}));

    // Opening and cancelling either sheet must leave no trace; one check after both pairs is
    // enough, since a message from either would still be in the sink.
    fakes.sink.clear();
    swarm->addBehaviorAction();
    swarm->addBehaviorSheetCancel();
    swarm->addNeighborhoodBehaviorAction();
    swarm->addNeighborhoodBehaviorSheetCancel();
    EXPECT_TRUE(fakes.sink.messages.isEmpty());

    // Index 1 of the neighbourhood behaviours is Cohesion, and space index 0 is the fixture's
    // space.
    swarm->setSelectedNeighborhoodBehaviorClassIndex(1);
    swarm->setSelectedSpaceIndex(0);
    swarm->addNeighborhoodBehaviorAction();
    swarm->addNeighborhoodBehaviorSheetOK();
    // A lower bound, because the test looks at the first two messages and leaves open what follows
    // them. The neighbours must be assigned before the behaviour, whose input names that space.
    ASSERT_GE(fakes.sink.messages.size(), 2);
    EXPECT_EQ(fakes.sink.messages[0], assign("Neighborhood_1"));
    EXPECT_EQ(fakes.sink.messages[1], addBehavior("Cohesion", "position:Neighborhood_1", "force"));
    EXPECT_TRUE(swarm->hasNeighborhoodBehaviors());
    // The panel shows each neighbourhood followed by its behaviours.
    const QList<QWidget*> panel = swarm->neighborhoodBehaviorView()->subviews();
    ASSERT_EQ(panel.size(), 2);
    EXPECT_EQ(panel[0], swarm->neighborhoodsArray().first()->guiView());
    EXPECT_EQ(panel[1], swarm->neighborhoodBehaviorArray().first()->guiView());

    // A space position that names no neighbourhood adds nothing.
    fakes.sink.clear();
    // There is one neighbourhood, at index 0, so index 1 lies just past the end. The total of one
    // beep also shows that none of the earlier steps in this test beeped.
    swarm->setSelectedSpaceIndex(1);
    swarm->addNeighborhoodBehaviorSheetDidEnd(1);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(fakes.beeper.beeps, 1);
}

TEST_F(SwarmTest, NeighbourhoodsFollowTheSpaceList)
{
    // A second space under the same name, as a file may bring.
    const std::shared_ptr<Space> second = settings->addSpaceWithName("Neighborhood_1");
    fakes.sink.clear();
    // From this call on the swarm follows the settings: the space added next gets a neighbourhood
    // without any further call on the swarm.
    swarm->initNeighborhoods();  // one per space, in list order
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({assign("Neighborhood_1"), assign("Neighborhood_1")}));

    fakes.sink.clear();
    const std::shared_ptr<Space> third = settings->addDefaultSpace();
    ASSERT_EQ(swarm->neighborhoodsArray().size(), 3);
    EXPECT_EQ(swarm->neighborhoodsArray().last()->associatedSpace(), third);
    EXPECT_EQ(fakes.sink.messages.last(), assign("Neighborhood_3"));

    // The very space object goes, whatever the names say.
    fakes.sink.clear();
    // The first two spaces share a name, so a lookup by name could drop the wrong neighbourhood.
    // Comparing the remaining ones by their space objects tells the two apart, and no
    // RemoveNeighbors is expected because no behaviour used the space.
    settings->removeSpace(second.get());
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/RemoveSpace", {QString("Neighborhood_1")})}));
    ASSERT_EQ(swarm->neighborhoodsArray().size(), 2);
    EXPECT_EQ(swarm->neighborhoodsArray()[0]->associatedSpace(), space);
    EXPECT_EQ(swarm->neighborhoodsArray()[1]->associatedSpace(), third);

    // A space that a behaviour uses stays: its removal is refused with a beep.
    Behavior* evasion = swarm->addNeighborhoodBehavior(
        Behavior::createWithClassIndex(2, swarm->neighborhoodsArray()[1], swarm.get(), false));
    fakes.sink.clear();
    // Counts from here, so the check asks for exactly one more beep whatever came before.
    const int beepsBefore = fakes.beeper.beeps;
    settings->removeSpace(third.get());
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(fakes.beeper.beeps, beepsBefore + 1);
    ASSERT_EQ(swarm->neighborhoodsArray().size(), 2);
    EXPECT_EQ(swarm->neighborhoodBehaviorArray(), QList<Behavior*>({evasion}));

    // Once the behaviour is gone, the space can go.
    evasion->removeBehavior();
    // Evasion was the last behaviour on its space, so the neighbours are released right after it.
    // The behaviour count of the space falls to 0, which is what lets the second removal attempt
    // succeed.
    const QList<OSCMessage> expected = {on("/RemoveBehavior", {QString("Evasion")}),
                                        on("/RemoveNeighbors", {QString("position"), QString("Neighborhood_3")})};
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(third->behaviorCount(), 0u);
    EXPECT_TRUE(swarm->neighborhoodBehaviorArray().isEmpty());
    fakes.sink.clear();
    settings->removeSpace(third.get());
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/RemoveSpace", {QString("Neighborhood_3")})}));
    ASSERT_EQ(swarm->neighborhoodsArray().size(), 1);
    EXPECT_EQ(swarm->neighborhoodBehaviorView()->subviews(),
              QList<QWidget*>({swarm->neighborhoodsArray()[0]->guiView()}));
}

TEST_F(SwarmTest, RemovalTakesBehavioursThenNeighbourhoodBehavioursThenTheSwarm)
{
    // Adds one neighbourhood behaviour to the default set, so that both behaviour lists have
    // something to take down.
    setUpDefault();
    swarm->addNeighborhoodBehavior(
        Behavior::createWithClassIndex(1, swarm->neighborhoodsArray().first(), swarm.get(), false));
    fakes.sink.clear();
    swarm->removeFromSimulation();
    const auto removal = [](const char* name) { return on("/RemoveBehavior", {QString(name)}); };
    // Behaviours go in array order. Removing Cohesion, the only user of its space, also releases
    // the neighbours, and the swarm itself goes last. The reset and integration behaviours get no
    // removal message.
    const QList<OSCMessage> expected = {
        removal("Randomize"), removal("Damping"), removal("BoundaryRepulsion"), removal("Acceleration"),
        removal("Cohesion"),  on("/RemoveNeighbors", {QString("position"), QString("Neighborhood_1")}),
        on("/RemoveSwarm"),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_TRUE(swarm->behaviorArray().isEmpty());
    EXPECT_FALSE(swarm->hasBehaviors());
    // The name register is shared by the whole Behavior class, so names left in it would outlive
    // this swarm.
    EXPECT_TRUE(Behavior::behaviorNames().isEmpty());
    EXPECT_EQ(space->behaviorCount(), 0u);

    fakes.sink.clear();
    // The new space still sends its own two messages, but no AssignNeighbors follows and the
    // neighbourhood list stays at one entry.
    settings->addDefaultSpace();  // no longer followed
    EXPECT_EQ(swarm->neighborhoodsArray().size(), 1);
    EXPECT_EQ(fakes.sink.addresses(), QStringList({"/SetSpaceColor", "/AddSpace"}));
}

}  // namespace
