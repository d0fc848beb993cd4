/*
 * Drives a Simulation through its own calls and through its window's buttons, and compares the
 * swarm list, the row of numbered buttons, the selection and the OSC messages recorded by the
 * fakes. Adding selects the new swarm; removing acts on the selected one and moves the selection.
 * Many tests clear the recorded messages just before the step under test, so that only its own
 * output is compared.
 */
#include "Behavior.h"
#include "Fakes.h"
#include "FreshModels.h"
#include "GlobalSettings.h"
#include "Simulation.h"
#include "Space.h"
#include "Swarm.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the titles in the order of the button group. They show each swarm's number, not its
// position: after the second of three swarms is removed they are "1" and "3".
QStringList buttonTitles(const Simulation& simulation)
{
    QStringList titles;
    for (QAbstractButton* button : simulation.swarmButtonMatrix()->buttons())
        titles.append(button->text());
    return titles;
}

// Fresh settings with one space and a fresh name register; the window sized as on screen.
class SimulationTest : public FreshModelsTest {
protected:
    // The base class goes first because settings and fakes are used right after it. The sink is
    // cleared last, which drops whatever adding the space and building the simulation sent.
    void SetUp() override
    {
        FreshModelsTest::SetUp();
        space = settings->addDefaultSpace();
        simulation = std::make_unique<Simulation>();
        simulation->simulationWindow()->resize(520, 900);
        simulation->simulationWindow()->show();
        fakes.sink.clear();
    }
    // Lets go of the simulation before the fixture's share of the space, so the space is still
    // held while the simulation is destroyed.
    void dropModels() override
    {
        simulation.reset();
        space.reset();
    }

    std::shared_ptr<Space> space;
    std::unique_ptr<Simulation> simulation;
};

TEST_F(SimulationTest, FiveSwarmsAtMostAndTheSixthBeepsAndSendsNothing)
{
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(simulation->addDefaultSwarm(), nullptr);
    // The first default name carries no number and the second starts at 2, while the button titles
    // count from 1.
    EXPECT_EQ(swarmNames(*simulation), QStringList({"swarm", "swarm2", "swarm3", "swarm4", "swarm5"}));
    EXPECT_EQ(buttonTitles(*simulation), QStringList({"1", "2", "3", "4", "5"}));
    // Positions count from zero, so the fifth and newest swarm is 4.
    EXPECT_EQ(simulation->selectedSwarmIndex(), 4);
    EXPECT_EQ(simulation->currentSwarmName(), QString::fromUtf8("• Swarm Name: swarm5"));
    // Behaviour names stay unique across swarms.
    EXPECT_EQ(simulation->swarmsArray()[1]->behaviorArray().first()->behaviorName(), "Randomize1");

    fakes.sink.clear();
    // Both ways of adding hit the limit of five: each returns null and beeps once, which makes the
    // two beeps below.
    EXPECT_EQ(simulation->addDefaultSwarm(), nullptr);
    EXPECT_EQ(simulation->addSwarmWithName(QString("extra")), nullptr);
    EXPECT_EQ(fakes.beeper.beeps, 2);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(simulation->swarmsArray().size(), 5);
}

TEST_F(SimulationTest, SwarmButtonsAreVisibleSideBySideAndSelectTheirSwarm)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(simulation->addDefaultSwarm(), nullptr);
    QCoreApplication::processEvents();  // what the window shows once the additions are painted
    const QList<QAbstractButton*> buttons = simulation->swarmButtonMatrix()->buttons();
    ASSERT_EQ(buttons.size(), 3);
    QWidget* window = simulation->simulationWindow();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QAbstractButton* button = buttons[i];
        EXPECT_TRUE(button->isVisible()) << i;
        EXPECT_GE(button->width(), 24) << i;
        EXPECT_GE(button->height(), 20) << i;
        // Positions are turned into window coordinates, so that buttons, window edges and the
        // other controls can be compared whatever their parents are.
        const QRect inWindow(button->mapTo(window, QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << i;
        if (i > 0) {
            const QRect left(buttons[i - 1]->mapTo(window, QPoint(0, 0)), buttons[i - 1]->size());
            EXPECT_EQ(inWindow.top(), left.top()) << i;
            // QRect::right() is left + width - 1: a button 24 wide at 0 ends at 23, so a neighbour
            // starting at 24 passes.
            EXPECT_GE(inWindow.left(), left.right()) << i;  // beside it, not over it
        }
        // The window's own buttons stay clear of the row.
        for (const char* name : {"addSwarmButton", "removeSwarmButton"}) {
            const auto* other = window->findChild<QWidget*>(QLatin1String(name));
            EXPECT_FALSE(QRect(other->mapTo(window, QPoint(0, 0)), other->size()).intersects(inWindow)) << name;
        }
    }
    // Picked by the mouse, as a user does; the last one added is selected at first.
    for (int i : {0, 2, 1}) {
        // The selection starts at 2, so the order 0, 2, 1 makes each click change it, and goes
        // both forwards and backwards.
        QTest::mouseClick(buttons[i], Qt::LeftButton);
        EXPECT_EQ(simulation->selectedSwarmIndex(), i);
        EXPECT_EQ(simulation->currentSwarmGUIView(), simulation->swarmsArray()[i]->guiView());
        EXPECT_TRUE(buttons[i]->isChecked());
        EXPECT_EQ(simulation->currentSwarmName(),
                  QString::fromUtf8("• Swarm Name: ") + simulation->swarmsArray()[i]->swarmName());
    }
}

