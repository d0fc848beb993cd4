/*
 * Checks behaviours mainly by the messages they send: a test creates a Behavior, hands it to a
 * swarm and compares what the recording sink holds with a list built by the helpers below. Because
 * whole lists are compared, order and absence of messages count as much as their content. Tests
 * clear the sink before the step they look at. The swarm owns an added behaviour, and the raw
 * pointer that comes back is used for edits, removal and a look at its view. Names come from a
 * program-wide register that the fixture empties before each test.
 */
#include "Behavior.h"
#include "Fakes.h"
#include "FreshModels.h"
#include "GlobalSettings.h"
#include "MultipleView.h"
#include "Neighborhood.h"
#include "Space.h"
#include "Swarm.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The announcement of an ordinary behaviour has six arguments, the third the same text for all of
// them here. The acceleration behaviour's own announcement has only five, so its test spells it
// out instead of using this helper.
OSCMessage addBehavior(const QString& swarm, const QString& name, const QString& className, const QString& input,
                       const QString& output)
{
    return message("/AddBehavior", {swarm, name, QString("Acceleration"), className, input, output});
}

// Values are bracketed even when there is only one: Damping_amount with 0.9 gives the arguments
// swarm, "Damping_amount", "[", 0.9, "]".
OSCMessage setParameter(const QString& swarm, const QString& name, const QList<float>& values)
{
    return message("/SetParameter", QList<OSCValue>{swarm, name} + bracketed(values));
}

// Unlike a parameter, the active flag is a bare float without brackets, 1 for on and 0 for off.
OSCMessage setActive(const QString& swarm, const QString& behavior, bool on = true)
{
    return message("/SetParameter", {swarm, behavior + "_active", on ? 1.0f : 0.0f});
}

// Distance of a child's lower edge from its parent's lower edge.
int lowerLeftY(const QWidget* child) { return child->parentWidget()->height() - child->geometry().bottom() - 1; }

// Two swarms, no spaces, a fresh name register; behaviours are added to a swarm so it owns them.
class BehaviorTest : public FreshModelsTest {
protected:
    void SetUp() override
    {
        FreshModelsTest::SetUp();
        // The number shows in the messages: the tests expect Swarm(1) to send as "swarm" and
        // Swarm(2) as "swarm2".
        swarm = std::make_unique<Swarm>(1);
        swarm2 = std::make_unique<Swarm>(2);
        // Comes last, so nothing sent while the settings and swarms were built gets into an
        // expected list.
        fakes.sink.clear();
    }
    void dropModels() override
    {
        // Harmless if a test has already reset the swarm itself, since resetting an empty pointer
        // does nothing.
        swarm.reset();
        swarm2.reset();
    }

    // The behaviour is created for the same swarm that then takes it over; the flag true asks for
    // the /AddBehavior message as well. The returned pointer is not owning.
    Behavior* addByIndex(int index, Swarm* to = nullptr)
    {
        Swarm* target = to ? to : swarm.get();
        return target->addBehavior(Behavior::createWithClassIndex(index, target, true), -1);
    }

    std::unique_ptr<Swarm> swarm;
    std::unique_ptr<Swarm> swarm2;
};

