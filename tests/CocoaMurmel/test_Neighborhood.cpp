/*
 * Checks which OSC messages a Neighborhood sends as it is created, changed, switched off and
 * edited through its view. Each test builds its neighbourhood with make() on the fixture's space
 * and swarm, clears the sink where the creation message would be in the way, and compares the
 * recorded messages as a whole list, so an extra or missing message fails as well as a wrong one.
 * Two tests also follow the space's visibility, which is taken away around an assignment and given
 * back by a timer, so one of them needs a running event loop.
 */
#include "Fakes.h"
#include "FreshModels.h"
#include "GlobalSettings.h"
#include "Neighborhood.h"
#include "Space.h"
#include "Swarm.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// An assignment carries the full state, not just the changed setting, so the tests spell out all
// three values each time; exposed travels as the integer 0 or 1.
OSCMessage assign(int exposed, float radius, int maxNeighbors, const QString& space = QStringLiteral("Neighborhood_1"))
{
    return message("/AssignNeighbors",
                   {QString("swarm"), QString("position"), space, exposed, radius, maxNeighbors});
}

OSCMessage removeNeighbors(const QString& space = QStringLiteral("Neighborhood_1"))
{
    return message("/RemoveNeighbors", {QString("swarm"), QString("position"), space});
}

// A swarm and one space, the neighbourhood built in each test; the sink holds what follows.
class NeighborhoodTest : public FreshModelsTest {
protected:
    void SetUp() override
    {
        FreshModelsTest::SetUp();
        space = settings->addDefaultSpace();
        swarm = std::make_unique<Swarm>(1);
        // Creating the space and the swarm may send messages of its own; clearing here lets a
        // test's expected list start with the neighbourhood's.
        fakes.sink.clear();
    }
    // The neighbourhood was given a bare pointer to the swarm, so it goes first, while the swarm
    // still exists.
    void dropModels() override
    {
        neighborhood.reset();
        swarm.reset();
        space.reset();
    }

    std::shared_ptr<Neighborhood> make()
    {
        neighborhood = std::make_shared<Neighborhood>(space, swarm.get());
        return neighborhood;
    }

    std::shared_ptr<Space> space;
    std::unique_ptr<Swarm> swarm;
    std::shared_ptr<Neighborhood> neighborhood;
};

TEST_F(NeighborhoodTest, NewNeighborhoodIsSwitchedOnAtOnceWithTheDefaults)
{
    make();
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({assign(1, 1.7f, 4)}));
    EXPECT_TRUE(neighborhood->active());
    EXPECT_TRUE(neighborhood->exposed());
    // Active with no behaviours: the count does not decide the initial state, only later calls of
    // setBehaviorCount do.
    EXPECT_EQ(neighborhood->behaviorCount(), 0u);
    EXPECT_EQ(neighborhood->associatedSpace(), space);
}

