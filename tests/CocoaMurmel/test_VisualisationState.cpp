// The stand-in visualisation's state: what the commands build, what a saved file holds when the
// control application reads it, and restoring.
#include "SimulationLoader.h"
#include "VisualisationState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using murmel_visualisation::Argument;
using murmel_visualisation::Command;
using murmel_visualisation::VisualisationState;

using Arguments = std::vector<Argument>;

// The left operand is a copy, so a chain such as text(...) + group(...) + Arguments{...} grows one
// list in sending order and leaves named operands unchanged. The order matters because a command's
// arguments are told apart by position.
Arguments operator+(Arguments a, const Arguments& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Wraps each C string in a std::string first, so the Argument is built from text and not from a
// bare char pointer.
Arguments text(std::initializer_list<const char*> texts)
{
    Arguments a;
    for (const char* t : texts)
        a.emplace_back(std::string(t));
    return a;
}

// "[", the floats, "]": a colour, a vector or a single number.
Arguments group(std::initializer_list<float> values)
{
    // The brackets are string arguments of their own: group({1, 0, 0, 1}) yields six arguments,
    // two strings around four floats.
    Arguments a{std::string("[")};
    for (float v : values)
        a.emplace_back(v);
    a.emplace_back(std::string("]"));
    return a;
}

// Googletest builds a new fixture for each test, so every test starts with a default state and a
// folder of its own.
class VisualisationStateTest : public ::testing::Test {
protected:
    // For commands that must succeed. A refusal fails the test with the address and the state's
    // own reason, but the test runs on. Commands expected to be refused go to state.apply()
    // directly.
    void apply(const std::string& address, const Arguments& arguments = {})
    {
        std::string problem;
        EXPECT_TRUE(state.apply({address, arguments}, problem)) << address << ": " << problem;
    }
    // A swarm as the control application sets one up, in short: its parameters, the reset,
    // the acceleration, the integration and one more behaviour, shown oriented.
    void addSwarm(const char* name)
    {
        // The swarm comes first because the commands after it refer to it by name.
        apply("/AddSwarm", text({name}));
        for (const char* p : {"position", "velocity", "acceleration", "force"})
            apply("/AddParameter", text({name, p}) + group({0, 0, 0}));
        apply("/AddParameter", text({name, "mass"}) + Arguments{0.1f});
        apply("/AddBehavior", text({name, "reset", "Reset", "", "force"}));
        apply("/AddBehavior", text({name, "Acceleration", "Acceleration", "mass velocity force", "acceleration"}));
        apply("/SetParameter", text({name, "Acceleration_maxLinearAcceleration"}) + group({0.5f, 0.5f, 0.5f}));
        apply("/AddBehavior", text({name, "integration", "EulerIntegration", "position velocity acceleration",
                                    "position velocity"}));
        apply("/SetParameter", text({name, "integration_timestep"}) + Arguments{0.1f});
        // Six texts instead of five: the extra third one, "Acceleration", names the behaviour to
        // insert before. Damping is sent last but therefore ends up between reset and
        // Acceleration.
        apply("/AddBehavior", text({name, "Damping", "Acceleration", "Damping", "velocity", "force"}));
        apply("/SetParameter", text({name, "Damping_active"}) + Arguments{1.0f});
        apply("/SetParameter", text({name, "Damping_amount"}) + group({0.9f}));
        // Naming a second parameter, velocity, is what makes the swarm oriented. The trail length
        // is an int32, which group() cannot hold, so its brackets are added by hand.
        apply("/ShowSwarm", text({name, "position", "velocity"}) + group({0, 0, 0, 1}) + group({0.1f}) + group({0.5f})
                                + group({0.5f, 0.5f, 0.5f, 1}) + text({"["}) + Arguments{int32_t(50)} + text({"]"})
                                + group({1}) + group({0.02f}));
    }
    // Uses one fixed file name in the fixture's folder, so a second save in the same test would
    // replace the first. The path is returned even when saving failed; the caller then fails on
    // reading it.
    std::string save()
    {
        const std::string path = folder.filePath(QStringLiteral("saved.xml")).toStdString();
        std::string problem;
        EXPECT_TRUE(state.save(path, problem)) << problem;
        return path;
    }

    QTemporaryDir folder;
    VisualisationState state;
};

// Checks the saved file through SimulationLoader and not through restore(), so a mistake made
// alike in saving and restoring cannot hide here.
TEST_F(VisualisationStateTest, SavedFileIsWhatTheApplicationReadsBack)
{
    apply("/SetSimulationRate", {12.5f});
    apply("/SetDisplayColor", group({0.1f, 0.2f, 0.3f, 1}));
    // The space does not exist yet, and still the command has to be accepted, or apply() would
    // fail the test.
    apply("/SetSpaceColor", text({"spaceA"}) + group({1, 0, 0, 1}));  // before the space, as the application sends it
    apply("/AddSpace", text({"spaceA", "NTree"}) + Arguments{int32_t(3)});
    apply("/AddSender", text({"sender", "127.0.0.1"}) + Arguments{int32_t(7600)} + text({"UDP", "OSC"}));
    addSwarm("swarmA");
    addSwarm("swarmB");
    apply("/AddAgents", text({"swarmA"}) + Arguments{int32_t(30)});
    apply("/RemoveAgents", text({"swarmA"}) + Arguments{int32_t(5)});
    // Replaces the 0.1 that addSwarm() gave; the file must hold 0.25, with mass still in fifth
    // place.
    apply("/SetParameter", text({"swarmA", "mass"}) + Arguments{0.25f});
    // The three numbers come back below as visible (0 is false), radius 2.5 and at most 6
    // neighbours.
    apply("/AssignNeighbors", text({"swarmA", "position", "spaceA"}) + Arguments{int32_t(0), 2.5f, int32_t(6)});
    apply("/RegisterParameter", text({"sender"}) + Arguments{int32_t(10)} + text({"swarmA", "position"})
                                    + Arguments{int32_t(1)});
    // Also sent in the six-text form, so it lands directly before Acceleration and thus after
    // Damping, which was put there earlier.
    apply("/AddBehavior", text({"swarmA", "Cohesion", "Acceleration", "Cohesion", "position:spaceA", "force"}));
    // Not oriented, trail length without brackets.
    apply("/ShowSwarm", text({"swarmB", "position"}) + group({0, 0, 1, 1}) + group({0.2f}) + group({0.75f})
                            + group({0.5f, 0.5f, 0.5f, 1}) + Arguments{int32_t(40)} + group({2}) + group({0.01f}));

    addSwarm("swarmC");
    apply("/HideSwarm", text({"swarmC"}));  // the reader would show it: no visual settings for it

    // The loader returns an optional file and a problem text; the assertion below guards the
    // dereference that follows it.
    const SimulationFileReading reading = SimulationLoader::read(QString::fromStdString(save()));
    ASSERT_TRUE(reading.file) << reading.problem.toStdString();
    const SimulationFile& file = *reading.file;
    EXPECT_EQ(file.rate, 12.5f);
    // 0.3 has no exact float form, so equality holds only if the saved text reads back as the very
    // same float.
    EXPECT_EQ(file.displayColor.blue, 0.3f);
    EXPECT_EQ(file.spaces, QStringList({"spaceA"}));
    EXPECT_EQ(file.senderName, "sender");
    ASSERT_TRUE(file.sender);
    EXPECT_EQ(file.sender->port, 7600);

    // swarmC counts here although it is hidden: hiding drops its visual settings, not the swarm.
    ASSERT_EQ(file.swarms.size(), 3);
    const SimulationFile::Swarm& swarmA = file.swarms[0];
    EXPECT_EQ(swarmA.name, "swarmA");
    // 30 agents added and 5 removed leave 25.
    EXPECT_EQ(swarmA.agentCount, 25);
    // Sent class names become the names the reader knows; a behaviour sent with "Acceleration"
    // as its third argument goes before that behaviour.
    QStringList behaviors;
    for (const SimulationFile::AgentBehavior& b : swarmA.behaviors)
        behaviors.append(b.name + ":" + b.className);
    // Sent order was reset, Acceleration, integration, Damping, Cohesion. The last two moved in
    // front of Acceleration, each directly before it, which gives Damping and then Cohesion.
    EXPECT_EQ(behaviors, QStringList({"reset:ResetBehavior", "Damping:Damping", "Cohesion:Cohesion",
                                      "Acceleration:AccelerationBehavior", "integration:EulerIntegration"}));
    QStringList parameters;
    for (const SimulationFile::AgentParameter& p : swarmA.parameters)
        parameters.append(p.name + "=" + p.values);
    // Parameters stay in the order they first appeared. Those of a behaviour, such as
    // Damping_amount, were never added with /AddParameter; setting them was enough to get them
    // into the file.
    EXPECT_EQ(parameters, QStringList({"position=0 0 0", "velocity=0 0 0", "acceleration=0 0 0", "force=0 0 0",
                                       "mass=0.25", "Acceleration_maxLinearAcceleration=0.5 0.5 0.5",
                                       "integration_timestep=0.1", "Damping_active=1", "Damping_amount=0.9"}));
    const SimulationFile::AgentParameter& position = swarmA.parameters[0];
    ASSERT_EQ(position.neighbors.size(), 1);
    EXPECT_EQ(position.neighbors[0].spaceName, "spaceA");
    EXPECT_FALSE(position.neighbors[0].visible);
    EXPECT_EQ(position.neighbors[0].radius, 2.5f);
    EXPECT_EQ(position.neighbors[0].maxNeighborCount, 6);
    EXPECT_TRUE(position.hasCommunication);

    // Two entries for three swarms, in swarm order: swarmA and swarmB. The hidden swarmC has none.
    ASSERT_EQ(file.visualSwarms.size(), 2);
    const SimulationFile::VisualSwarm& oriented = file.visualSwarms[0];
    EXPECT_TRUE(oriented.oriented);
    EXPECT_EQ(oriented.trailLength, 50);
    EXPECT_EQ(oriented.trailDecay, 0.02f);
    const SimulationFile::VisualSwarm& flat = file.visualSwarms[1];
    EXPECT_EQ(flat.swarmName, "swarmB");
    EXPECT_FALSE(flat.oriented);
    EXPECT_EQ(flat.agentScale, 0.2f);
    EXPECT_EQ(flat.agentLineWidth, 0.75f);
    EXPECT_EQ(flat.trailLength, 40);
    EXPECT_EQ(flat.agentColor.blue, 1.0f);
}

// Saves a state with spaces, neighbours, a registration and two swarms, loads it into a second
// object and compares the two by their describe() text, so the comparison reaches as far as that
// text does.
TEST_F(VisualisationStateTest, RestoringASavedFileGivesTheSameState)
{
    apply("/SetSimulationRate", {10.0f});
    apply("/AnimateDisplayOrientation", group({0.5f, 0, 1.25f}));
    apply("/AddSpace", text({"spaceA", "NTree"}) + Arguments{int32_t(3)});
    apply("/ShowSpace", text({"spaceA"}) + group({0, 1, 0, 0.5f}));
    apply("/AddSender", text({"sender", "127.0.0.1"}) + Arguments{int32_t(7500)} + text({"UDP", "OSC"}));
    addSwarm("swarmA");
    apply("/AssignNeighbors", text({"swarmA", "position", "spaceA"}) + Arguments{int32_t(1), 1.7f, int32_t(4)});
    apply("/RegisterParameter", text({"sender"}) + Arguments{int32_t(5)} + text({"swarmA", "velocity"})
                                    + Arguments{int32_t(2)});
    addSwarm("swarmB");
    // Taken before saving, so it also would show a save that altered the state only in the file.
    const std::string saved = state.describe();
    const std::string path = save();

    VisualisationState restored;
    std::string problem;
    ASSERT_TRUE(restored.apply({"/AddSwarm", text({"other"})}, problem));  // replaced by the file's
    ASSERT_TRUE(restored.restore(path, problem)) << problem;
    EXPECT_EQ(restored.describe(), saved);

    // A file that cannot be read changes nothing.
    EXPECT_FALSE(restored.restore(folder.filePath(QStringLiteral("missing.xml")).toStdString(), problem));
    EXPECT_FALSE(problem.empty());
    // The failed restore must leave the two swarms of the earlier successful one, neither clearing
    // them nor adding to them.
    EXPECT_EQ(restored.swarms().size(), 2u);
}

// Follows what each removal takes along: a space its neighbour assignments, a behaviour its
// parameters, and clearing the swarms and spaces but not the senders or the rate.
TEST_F(VisualisationStateTest, ClearingKeepsDisplayAndSendersAndRemovalsTakeWhatBelongsToThem)
{
    apply("/SetSimulationRate", {10.0f});
    apply("/AddSender", text({"sender", "127.0.0.1"}) + Arguments{int32_t(7500)} + text({"UDP", "OSC"}));
    apply("/AddSpace", text({"spaceA", "NTree"}) + Arguments{int32_t(3)});
    apply("/AddSpace", text({"spaceB", "NTree"}) + Arguments{int32_t(3)});
    addSwarm("swarmA");
    apply("/AssignNeighbors", text({"swarmA", "position", "spaceA"}) + Arguments{int32_t(1), 1.7f, int32_t(4)});
    apply("/AssignNeighbors", text({"swarmA", "position", "spaceB"}) + Arguments{int32_t(1), 1.7f, int32_t(4)});

    apply("/RemoveNeighbors", text({"swarmA", "position", "spaceA"}));
    // spaceA's assignment was removed by name just before; spaceB's has to vanish with the space
    // itself. Only if both work is the list below empty.
    apply("/RemoveSpace", text({"spaceB"}));
    EXPECT_TRUE(state.swarms()[0].parameters[0].neighbors.empty());
    apply("/RemoveBehavior", text({"swarmA", "Damping"}));  // its parameters go with it
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the name
    // starts with "Damping_". Damping_active and Damping_amount from addSwarm() would be caught
    // here.
    for (const VisualisationState::Parameter& p : state.swarms()[0].parameters)
        EXPECT_NE(p.name.rfind("Damping_", 0), 0u) << p.name;
    apply("/RegisterParameter", text({"sender"}) + Arguments{int32_t(5)} + text({"swarmA", "position"})
                                    + Arguments{int32_t(2)});
    apply("/DeregisterParameter", text({"sender", "swarmA", "position"}));
    EXPECT_TRUE(state.swarms()[0].parameters[0].registrations.empty());
    apply("/RemoveAgents", text({"swarmA"}));
    EXPECT_EQ(state.swarms()[0].agentCount, 0);

    apply("/ClearSimulation");
    EXPECT_TRUE(state.swarms().empty());
    EXPECT_TRUE(state.spaces().empty());
    EXPECT_EQ(state.senders().size(), 1u);
    EXPECT_EQ(state.simulationRate(), 10.0f);
    // Recording is switched by commands as well and read back through recording(); it is tried
    // here on a state that has just been cleared.
    apply("/StartRecordMovie", text({"/tmp/image"}));
    EXPECT_TRUE(state.recording());
    apply("/StopRecordMovie");
    EXPECT_FALSE(state.recording());
}

// Each refused command must return false, give a reason and leave the state as it was, including
// commands that fail only at a late argument.
TEST_F(VisualisationStateTest, CommandsItCannotUseChangeNothing)
{
    addSwarm("swarmA");
    apply("/AddSpace", text({"spaceA", "NTree"}) + Arguments{int32_t(3)});
    // Taken once for the whole table, so a change left by one command shows at that command and at
    // those after it.
    const std::string before = state.describe();
    const Command refused[] = {
        {"/NoSuchCommand", {}},
        {"/AddSwarm", text({"swarmA"})},                                        // exists
        {"/SetAgentScale", text({"swarmZ"}) + Arguments{1.0f}},                 // no such swarm
        {"/SetAgentScale", text({"swarmA", "big"})},                            // not a number
        {"/SetAgentColor", text({"swarmA"}) + group({1, 0, 0})},                // three parts
        {"/ShowSwarm", text({"swarmA", "position"}) + group({1, 0, 0, 1})},     // cut short
        {"/AddBehavior", text({"swarmA", "Damping", "Damping", "velocity", "force"})},  // exists
        {"/RemoveBehavior", text({"swarmA", "Circular"})},
        {"/AssignNeighbors", text({"swarmA", "position", "spaceZ"}) + Arguments{int32_t(1), 1.0f, int32_t(2)}},
        {"/AddSpace", text({"spaceA", "NTree"}) + Arguments{int32_t(3)}},
        {"/HideSpace", text({"spaceZ"})},
        {"/RemoveSender", text({"nobody"})},
        {"/ClearSimulation", text({"extra"})},
    };
    for (const Command& command : refused) {
        // Declared inside the loop, so a reason left by an earlier command cannot satisfy the
        // check for this one.
        std::string problem;
        EXPECT_FALSE(state.apply(command, problem)) << command.address;
        EXPECT_FALSE(problem.empty()) << command.address;
        EXPECT_EQ(state.describe(), before) << command.address;
    }
}

// Two demands at once: the text must read back as the same float, and it must not carry more
// digits than that takes.
TEST(VisualisationStateNumbers, ShortestTextThatReadsBackTheSameFloat)
{
    // 1.70000005f is the same float as 1.7f, and 123456789.0f is stored as 123456792, so the
    // comparison is with the stored value and not with the digits typed here.
    for (float value : {0.1f, 0.02f, 1.0f, -5.0f, 1.70000005f, 3.14159274f, 1e-7f, 123456789.0f, 0.0f})
        EXPECT_EQ(std::stof(VisualisationState::formatNumber(value)), value) << value;
    // 0.1f is really about 0.100000001, but "0.1" already reads back as the same float, so the
    // longer form is not wanted.
    EXPECT_EQ(VisualisationState::formatNumber(0.1f), "0.1");
    EXPECT_EQ(VisualisationState::formatNumber(1.7f), "1.7");
    // A whole number gets no decimal point.
    EXPECT_EQ(VisualisationState::formatNumber(50.0f), "50");
}

}  // namespace