// Adds each template in turn and expects one add message, one active message and then one message
// per parameter in template order. Damping with its two parameters gives 1 + 1 + 2 = 4 messages,
// BoundaryRepulsion with four gives 6.
TEST_F(BehaviorTest, EachTemplateAnnouncesItselfThenActivatesThenSendsItsDefaults)
{
    struct Case {
        int index;
        QString name;
        QString className;
        QString input;
        QString output;
        QList<std::pair<QString, QList<float>>> parameters;
    };
    // The index is the template's position in behaviorClasses(). Rows 6 and 7 share the class
    // TargetParameter and differ in label and input, which is why name and class name are separate
    // columns.
    const QList<Case> cases = {
        {0, "BoundaryMirror", "BoundaryMirror", "position velocity acceleration", "velocity acceleration",
         {{"upperBoundary", {5, 5, 5}}, {"lowerBoundary", {-5, -5, -5}}}},
        {1, "BoundaryRepulsion", "BoundaryRepulsion", "position", "force",
         {{"upperBoundary", {5, 5, 5}}, {"lowerBoundary", {-5, -5, -5}}, {"maxDist", {0.5f}}, {"amount", {0.1f}}}},
        {2, "BoundaryWrap", "BoundaryWrap", "position", "position",
         {{"upperBoundary", {5, 5, 5}}, {"lowerBoundary", {-5, -5, -5}}}},
        {3, "Circular", "Circular", "position", "force",
         {{"innerRadius", {2}}, {"outerRadius", {3}}, {"radialAmount", {0.1f}}}},
        {4, "Damping", "Damping", "velocity", "force", {{"prefVelocity", {0.3f}}, {"amount", {0.9f}}}},
        {5, "Randomize", "Randomize", "", "force", {{"range", {0.1f, 0.1f, 0.1f}}}},
        {6, "VelocityTarget", "TargetParameter", "velocity", "force", {{"target", {1, 0, 0}}, {"amount", {0.5f}}}},
        {7, "PositionTarget", "TargetParameter", "position", "force", {{"target", {0, 0, 0}}, {"amount", {0.5f}}}},
    };
    // Ties the table to the templates: one added to the program without a row here stops the test.
    ASSERT_EQ(Behavior::behaviorClasses().size(), cases.size());
    for (const Case& c : cases) {
        // Each row is compared with the sink's whole content, so the previous row's messages must
        // go.
        fakes.sink.clear();
        Behavior* behavior = addByIndex(c.index, swarm2.get());
        ASSERT_NE(behavior, nullptr);
        QList<OSCMessage> expected = {addBehavior("swarm2", c.name, c.className, c.input, c.output),
                                      setActive("swarm2", c.name)};
        for (const auto& [parameter, values] : c.parameters)
            expected.append(setParameter("swarm2", c.name + "_" + parameter, values));
        EXPECT_EQ(fakes.sink.messages, expected) << c.name.toStdString();
        EXPECT_EQ(behavior->numOfInternalParameter(), c.parameters.size());
        EXPECT_EQ(behavior->nameLabel(), c.name);
        EXPECT_EQ(behavior->className(), c.className);
        EXPECT_FALSE(behavior->notRemovable());
    }
}

// The first behaviour with a label gets the label itself, later ones the label with 1, 2 and so
// on. The register is shared, so a behaviour in the second swarm is numbered after one in the
// first.
TEST_F(BehaviorTest, NamesAreUniqueAcrossSwarmsAndFreedByRemoval)
{
    EXPECT_EQ(addByIndex(0)->behaviorName(), "BoundaryMirror");
    Behavior* second = addByIndex(0, swarm2.get());
    EXPECT_EQ(second->behaviorName(), "BoundaryMirror1");
    swarm->behaviorArray().first()->removeBehavior();
    // The lowest free form is used again, although BoundaryMirror1 is still taken.
    EXPECT_EQ(addByIndex(0, swarm2.get())->behaviorName(), "BoundaryMirror");  // free again

    // The label, not the class name, is the base of the name.
    addByIndex(6);
    addByIndex(6);
    // Index 6 has the class TargetParameter and the label VelocityTarget; the three adds give
    // VelocityTarget, VelocityTarget1 and VelocityTarget2.
    EXPECT_EQ(addByIndex(6)->behaviorName(), "VelocityTarget2");
    // The register keeps the order of entry: the freed BoundaryMirror was entered again later, so
    // it stands behind BoundaryMirror1.
    EXPECT_EQ(Behavior::behaviorNames(),
              QStringList({"BoundaryMirror1", "BoundaryMirror", "VelocityTarget", "VelocityTarget1", "VelocityTarget2"}));

    // A given name is used although it is taken, and stays registered once.
    Behavior* given = swarm->addBehavior(
        Behavior::createWithTemplate(Behavior::behaviorClasses().at(4), swarm.get(), QString("VelocityTarget"), false),
        -1);
    // Template 4 is Damping, so this also shows that a given name replaces the label.
    EXPECT_EQ(given->behaviorName(), "VelocityTarget");
    EXPECT_EQ(Behavior::behaviorNames().count("VelocityTarget"), 1);
}