TEST_F(NeighborhoodTest, EachSettingResendsTheAssignmentWhileActive)
{
    make();
    fakes.sink.clear();
    neighborhood->setExposed(false);
    neighborhood->setSearchRadius(2.5f);
    neighborhood->setMaxNeighbors(7);
    // A negative count is clamped to 0 before it is sent, hence the final 0 in the expected list.
    neighborhood->setMaxNeighbors(-3);  // never a huge unsigned count
    const QList<OSCMessage> expected = {assign(0, 1.7f, 4), assign(0, 2.5f, 4), assign(0, 2.5f, 7),
                                        assign(0, 2.5f, 0)};
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(NeighborhoodTest, BehaviourCountSwitchesOnAndOffAndSettingsWaitWhileOff)
{
    make();
    fakes.sink.clear();
    neighborhood->setBehaviorCount(1);  // already on: assigned again
    neighborhood->setBehaviorCount(2);
    neighborhood->setBehaviorCount(0);
    EXPECT_FALSE(neighborhood->active());
    // While switched off, these two setters only store their values. The next assignment carries
    // both at once, which is why the list ends with a single assign(0, 3.0f, 4) after the removal.
    neighborhood->setSearchRadius(3.0f);
    neighborhood->setExposed(false);
    neighborhood->setBehaviorCount(1);
    const QList<OSCMessage> expected = {assign(1, 1.7f, 4), assign(1, 1.7f, 4), removeNeighbors(),
                                        assign(0, 3.0f, 4)};
    EXPECT_EQ(fakes.sink.messages, expected);
}

TEST_F(NeighborhoodTest, VisibleSpaceIsHiddenAroundAssignmentsAndShownOnceLater)
{
    // The space has to be visible before make(), since the assignment sent on creation is what
    // hides it.
    space->setSpaceVisibility(true);
    fakes.sink.clear();
    make();
    // The second assignment finds the space hidden with its return pending, so it sends no second
    // /HideSpace, and one /ShowSpace later serves both.
    neighborhood->setSearchRadius(2.0f);  // within the 0.1 seconds: the space is hidden already
    const QList<OSCMessage> expected = {message("/HideSpace", {QString("Neighborhood_1")}), assign(1, 1.7f, 4),
                                        assign(1, 2.0f, 4)};
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_FALSE(space->spaceVisibility());
    EXPECT_TRUE(space->showAgainPending());

    QTest::qWait(50);
    EXPECT_EQ(fakes.sink.messages.size(), expected.size());  // not before 0.1 seconds
    // Runs the event loop until the timer has fired, for up to a second, so a slow machine does
    // not fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(!space->showAgainPending(), 1000);
    ASSERT_EQ(fakes.sink.messages.size(), expected.size() + 1);
    EXPECT_EQ(fakes.sink.messages.last(),
              message("/ShowSpace", QList<OSCValue>{QString("Neighborhood_1")} + bracketed({1, 0, 0, 1})));
    EXPECT_TRUE(space->spaceVisibility());
}

TEST_F(NeighborhoodTest, HiddenSpaceIsLeftAloneAndRemovalNeverTouchesVisibility)
{
    make();
    // The space was not visible when the assignment went out, so nothing is scheduled to be shown
    // again.
    EXPECT_FALSE(space->showAgainPending());
    space->setSpaceVisibility(true);
    fakes.sink.clear();
    neighborhood->setActive(false);
    EXPECT_EQ(fakes.sink.messages, QList<OSCMessage>({removeNeighbors()}));
    EXPECT_TRUE(space->spaceVisibility());
    EXPECT_FALSE(space->showAgainPending());
}

TEST_F(NeighborhoodTest, ViewEditsGoThroughTheSettersAndCountsHaveNoNegativeRange)
{
    make();
    fakes.sink.clear();
    auto* exposed = neighborhood->guiView()->findChild<QCheckBox*>("exposedCheckBox");
    auto* radius = neighborhood->guiView()->findChild<QDoubleSpinBox*>("searchRadiusSpinBox");
    auto* maxNeighbors = neighborhood->guiView()->findChild<QSpinBox*>("maxNeighborsSpinBox");
    // The pointers are used right below, so a renamed or missing widget has to end the test here.
    ASSERT_TRUE(exposed && radius && maxNeighbors);
    EXPECT_TRUE(exposed->isChecked());
    EXPECT_DOUBLE_EQ(radius->value(), 1.7);
    EXPECT_EQ(maxNeighbors->value(), 4);
    EXPECT_EQ(maxNeighbors->minimum(), 0);

    // Each edit gives one assignment that includes the edits before it: first 0 for exposed, then
    // radius 0.5, then 12 neighbours.
    exposed->click();
    radius->setValue(0.5);
    maxNeighbors->setValue(12);
    const QList<OSCMessage> expected = {assign(0, 1.7f, 4), assign(0, 0.5f, 4), assign(0, 0.5f, 12)};
    EXPECT_EQ(fakes.sink.messages, expected);

    // Updating the spin box from the model must not come back as a view edit; the size grows by
    // one, not two.
    neighborhood->setMaxNeighbors(3);  // the model's change shows without sending twice
    EXPECT_EQ(maxNeighbors->value(), 3);
    EXPECT_EQ(fakes.sink.messages.size(), expected.size() + 1);
}

}  // namespace