TEST_F(SimulationTest, AddingWithANameSendsNothingAndSelectsTheNewSwarm)
{
    Swarm* swarm = simulation->addSwarmWithName(QString("fromFile"));
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->swarmName(), "fromFile");
    // The swarm's own index counts from 1, unlike selectedSwarmIndex(), which counts from 0.
    EXPECT_EQ(swarm->swarmIndex(), 1u);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());

    // The swarm's view fills the area below the window's controls.
    QWidget* area = simulation->simulationView();
    QWidget* view = simulation->currentSwarmGUIView();
    ASSERT_EQ(view, swarm->guiView());
    EXPECT_EQ(view->parentWidget(), area);
    EXPECT_EQ(view->geometry(), QRect(0, Simulation::kControlsHeight, area->width(), area->height() - 110));
    // QRect::bottom() is top + height - 1, hence the extra 1. In an area 900 high the view starts
    // at 110 and is 790 high, so its bottom is 899 and 900 - 899 - 1 gives 0.
    EXPECT_EQ(area->height() - view->geometry().bottom() - 1, 0);  // at the bottom edge
    EXPECT_EQ(simulation->currentSwarmName(), QString::fromUtf8("• Swarm Name: fromFile"));
}

TEST_F(SimulationTest, RemovingSelectsThePreviousAndNumbersAreNotReused)
{
    simulation->addDefaultSwarm();
    simulation->addDefaultSwarm();
    simulation->addDefaultSwarm();
    // Button ids are positions from zero, so this picks "swarm2", the middle one of three.
    simulation->swarmButtonMatrix()->button(1)->click();
    EXPECT_EQ(simulation->currentSwarmGUIView(), simulation->swarmsArray()[1]->guiView());
    fakes.sink.clear();
    simulation->removeSwarm();
    EXPECT_EQ(fakes.sink.messages.last(), message("/RemoveSwarm", {QString("swarm2")}));
    EXPECT_EQ(swarmNames(*simulation), QStringList({"swarm", "swarm3"}));
    // Position 1 was removed, so the selection falls back to position 0.
    EXPECT_EQ(simulation->selectedSwarmIndex(), 0);
    EXPECT_EQ(buttonTitles(*simulation), QStringList({"1", "3"}));
    // Number 2 is free again, yet the next name takes 4: the counter keeps rising as long as a
    // swarm is left.
    EXPECT_EQ(simulation->addDefaultSwarm()->swarmName(), "swarm4");

    // The first of two, selected: position 0, the remaining swarm, is shown.
    simulation->swarmButtonMatrix()->button(2)->click();
    // The list is now swarm, swarm3, swarm4. Ids follow the positions again after the earlier
    // removal, so button 2 was "swarm4" and button 0 in the next step is "swarm".
    simulation->removeSwarm();
    simulation->swarmButtonMatrix()->button(0)->click();
    simulation->removeSwarm();
    EXPECT_EQ(swarmNames(*simulation), QStringList({"swarm3"}));
    EXPECT_EQ(simulation->selectedSwarmIndex(), 0);
    EXPECT_EQ(simulation->currentSwarmGUIView(), simulation->swarmsArray()[0]->guiView());
}