TEST_F(BehaviorTest, ClassNameFindsTheFirstTemplateOrNothing)
{
    std::unique_ptr<Behavior> target = Behavior::createWithClassName("TargetParameter", swarm.get(), false);
    ASSERT_NE(target, nullptr);
    // Templates 6 and 7 both have this class; the search stops at 6, whose label is
    // VelocityTarget.
    EXPECT_EQ(target->nameLabel(), "VelocityTarget");
    fakes.sink.clear();
    EXPECT_EQ(Behavior::createWithClassName("NoSuchBehavior", swarm.get(), true), nullptr);
    // Eight templates have the indexes 0 to 7, so 8 and -1 are the nearest values outside on
    // either side.
    EXPECT_EQ(Behavior::createWithClassIndex(8, swarm.get(), true), nullptr);
    EXPECT_EQ(Behavior::createWithClassIndex(-1, swarm.get(), true), nullptr);
    // The three failed calls asked for sending, yet a null result must leave no message behind.
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    swarm->addBehavior(std::move(target), 0);
}

// The flag false suppresses the announcement alone: of Damping's four messages the active flag and
// the two defaults remain.
TEST_F(BehaviorTest, WithoutSendingOnlyTheAddIsLeftOut)
{
    swarm->addBehavior(Behavior::createWithClassIndex(4, swarm.get(), false), -1);
    const QList<OSCMessage> expected = {setActive("swarm", "Damping"), setParameter("swarm", "Damping_prefVelocity", {0.3f}),
                                        setParameter("swarm", "Damping_amount", {0.9f})};
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(BehaviorTest, AccelerationBehaviourIsNamedAlikeEverywhereAndCannotBeRemovedByTheUser)
{
    // Built by hand because this one is not among the templates of behaviorClasses(). Its
    // parameter list is empty, so only the add and the active message are expected for each swarm.
    const BehaviorTemplate acceleration{"Acceleration", "Acceleration", "mass velocity force", "acceleration", {}};
    Behavior* first = swarm->addBehavior(Behavior::createWithTemplate(acceleration, swarm.get(), std::nullopt, true), 0);
    Behavior* second = swarm2->addBehavior(Behavior::createWithTemplate(acceleration, swarm2.get(), std::nullopt, true), 0);
    const QList<OSCMessage> expected = {
        message("/AddBehavior", {QString("swarm"), QString("Acceleration"), QString("Acceleration"),
                                 QString("mass velocity force"), QString("acceleration")}),
        setActive("swarm", "Acceleration"),
        message("/AddBehavior", {QString("swarm2"), QString("Acceleration"), QString("Acceleration"),
                                 QString("mass velocity force"), QString("acceleration")}),
        setActive("swarm2", "Acceleration"),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(second->behaviorName(), "Acceleration");
    EXPECT_TRUE(first->notRemovable());
    // The name is never registered; that is how both swarms can use "Acceleration" without a
    // number.
    EXPECT_TRUE(Behavior::behaviorNames().isEmpty());
    EXPECT_FALSE(first->guiView()->findChild<QPushButton*>("removeButton")->isEnabled());

    fakes.sink.clear();
    first->removeBehavior();  // the user's removal is refused
    // A refused removal shows itself by a beep, with no message sent and the behaviour still in
    // its swarm.
    EXPECT_EQ(fakes.beeper.beeps, 1);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(swarm->behaviorArray().size(), 1);

    // The file's class name is the acceleration behaviour too.
    std::unique_ptr<Behavior> fromFile = Behavior::createWithTemplate(
        {"AccelerationBehavior", "Acceleration", "mass velocity force", "acceleration", {}}, swarm.get(),
        QString("Acceleration"), false);
    // Holds for the class name "AccelerationBehavior" too, and a name given explicitly is still
    // kept out of the register.
    EXPECT_TRUE(fromFile->notRemovable());
    EXPECT_TRUE(Behavior::behaviorNames().isEmpty());

    // The swarm's own removal takes it: only the log line for the name.
    addByIndex(5);
    // The Randomize just added puts a name in the register, so the comparison at the end can show
    // that the removal left other names alone.
    const QStringList names = Behavior::behaviorNames();
    fakes.sink.clear();
    first->removeFromSwarm();
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({message("/RemoveBehavior", {QString("swarm"), QString("Acceleration")})}));
    // The log is not cleared in this test, so this is the only line written since its start.
    EXPECT_EQ(fakes.log.lines, QStringList({"remove Acceleration"}));
    EXPECT_EQ(Behavior::behaviorNames(), names);
}

// The sequence is written out in full: add, active, then the three parameters in template order,
// all addressed to swarm2.
TEST_F(BehaviorTest, CircularOnSecondSwarmSendsItsExactSequence)
{
    addByIndex(3, swarm2.get());
    const QList<OSCMessage> expected = {
        addBehavior("swarm2", "Circular", "Circular", "position", "force"),
        setActive("swarm2", "Circular"),
        setParameter("swarm2", "Circular_innerRadius", {2}),
        setParameter("swarm2", "Circular_outerRadius", {3}),
        setParameter("swarm2", "Circular_radialAmount", {0.1f}),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(BehaviorTest, OddInternalListUsesWholePairsAndAtMostFour)
{
    // The list alternates names and values. Three entries make one whole pair, and the last name
    // without a value is dropped.
    const BehaviorTemplate odd{"Odd", "Odd", "position", "force",
                               {QString("a"), Vector::vector1dWithValue(1), QString("dangling")}};
    Behavior* behavior = swarm->addBehavior(Behavior::createWithTemplate(odd, swarm.get(), std::nullopt, false), -1);
    EXPECT_EQ(behavior->numOfInternalParameter(), 1);
    EXPECT_EQ(fakes.sink.messages.last(), setParameter("swarm", "Odd_a", {1}));

    BehaviorTemplate many{"Many", "Many", "", "force", {}};
    // Builds five pairs, ten entries, with the values 1 to 5; the fifth pair must be ignored.
    for (int i = 1; i <= 5; ++i) {
        many.internal.push_back(QString("p%1").arg(i));
        many.internal.push_back(Vector::vector1dWithValue(i));
    }
    fakes.sink.clear();
    behavior = swarm->addBehavior(Behavior::createWithTemplate(many, swarm.get(), std::nullopt, false), -1);
    EXPECT_EQ(behavior->numOfInternalParameter(), 4);
    EXPECT_EQ(fakes.sink.messages.size(), 5);  // active, then four parameters
    // The last message is p4 with 4, so the first four pairs are kept in order.
    EXPECT_EQ(fakes.sink.messages.last(), setParameter("swarm", "Many_p4", {4}));
}

TEST_F(BehaviorTest, ComponentEditsSendTheWholeParameterOfThatVectorOnly)
{
    Behavior* behavior = addByIndex(1);  // BoundaryRepulsion
    fakes.sink.clear();
    // Parameters count from 1: here 1 is upperBoundary, 2 lowerBoundary, 3 maxDist and 4 amount.
    // Changing the second component of {5, 5, 5} sends all three values, {5, 7, 5}.
    behavior->parameterValues(1)->setValue(7.0, "dim2");
    auto* box = behavior->guiView()->findChild<QDoubleSpinBox*>("parameter2Dim3SpinBox");
    ASSERT_NE(box, nullptr);
    EXPECT_DOUBLE_EQ(box->value(), -5.0);
    // Changing the spin box changes the model: the third component of lowerBoundary goes from -5
    // to -2 and the whole vector is sent.
    box->setValue(-2.0);  // the view edits in place
    behavior->parameterValues(3)->setValue(1.0, "dim2");  // no such component: nothing
    const QList<OSCMessage> expected = {
        setParameter("swarm", "BoundaryRepulsion_upperBoundary", {5, 7, 5}),
        setParameter("swarm", "BoundaryRepulsion_lowerBoundary", {-5, -5, -2}),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    // The other direction: an edit of the vector shows up in its spin box.
    EXPECT_DOUBLE_EQ(behavior->guiView()->findChild<QDoubleSpinBox*>("parameter1Dim2SpinBox")->value(), 7.0);

    // Only the very object counts, not an equal copy.
    const Vector copy = *behavior->parameterValues(1);
    // The copy has the same values but another address, so the behaviour does not take it for one
    // of its parameters.
    behavior->sendParameter(&copy);
    EXPECT_EQ(fakes.sink.messages.size(), expected.size());

    // A replaced vector is stored as a copy and observed; storing sends nothing.
    Vector replacement = Vector::vector3dWithValues(1, 2, 3);
    behavior->setParameterValues(1, replacement);
    EXPECT_EQ(fakes.sink.messages.size(), expected.size());
    // Changes the caller's vector only. The stored one stays {1, 2, 3}, as the {4, 2, 3} sent
    // after the next edit proves.
    replacement.setValue(9.0, "dim1");
    EXPECT_EQ(fakes.sink.messages.size(), expected.size());
    behavior->parameterValues(1)->setValue(4.0, "dim1");
    EXPECT_EQ(fakes.sink.messages.last(), setParameter("swarm", "BoundaryRepulsion_upperBoundary", {4, 2, 3}));

    behavior->setActive(false);
    EXPECT_EQ(fakes.sink.messages.last(), setActive("swarm", "BoundaryRepulsion", false));
}

TEST_F(BehaviorTest, ViewHeightAndInfoAreaFollowParametersAndInfo)
{
    struct Case {
        int index;
        bool showInfo;
        int height;
    };
    // A view without parameters is 55 high, each parameter adds 25 and a shown info area 30. Four
    // parameters give 55 + 100 = 155, or 185 with info; Randomize with one gives 80, or 110.
    const Case cases[] = {{1, false, 155}, {1, true, 185}, {5, false, 80}, {5, true, 110}};
    for (const Case& c : cases) {
        // Each round adds another behaviour, so four views are in the panel at the end and each
        // template used here occurs twice.
        Behavior* behavior = addByIndex(c.index);
        behavior->setShowInfo(c.showInfo);
        const int extra = c.showInfo ? 30 : 0;
        EXPECT_EQ(behavior->guiView()->height(), c.height) << c.index << c.showInfo;
        auto* info = behavior->guiView()->findChild<QLabel*>("infoTextField");
        auto* toggle = behavior->guiView()->findChild<QAbstractButton*>("infoButton");
        // The lower edge is measured from below, and Qt's bottom() is y + height - 1. A label 45
        // high at y 135 in a parent 185 high has bottom() 179, and 185 - 179 - 1 = 5.
        EXPECT_EQ(lowerLeftY(info), 5);
        EXPECT_EQ(info->height(), extra + 15);
        // The toggle moves up with the info area, from 5 to 35.
        EXPECT_EQ(lowerLeftY(toggle), extra + 5);
    }
    // The panel stacks the resized views again.
    const QList<Behavior*> behaviors = swarm->behaviorArray();
    int y = 0;
    for (Behavior* behavior : behaviors) {
        EXPECT_EQ(behavior->guiView()->y(), y);
        y += behavior->guiView()->height() + 2;
    }
    // The gap of 2 counts after the last view too: 155 + 185 + 80 + 110 + 4 * 2 = 538.
    EXPECT_EQ(swarm->behaviorView()->height(), y);

    // The result is used without a check for end(), which relies on the second Randomize having
    // been added in the loop; it is the one with its info shown.
    Behavior* randomize = *std::find_if(behaviors.begin(), behaviors.end(),
                                        [](Behavior* b) { return b->behaviorName() == "Randomize1"; });
    // Randomize reads nothing, so its input line stays empty but is still there. The bullets are
    // outside ASCII, hence fromUtf8().
    EXPECT_EQ(randomize->infoText(), QString::fromUtf8("• Behavior name: Randomize1\n• Input: \n• Output: force"));
    randomize->setShowInfo(false);
    EXPECT_EQ(randomize->infoText(), QString::fromUtf8("• Behavior name: Randomize1"));
}

TEST_F(BehaviorTest, LoaderParametersAreAddedSilentlyUpToFour)
{
    Behavior* behavior = swarm->addBehavior(
        Behavior::createWithTemplate({"Damping", "Damping", "velocity", "force", {}}, swarm.get(), QString("Damping"), false),
        0);
    // The template brings no parameters, so this is the bare height of 55.
    EXPECT_EQ(behavior->guiView()->height(), 55);
    fakes.sink.clear();
    for (int i = 1; i <= 5; ++i)
        behavior->addParameterWithName(QString("p%1").arg(i), Vector::vector1dWithValue(i));
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(behavior->numOfInternalParameter(), 4);
    EXPECT_EQ(behavior->parameterName(4), "p4");
    // Four parameters are kept, 55 + 4 * 25 = 155. The fifth leaves no trace, not even a log line.
    EXPECT_EQ(behavior->guiView()->height(), 155);
    EXPECT_EQ(fakes.log.lines, QStringList({"add parameter p1", "add parameter p2", "add parameter p3", "add parameter p4"}));
    // Only the adding is silent: the added vectors are observed, so a later edit sends as usual.
    behavior->parameterValues(2)->setValue(8.0, "dim1");
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({setParameter("swarm", "Damping_p2", {8})}));
}

TEST(BehaviorDeathTest, ParameterIndexOutsideOneToFourIsAProgrammingError)
{
    // In this style GoogleTest runs the test program anew for each death check instead of going on
    // in a forked copy, which matters once a process may have threads.
    testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // A plain TEST has no fixture, so it installs the fakes itself. Declared first, they are
    // destroyed last, after the behaviour and the swarm it points to.
    PlatformFakes fakes;
    GlobalSettings::sharedGlobalSettings();
    Swarm swarm(1);
    // This 5 picks the Randomize template; the 5 and 0 below are parameter indexes just outside 1
    // to 4.
    std::unique_ptr<Behavior> behavior = Behavior::createWithClassIndex(5, &swarm, false);
    EXPECT_DEATH(behavior->parameterValues(5), "behavior parameter index out of bounds");
    EXPECT_DEATH(behavior->parameterName(0), "behavior parameter index out of bounds");
}

// A swarm tied to one space; neighbourhood behaviours raise and lower both counts.
class NeighborhoodBehaviorTest : public BehaviorTest {
protected:
    void SetUp() override
    {
        BehaviorTest::SetUp();
        // The space is added before the swarm sets up its neighbourhoods; the tests then work with
        // the first of these.
        space = GlobalSettings::sharedGlobalSettings()->addDefaultSpace();
        swarm->initNeighborhoods();
        // Cleared a second time, because the base's clear ran before the space and the
        // neighbourhoods were set up.
        fakes.sink.clear();
    }
    void dropModels() override
    {
        // Gives up only the test's own share of the space.
        space.reset();
        BehaviorTest::dropModels();
    }
    std::shared_ptr<Space> space;
};

TEST_F(NeighborhoodBehaviorTest, CohesionReadsTheSpaceAndIsAssignedBeforeItIsAnnounced)
{
    const std::shared_ptr<Neighborhood> neighborhood = swarm->neighborhoodsArray().first();
    // With a neighbourhood given, the index counts in another list: 0 is Alignment, 1 Cohesion and
    // 2 Evasion, whereas 1 without one is BoundaryRepulsion.
    Behavior* cohesion = swarm->addNeighborhoodBehavior(Behavior::createWithClassIndex(1, neighborhood, swarm.get(), true));
    const OSCMessage assign = message("/AssignNeighbors", {QString("swarm"), QString("position"),
                                                           QString("Neighborhood_1"), 1, 1.7f, 4});
    // The assignment comes first because the input "position:Neighborhood_1" of the announcement
    // refers to that neighbourhood. The 1.7 of the assignment is also the expected maxDist.
    const QList<OSCMessage> expected = {
        assign,
        addBehavior("swarm", "Cohesion", "Cohesion", "position:Neighborhood_1", "force"),
        setActive("swarm", "Cohesion"),
        setParameter("swarm", "Cohesion_minDist", {0}),
        setParameter("swarm", "Cohesion_maxDist", {1.7f}),
        setParameter("swarm", "Cohesion_amount", {0.1f}),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(cohesion->associatedNeighborhood(), neighborhood);
    EXPECT_EQ(neighborhood->behaviorCount(), 1u);
    EXPECT_EQ(space->behaviorCount(), 1u);

    // Alignment keeps the rest of its input.
    Behavior* alignment = swarm->addNeighborhoodBehavior(Behavior::createWithClassIndex(0, neighborhood, swarm.get(), true));
    // The neighbourhood's name is attached to "position" alone; "velocity" follows unchanged.
    EXPECT_EQ(alignment->behaviorTemplate().input, "position:Neighborhood_1 velocity");
    EXPECT_EQ(space->behaviorCount(), 2u);

    // Removal: the message, then the lowered count, last one off.
    fakes.sink.clear();
    alignment->removeBehavior();
    cohesion->removeBehavior();
    // Removing Alignment lowers the count from 2 to 1 and sends the assignment again; removing
    // Cohesion lowers it to 0, and the neighbours are removed instead.
    const QList<OSCMessage> removals = {
        message("/RemoveBehavior", {QString("swarm"), QString("Alignment")}),
        assign,
        message("/RemoveBehavior", {QString("swarm"), QString("Cohesion")}),
        message("/RemoveNeighbors", {QString("swarm"), QString("position"), QString("Neighborhood_1")}),
    };
    EXPECT_EQ(fakes.sink.messages, removals);
    EXPECT_EQ(neighborhood->behaviorCount(), 0u);
    EXPECT_EQ(space->behaviorCount(), 0u);
    EXPECT_TRUE(swarm->neighborhoodBehaviorArray().isEmpty());
    EXPECT_TRUE(Behavior::behaviorNames().isEmpty());
}

TEST_F(NeighborhoodBehaviorTest, DroppingWithoutRemovalReleasesTheSpaceSilently)
{
    // The test holds a share of its own, so the neighbourhood outlives the swarm.
    const std::shared_ptr<Neighborhood> neighborhood = swarm->neighborhoodsArray().first();
    swarm->addNeighborhoodBehavior(Behavior::createWithClassIndex(2, neighborhood, swarm.get(), true));
    EXPECT_EQ(space->behaviorCount(), 1u);
    fakes.sink.clear();
    // Destroying the swarm lowers the space's count from 1 to 0 but sends nothing and, unlike
    // removeBehavior(), does not free the name.
    swarm.reset();  // as at a reset of the simulation
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(space->behaviorCount(), 0u);
    EXPECT_EQ(Behavior::behaviorNames(), QStringList({"Evasion"}));  // names stay registered
}

}  // namespace