TEST_F(SimulationTest, RemovingTheOnlySwarmEmptiesTheAreaAndRestartsNumbering)
{
    simulation->addDefaultSwarm();
    simulation->addDefaultSwarm();
    simulation->removeSwarm();
    simulation->removeSwarm();
    EXPECT_TRUE(simulation->swarmsArray().isEmpty());
    EXPECT_EQ(simulation->currentSwarmGUIView(), nullptr);
    // Only an empty list sets the counter back to 0, which is why the next default swarm is plain
    // "swarm" again.
    EXPECT_EQ(simulation->globalSwarmIndex(), 0);
    EXPECT_TRUE(buttonTitles(*simulation).isEmpty());
    EXPECT_EQ(simulation->addDefaultSwarm()->swarmName(), "swarm");

    simulation->removeSwarm();
    fakes.sink.clear();
    simulation->removeSwarm();  // empty: refused
    // The single beep belongs to the refused call; taking away the last swarm, earlier in the
    // test, was silent.
    EXPECT_EQ(fakes.beeper.beeps, 1);
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
}

TEST_F(SimulationTest, ResetSendsNothingAndKeepsBehaviourNamesRegistered)
{
    // Only a visible space can be hidden and have its return scheduled, which the test needs as
    // its starting state.
    space->setSpaceVisibility(true);
    simulation->addDefaultSwarm();  // its neighbourhood hides the space and schedules the show
    // Without a pending show, the later check that the reset cancels it would pass for no reason.
    ASSERT_TRUE(space->showAgainPending());
    fakes.sink.clear();
    simulation->resetSimulation();
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_TRUE(simulation->swarmsArray().isEmpty());
    EXPECT_EQ(simulation->currentSwarmGUIView(), nullptr);
    EXPECT_EQ(simulation->selectedSwarmIndex(), 0);
    EXPECT_TRUE(buttonTitles(*simulation).isEmpty());
    EXPECT_FALSE(space->showAgainPending());  // nothing comes back into a cleared visualisation
    EXPECT_EQ(space->behaviorCount(), 0u);

    Swarm* swarm = simulation->addDefaultSwarm();
    EXPECT_EQ(swarm->swarmName(), "swarm");
    QStringList names;
    for (Behavior* b : swarm->behaviorArray())
        names.append(b->behaviorName());
    // The swarm's name starts over but the behaviour names do not: the first swarm's names are
    // still registered, so the same three behaviours now get a 1 appended. "Acceleration" is used
    // again without a number.
    EXPECT_EQ(names, QStringList({"Randomize1", "Damping1", "BoundaryRepulsion1", "Acceleration"}));
}

TEST_F(SimulationTest, NewSenderReachesEverySwarmInListOrder)
{
    Swarm* first = simulation->addDefaultSwarm();
    Swarm* second = simulation->addDefaultSwarm();
    // Each swarm sends a different value, so the expected registrations show which swarm each one
    // came from. Both flags are set before the clear, which leaves only the messages caused by the
    // new port.
    first->setSendVelocity(true);
    second->setSendPosition(true);
    fakes.sink.clear();
    settings->setOscSenderPort(9000);
    // The old sender has to go before the new one is added under the same name, and registrations
    // come last because they refer to the sender by that name.
    const QList<OSCMessage> expected = {
        message("/RemoveSender", {QString("sender")}),
        message("/AddSender", {QString("sender"), QString("127.0.0.1"), 9000, QString("UDP"), QString("OSC")}),
        message("/RegisterParameter", {QString("sender"), 10, QString("swarm"), QString("velocity"), 1}),
        message("/RegisterParameter", {QString("sender"), 10, QString("swarm2"), QString("position"), 1}),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(first->oscSenderInfoString(), "IP : 127.0.0.1 / Port : 9000");
    EXPECT_EQ(second->oscSenderInfoString(), "IP : 127.0.0.1 / Port : 9000");
}

TEST_F(SimulationTest, WindowButtonsAddAndRemove)
{
    // The buttons are looked up by object name, so renaming them in the window makes the assertion
    // below fail.
    auto* add = simulation->simulationWindow()->findChild<QAbstractButton*>("addSwarmButton");
    auto* remove = simulation->simulationWindow()->findChild<QAbstractButton*>("removeSwarmButton");
    ASSERT_TRUE(add && remove);
    add->click();
    // Checked as the first message, since a new swarm sends more after it; the removal below is
    // checked as the last one.
    EXPECT_EQ(fakes.sink.messages.first(), message("/AddSwarm", {QString("swarm")}));
    remove->click();
    EXPECT_EQ(fakes.sink.messages.last(), message("/RemoveSwarm", {QString("swarm")}));
    EXPECT_TRUE(simulation->swarmsArray().isEmpty());
}

}  // namespace
