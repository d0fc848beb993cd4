/*
 * Checks how a saved simulation comes back from XML. Reading turns the text into a SimulationFile
 * or a problem text and sends nothing; building then applies that file to the live settings and
 * simulation, and the OSC messages this causes are compared with the expected ones. Settings are
 * built before swarms, because a swarm gets one neighbourhood per space and registers its outputs
 * with the sender in use. The later tests cover refused files, absent parts, the kept sender, the
 * limit of five swarms and the choice of new names.
 */
#include "Behavior.h"
#include "Fakes.h"
#include "FreshModels.h"
#include "GlobalSettings.h"
#include "Neighborhood.h"
#include "Simulation.h"
#include "SimulationLoader.h"
#include "Space.h"
#include "Swarm.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <ifaddrs.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <memory>

namespace {

using namespace simulation_file;

// Used both for the restored spaces and for the agents of swarmA.
const QList<OSCValue> kRed = bracketed({1, 0, 0, 1});

// The folder is fixed at compile time, so the tests do not depend on the directory they are run
// from.
QString fixture(const char* name)
{
    return QStringLiteral(COCOAMURMEL_FIXTURES "/") + QLatin1String(name);
}

// A file whose SwarmConfig holds `config`, below a root element of any name.
std::string inConfig(const std::string& config)
{
    return "<Saved><ZORSwarm><SwarmConfig>" + config + "</SwarmConfig></ZORSwarm></Saved>";
}

// The two elements a file cannot do without. Refusal cases append one flaw to it, so that the flaw
// is what gets refused and not a missing element.
const std::string kMinimal = "<Simulation rate=\"10\"/><Visual displayColor=\"1 1 1 1\"/>";

// Reads from memory, so the path is only a label for the reader. The EXPECT catches a slip in the
// test's own XML, which would otherwise look like a refusal by the loader.
SimulationFileReading readText(const std::string& xml)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_string(xml.c_str());
    EXPECT_TRUE(parsed) << xml;
    return SimulationLoader::readDocument(document, QStringLiteral("/tmp/test.xml"));
}

// Puts the swarm's name in front of the arguments, where the messages about a swarm carry it.
OSCMessage on(const QString& swarm, const QString& address, const QList<OSCValue>& arguments = {})
{
    return message(address, QList<OSCValue>{swarm} + arguments);
}

// The default radius 1.7 and count 4 are what a new neighbourhood sends, so a call without them
// stands for one the file has not changed yet.
OSCMessage assign(const QString& swarm, const QString& space, float radius = 1.7f, int count = 4)
{
    return on(swarm, "/AssignNeighbors", {QString("position"), space, 1, radius, count});
}

// Builds the expected "/ShowSwarm" message. The order is fixed: position, velocity if oriented,
// then colour, scale and line width of the agents, then colour, segments, width and decay of the
// trail. Orientation changes two things, the extra "velocity" and the brackets around the segment
// count.
OSCMessage show(const QString& swarm, bool oriented, const QList<OSCValue>& agent, float scale, float width,
                const QList<OSCValue>& trail, int segments, float trailWidth, float decay)
{
    QList<OSCValue> arguments{QString("position")};
    if (oriented)
        arguments.append(QString("velocity"));
    arguments += agent + bracketed({scale}) + bracketed({width}) + trail;
    if (oriented)
        arguments += QList<OSCValue>{QString("["), segments, QString("]")};
    else
        arguments.append(segments);
    arguments += bracketed({trailWidth}) + bracketed({decay});
    return on(swarm, "/ShowSwarm", arguments);
}

// Fresh settings (one default space, as after a launch), an empty simulation, nothing recorded.
class SimulationLoaderTest : public FreshModelsTest {
protected:
    // The default space is there so that tests can see whether a load replaces it.
    void SetUp() override
    {
        FreshModelsTest::SetUp();
        settings->addDefaultSpace();
        simulation = std::make_unique<Simulation>();
        fakes.sink.clear();
    }
    void dropModels() override { simulation.reset(); }

    // A failed read is reported with its problem text but does not stop the test; the empty
    // SimulationFile returned then keeps callers from opening an optional without a value.
    SimulationFile readFixture(const char* name)
    {
        const SimulationFileReading reading = SimulationLoader::read(fixture(name));
        EXPECT_TRUE(reading.file) << reading.problem.toStdString();
        return reading.file.value_or(SimulationFile{});
    }

    std::unique_ptr<Simulation> simulation;
};

TEST(SimulationFileReaders, NumbersIntegersFlagsColoursAndLists)
{
    struct NumberCase {
        const char* text;
        float number;
        int32_t integer;
    };
    // Both readers take the longest number at the start and ignore the rest, and give 0 when there
    // is none. They differ in what belongs to a number: "  -3e2x" is -300 with its exponent, but
    // the integer reader stops at the "e" and gives -3. Likewise "12.9" is cut to 12, not rounded.
    const NumberCase numbers[] = {
        {"12.5", 12.5f, 12}, {"  -3e2x", -300.0f, -3}, {"12.9", 12.9f, 12}, {"+.5", 0.5f, 0},
        {"abc", 0.0f, 0},    {"", 0.0f, 0},            {"7 8", 7.0f, 7},
    };
    for (const NumberCase& c : numbers) {
        EXPECT_EQ(readNumber(QString::fromLatin1(c.text)), c.number) << c.text;
        EXPECT_EQ(readInteger(QString::fromLatin1(c.text)), c.integer) << c.text;
    }

    struct FlagCase {
        const char* text;
        bool flag;
    };
    // In these cases a flag is true if, after blanks, a sign and leading zeros, the text goes on
    // with Y, T or a digit from 1 to 9. So " +007" is true, "000" is false, and "x1" is false
    // because the x comes before the digit.
    const FlagCase flags[] = {
        {"YES", true}, {"yes", true}, {"True", true}, {"t", true},   {"1", true},    {" +007", true},
        {"-9", true},  {"NO", false}, {"0", false},   {"000", false}, {"false", false}, {"", false},
        {"x1", false},
    };
    for (const FlagCase& c : flags)
        EXPECT_EQ(readFlag(QString::fromLatin1(c.text)), c.flag) << c.text;

    EXPECT_EQ(readColor(QString("0.1 0.2 0.3 0.4")), (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(readColor(QString("1 0 0 1 9")), (Color{1, 0, 0, 1}));  // pieces beyond the fourth are not read
    EXPECT_EQ(readColor(std::nullopt), Color{});                      // absent: (0, 0, 0, 0)
    // Text with too few pieces gives no colour at all, which is how a bad attribute is told from
    // an absent one.
    EXPECT_FALSE(readColor(QString("1 0 0")));
    EXPECT_FALSE(readColor(QString("")));
    // Splitting at each blank gives "1", "", "0" and "0": four pieces, so the text is accepted,
    // and the empty one reads as 0.
    EXPECT_EQ(readColor(QString("1  0 0")), (Color{1, 0, 0, 0}));  // two blanks make an empty piece

    // Only the first number of a list counts, so a scale saved as three numbers comes back as one.
    EXPECT_EQ(readNumberList(QString("0.3 0.4 0.5")), 0.3f);
    EXPECT_EQ(readNumberList(QString("2")), 2.0f);
    EXPECT_EQ(readNumberList(QString()), 0.0f);
}

TEST_F(SimulationLoaderTest, SettingsComeBackWithTheRestoredSpaceNamesAndTheNamedSender)
{
    const SimulationFile file = readFixture("two_swarms.xml");
    EXPECT_TRUE(fakes.sink.messages.isEmpty());  // reading sends nothing

    // Without a third argument the sender named in the file takes over from the one in use.
    SimulationLoader::buildSettingsFromXML(file, *settings);
    EXPECT_EQ(fakes.sink.messages,
              QList<OSCMessage>({
                  message("/SetSimulationRate", {12.5f}),
                  message("/SetDisplayColor", bracketed({0.1f, 0.2f, 0.3f, 1})),
                  // Each restored space gets its colour under its own name; the configNr order holds.
                  message("/SetSpaceColor", QList<OSCValue>{QString("Neighborhood_1")} + kRed),
                  message("/SetSpaceColor", QList<OSCValue>{QString("Neighborhood_10")} + kRed),
                  // The first Sender named like the first Communication's senderName.
                  message("/RemoveSender", {QString("out")}),
                  message("/AddSender", {QString("out"), QString("127.0.0.1"), 7600, QString("UDP"), QString("OSC")}),
              }));
    // Exactly the two spaces of the file: the default one from SetUp has not stayed as a third.
    EXPECT_EQ(spaceNames(*settings), QStringList({"Neighborhood_1", "Neighborhood_10"}));
    EXPECT_EQ(settings->simulationRate(), 12.5f);
    EXPECT_EQ(settings->oscSenderName(), "out");
    EXPECT_EQ(settings->oscSenderPort(), 7600);
}

TEST_F(SimulationLoaderTest, SwarmsComeBackInConfigOrderWithExactlyTheSettersMessages)
{
    const SimulationFile file = readFixture("two_swarms.xml");
    // Has to run first: the neighbourhood messages below name these spaces, and the registration
    // names the sender "out". Clearing the sink afterwards leaves the swarms' messages alone.
    SimulationLoader::buildSettingsFromXML(file, *settings);
    fakes.sink.clear();

    // The result lists the swarms that were left out, so an empty list means both were built.
    EXPECT_TRUE(SimulationLoader::buildSimulationFromXML(file, *simulation).isEmpty());

    const QString swarmA = "swarmA", swarmB = "swarmB";
    const QList<OSCValue> red = kRed, green = bracketed({0, 1, 0, 0.5f});
    const QList<OSCValue> blue = bracketed({0, 0, 1, 1}), grey = bracketed({0.5f, 0.5f, 0.5f, 1});
    // The whole list is compared, so order and repeats count. The show of swarmA is expected twice
    // with equal contents, then once more when scale and line width have gone from 0 and 0 to 0.3
    // and 0.75.
    EXPECT_EQ(fakes.sink.messages,
              QList<OSCMessage>({
                  // swarmA: 30 agents are only stored; one neighbourhood per space.
                  assign(swarmA, "Neighborhood_1"),
                  assign(swarmA, "Neighborhood_10"),
                  on(swarmA, "/SetAgentColor", red),
                  on(swarmA, "/SetTrailColor", green),
                  on(swarmA, "/SetTrailDecay", {0.05f}),
                  // a trail length of 12.9 reads as 12 and waits, hidden, for the next show
                  on(swarmA, "/SetTrailWidth", {2.0f}),
                  show(swarmA, false, red, 0, 0, green, 12, 2, 0.05f),
                  show(swarmA, false, red, 0, 0, green, 12, 2, 0.05f),  // velParName="" : not oriented
                  on(swarmA, "/SetAgentScale", {0.3f}),                  // the first of three numbers
                  on(swarmA, "/SetLineWidth", {0.75f}),
                  show(swarmA, false, red, 0.3f, 0.75f, green, 12, 2, 0.05f),
                  on(swarmA, "/SetParameter", {QString("mass"), 0.25f}),
                  assign(swarmA, "Neighborhood_10", 1.7f, 4),  // exposed
                  assign(swarmA, "Neighborhood_10", 2.5f, 4),
                  assign(swarmA, "Neighborhood_10", 2.5f, 6),
                  message("/RegisterParameter", {QString("out"), 10, swarmA, QString("position"), 1}),
                  // behaviours, without "/AddBehavior": reset and integration create nothing
                  on(swarmA, "/SetParameter", {QString("Acceleration_active"), 1.0f}),
                  on(swarmA, "/SetParameter", {QString("Damping_active"), 1.0f}),
                  on(swarmA, "/SetParameter", {QString("Damping_active"), 0.0f}),
                  assign(swarmA, "Neighborhood_10", 2.5f, 6),  // Cohesion raises the count
                  on(swarmA, "/SetParameter", {QString("Cohesion_active"), 1.0f}),
                  on(swarmA, "/SetParameter", {QString("my_beh_active"), 1.0f}),
                  // swarmB: no agents
                  on(swarmB, "/RemoveAgents"),
                  assign(swarmB, "Neighborhood_1"),
                  assign(swarmB, "Neighborhood_10"),
                  on(swarmB, "/SetAgentColor", blue),
                  on(swarmB, "/SetTrailColor", grey),
                  on(swarmB, "/SetTrailDecay", {0.01f}),
                  on(swarmB, "/SetTrailWidth", {1.0f}),
                  show(swarmB, false, blue, 0, 0, grey, 40, 1, 0.01f),
                  show(swarmB, true, blue, 0, 0, grey, 40, 1, 0.01f),  // no velParName: oriented
                  on(swarmB, "/SetAgentScale", {0.2f}),
                  on(swarmB, "/SetLineWidth", {0.5f}),
                  show(swarmB, true, blue, 0.2f, 0.5f, grey, 40, 1, 0.01f),
              }));

    const QList<Swarm*> swarms = simulation->swarmsArray();
    // Stops here if a swarm is missing, since both entries are accessed by index below.
    ASSERT_EQ(swarms.size(), 2);
    Swarm& f = *swarms[0];
    EXPECT_EQ(f.swarmName(), swarmA);
    EXPECT_EQ(f.numOfAgents(), 30u);
    EXPECT_EQ(f.agentMass(), 0.25f);
    EXPECT_TRUE(f.visible());
    EXPECT_FALSE(f.oriented());
    EXPECT_EQ(f.trailSegments(), 12u);
    EXPECT_TRUE(f.sendPosition());
    // So a single "/RegisterParameter", the one for position, is expected for swarmA.
    EXPECT_FALSE(f.sendVelocity());  // its parameter has no Communication

    // Swarm behaviours in file order; "my_beh" names a space that has no neighbourhood.
    EXPECT_EQ(behaviorNames(f.behaviorArray()), QStringList({"Acceleration", "Damping", "my_beh"}));
    const Behavior& acceleration = *f.behaviorArray()[0];
    EXPECT_EQ(acceleration.nameLabel(), "Acceleration");
    EXPECT_EQ(acceleration.className(), "AccelerationBehavior");
    EXPECT_TRUE(acceleration.notRemovable());
    const Behavior& damping = *f.behaviorArray()[1];
    // Matches the two Damping_active messages above: set to 1 when the behaviour is made, then to
    // 0 by the file.
    EXPECT_FALSE(damping.active());
    ASSERT_EQ(damping.numOfInternalParameter(), 1);
    // Parameters are numbered from 1, so with a count of one this is the only valid index.
    EXPECT_EQ(damping.parameterName(1), "amount");
    EXPECT_EQ(damping.parameterValues(1)->values(), QList<double>({0.8}));
    EXPECT_EQ(f.behaviorArray()[2]->numOfInternalParameter(), 0);  // a name with "_" gets nothing

    // Cohesion reads position in Neighborhood_10, the second space, whatever the list order.
    ASSERT_EQ(behaviorNames(f.neighborhoodBehaviorArray()), QStringList({"Cohesion"}));
    const Behavior& cohesion = *f.neighborhoodBehaviorArray()[0];
    // Compared by identity: the behaviour has to refer to the swarm's own second neighbourhood,
    // not to an equal copy.
    EXPECT_EQ(cohesion.associatedNeighborhood(), f.neighborhoodsArray()[1]);
    EXPECT_EQ(cohesion.parameterName(1), "maxDist");
    EXPECT_EQ(cohesion.parameterValues(1)->values(), QList<double>({1.5, 2}));
    const Neighborhood& second = *f.neighborhoodsArray()[1];
    EXPECT_TRUE(second.exposed());
    // The final state behind the three messages for Neighborhood_10: 1.7 and 4 when exposed, then
    // the radius goes to 2.5, then the count to 6.
    EXPECT_EQ(second.searchRadius(), 2.5f);
    EXPECT_EQ(second.maxNeighbors(), 6u);
    // Cohesion alone; "my_beh" is kept with the swarm's own behaviours and does not count here.
    EXPECT_EQ(second.behaviorCount(), 1u);

    Swarm& s = *swarms[1];
    EXPECT_EQ(s.swarmName(), swarmB);
    EXPECT_TRUE(s.oriented());
    EXPECT_TRUE(s.behaviorArray().isEmpty());
}

TEST_F(SimulationLoaderTest, FilesThatCannotBeUsedAreRefusedNamingTheProblem)
{
    // Each case has one flaw and a fragment of the text it must lead to, so that a refusal for
    // some other reason does not pass.
    struct Case {
        const char* what;
        std::string xml;
        const char* problem;  // a part of the text given to the user
    };
    const auto space = [](const char* attributes) { return "<Spaces><Space " + std::string(attributes) + "/></Spaces>"; };
    // The swarm is always called "s", the name the expected problem texts quote.
    const auto swarm = [](const std::string& inner) {
        return "<Swarms><Swarm configNr=\"0\" name=\"s\">" + inner + "</Swarm></Swarms>";
    };
    // Called "sender" because that is the name looked for when no Communication gives one, so this
    // is the entry that gets used and checked.
    const auto sender = [](const char* attributes) {
        return "<Communication><Senders><Sender name=\"sender\" " + std::string(attributes)
               + "/></Senders></Communication>";
    };
    // The configNr values of a list must run from 0 without gaps or repeats: 0 and 2 lack 1, a
    // lone 1 lacks 0, and 0 and 0 clash. The form counts too, as "00" is not taken for 0. Control
    // characters are written as character references, which the XML parser turns into the
    // characters themselves before the names are checked.
    const Case cases[] = {
        {"no root below", "<Saved><Other/></Saved>", "no Simulation element"},
        {"no Simulation", inConfig("<Visual displayColor=\"1 1 1 1\"/>"), "no Simulation element"},
        {"no Visual", inConfig("<Simulation rate=\"10\"/>"), "no Visual element"},
        {"short display colour", inConfig("<Simulation/><Visual displayColor=\"1 1 1\"/>"), "fewer than four parts"},
        {"short agent colour",
         inConfig("<Simulation/><Visual><VisualSwarms><VisualSwarm swarmName=\"s\" agentColor=\"1 0\"/>"
                  "</VisualSwarms></Visual>"),
         "agentColor of the swarm \"s\" has fewer than four parts"},
        {"space gap",
         inConfig(kMinimal + "<Spaces><Space configNr=\"0\" name=\"a\"/><Space configNr=\"2\" name=\"b\"/></Spaces>"),
         "has no configNr 1"},
        {"space twice",
         inConfig(kMinimal + "<Spaces><Space configNr=\"0\" name=\"a\"/><Space configNr=\"0\" name=\"b\"/></Spaces>"),
         "configNr 0 twice"},
        {"configNr word", inConfig(kMinimal + space("configNr=\"x\" name=\"a\"")), "\"x\", which is not a number"},
        {"configNr leading zero", inConfig(kMinimal + space("configNr=\"00\" name=\"a\"")), "not a number"},
        {"configNr missing", inConfig(kMinimal + space("name=\"a\"")), "not a number"},
        {"space without name", inConfig(kMinimal + space("configNr=\"0\"")), "a space has an empty name"},
        {"space name with a blank", inConfig(kMinimal + space("configNr=\"0\" name=\"my space\"")),
         "\"my space\" of a space holds a blank"},
        {"space name with a control character", inConfig(kMinimal + space("configNr=\"0\" name=\"a&#x85;b\"")),
         "control character"},
        {"swarm gap", inConfig(kMinimal + "<Swarms><Swarm configNr=\"1\" name=\"s\"/></Swarms>"),
         "the swarm list has no configNr 0"},
        {"swarm without name", inConfig(kMinimal + "<Swarms><Swarm configNr=\"0\"/></Swarms>"),
         "a swarm has an empty name"},
        {"swarm name with a control character",
         inConfig(kMinimal + "<Swarms><Swarm configNr=\"0\" name=\"s&#x7F;\"/></Swarms>"), "control character"},
        {"behaviour twice",
         inConfig(kMinimal
                  + swarm("<AgentBehaviors><AgentBehavior configNr=\"0\" name=\"a\"/>"
                          "<AgentBehavior configNr=\"0\" name=\"b\"/></AgentBehaviors>")),
         "behaviour list of the swarm \"s\" has the configNr 0 twice"},
        {"behaviour without name",
         inConfig(kMinimal + swarm("<AgentBehaviors><AgentBehavior configNr=\"0\" className=\"Damping\"/>"
                                   "</AgentBehaviors>")),
         "a behaviour of the swarm \"s\" has an empty name"},
        {"sender port 0", inConfig(kMinimal + sender("ip=\"127.0.0.1\" port=\"0\"")), "port \"0\" is not between"},
        {"sender port too large", inConfig(kMinimal + sender("ip=\"127.0.0.1\" port=\"70000\"")),
         "port \"70000\" is not between"},
        {"sender without port", inConfig(kMinimal + sender("ip=\"127.0.0.1\"")), "port \"\" is not between"},
        {"sender host", inConfig(kMinimal + sender("ip=\"bad host!\" port=\"7500\"")),
         "address \"bad host!\" is not a valid host"},
        {"empty sender name",
         inConfig(kMinimal
                  + swarm("<AgentParameters><AgentParameter name=\"position\"><Communications>"
                          "<Communication senderName=\"\"/></Communications></AgentParameter></AgentParameters>")),
         "the output sender has an empty name"},
    };
    // A refusal means both no file and a problem text. The case's label is printed on failure,
    // because all cases share these two checks.
    for (const Case& c : cases) {
        const SimulationFileReading reading = readText(c.xml);
        EXPECT_FALSE(reading.file) << c.what;
        EXPECT_TRUE(reading.problem.contains(QString::fromUtf8(c.problem)))
            << c.what << ": " << reading.problem.toStdString();
    }
    // After all the refusals there is still no message and no beep: telling the user is left to
    // whoever called the reader.
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
    EXPECT_EQ(fakes.beeper.beeps, 0);
}

TEST_F(SimulationLoaderTest, WhatMayBeMissingIsReadAsAbsent)
{
    // No display colour, spaces, senders or swarms; the skipped classes need no name.
    const SimulationFileReading reading = readText(inConfig(
        "<Simulation/><Visual/><Swarms><Swarm configNr=\"0\" name=\"s\"><AgentBehaviors>"
        "<AgentBehavior configNr=\"0\" className=\"ResetBehavior\"/></AgentBehaviors></Swarm></Swarms>"));
    ASSERT_TRUE(reading.file) << reading.problem.toStdString();
    // A missing rate is 0 and a missing colour is (0, 0, 0, 0); neither is grounds for refusing
    // the file.
    EXPECT_EQ(reading.file->rate, 0.0f);
    EXPECT_EQ(reading.file->displayColor, Color{});
    EXPECT_TRUE(reading.file->spaces.isEmpty());
    // With no Communication to name a sender the name falls back to "sender", and as the file has
    // no such entry the sender itself stays empty.
    EXPECT_EQ(reading.file->senderName, "sender");
    EXPECT_FALSE(reading.file->sender);

    SimulationLoader::buildSettingsFromXML(*reading.file, *settings);
    // A file without spaces empties the list: the default space from SetUp goes although nothing
    // replaces it.
    EXPECT_TRUE(settings->spacesArray().isEmpty());
    SimulationLoader::buildSimulationFromXML(*reading.file, *simulation);
    ASSERT_EQ(simulation->swarmsArray().size(), 1);
    // The file does list one behaviour, but ResetBehavior is a skipped class, so none is created,
    // and its missing name did not matter either.
    EXPECT_TRUE(simulation->swarmsArray()[0]->behaviorArray().isEmpty());
}

TEST_F(SimulationLoaderTest, UnreadableFileLogsBothAttemptsAndIsRefused)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("broken.xml");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The end tag of Saved comes while ZORSwarm is still open, so the text is not well-formed XML.
    out.write("<Saved><ZORSwarm></Saved>");
    // Closing writes the buffered text to disk; otherwise the loader could find an empty file.
    out.close();

    const SimulationFileReading reading = SimulationLoader::read(path);
    EXPECT_FALSE(reading.file);
    EXPECT_TRUE(reading.problem.contains("cannot be read as XML")) << reading.problem.toStdString();
    // Two lines for one call: the first marks the start of a second try, the other, with the path,
    // that this try failed as well.
    EXPECT_EQ(fakes.log.lines, QStringList({"2nd attempt", "failed opening: " + path}));
    EXPECT_TRUE(fakes.sink.messages.isEmpty());
}

TEST_F(SimulationLoaderTest, SenderStaysWhenNoneIsNamedOrTheUserKeepsIt)
{
    const std::string senders = "<Communication><Senders><Sender name=\"other\" ip=\"127.0.0.1\" port=\"9000\"/>"
                                "</Senders></Communication>";
    const SimulationFileReading unnamed = readText(inConfig(kMinimal + senders));
    ASSERT_TRUE(unnamed.file);
    EXPECT_FALSE(unnamed.file->sender);  // the sender in use is called "sender"
    // The file's sender would be taken over here if there were one. As "other" is not the name
    // looked for, the port stays at 7500.
    SimulationLoader::buildSettingsFromXML(*unnamed.file, *settings);
    EXPECT_EQ(settings->oscSenderPort(), 7500);

    // The user keeps the current sender: the visualisation, which restored the file's, gets the
    // kept one back, unless the file's is that very one.
    struct Case {
        const char* port;
        QList<OSCMessage> sent;
    };
    const QList<OSCValue> kept = {QString("sender"), QString("127.0.0.1"), 7500, QString("UDP"), QString("OSC")};
    // The sender in use has port 7500. A file with 9000 differs, so the kept sender is removed and
    // added again; a file with 7500 already matches and nothing is sent.
    const Case cases[] = {
        {"9000", {message("/RemoveSender", {QString("sender")}), message("/AddSender", kept)}},
        {"7500", {}},
    };
    for (const Case& c : cases) {
        const SimulationFileReading named = readText(
            inConfig(kMinimal + "<Communication><Senders><Sender name=\"sender\" ip=\"127.0.0.1\" port=\"" + c.port
                     + "\"/></Senders></Communication>"));
        ASSERT_TRUE(named.file);
        // Cleared in each round, or the second case, which expects nothing, would still see the
        // messages of the first.
        fakes.sink.clear();
        // With false the settings keep their own sender, and the file's is only compared with it.
        SimulationLoader::buildSettingsFromXML(*named.file, *settings, false);
        EXPECT_EQ(settings->oscSenderPort(), 7500);
        QList<OSCMessage> senderMessages;
        // Building the settings also sends the rate and the colours, so only the addresses
        // containing "Sender" are picked out for the comparison.
        for (const OSCMessage& m : fakes.sink.messages) {
            if (m.address.contains("Sender"))
                senderMessages.append(m);
        }
        EXPECT_EQ(senderMessages, c.sent) << c.port;
    }
}

TEST_F(SimulationLoaderTest, SwarmsBeyondTheFifthAreLeftOutAndNamed)
{
    std::string swarms = "<Swarms>";
    // Makes seven swarms, s0 to s6, two more than a simulation holds.
    for (int i = 0; i < 7; ++i)
        swarms += "<Swarm configNr=\"" + std::to_string(i) + "\" name=\"s" + std::to_string(i) + "\" agentCount=\"5\"/>";
    const SimulationFileReading reading = readText(inConfig(kMinimal + swarms + "</Swarms>"));
    ASSERT_TRUE(reading.file);
    fakes.sink.clear();
    // s0 to s4 fill the five places; s5 and s6 are each refused with a beep, which gives the two
    // beeps below, and are returned in file order.
    EXPECT_EQ(SimulationLoader::buildSimulationFromXML(*reading.file, *simulation), QStringList({"s5", "s6"}));
    EXPECT_EQ(simulation->swarmsArray().size(), 5);
    EXPECT_EQ(fakes.beeper.beeps, 2);
    // A refused swarm must leave no trace: a message about s5 would concern a swarm that the
    // simulation does not hold.
    for (const OSCMessage& m : fakes.sink.messages)
        EXPECT_FALSE(m.arguments.contains(OSCValue(QString("s5")))) << m.toString().toStdString();
}

TEST_F(SimulationLoaderTest, DefaultNamesAfterALoadSkipTheNamesInUse)
{
    const SimulationFileReading reading = readText(inConfig(
        kMinimal
        + "<Spaces><Space configNr=\"0\" name=\"Neighborhood_2\"/><Space configNr=\"1\" name=\"Neighborhood_3\"/>"
          "</Spaces><Swarms><Swarm configNr=\"0\" name=\"swarm2\"/><Swarm configNr=\"1\" name=\"swarm3\"/></Swarms>"));
    ASSERT_TRUE(reading.file);
    SimulationLoader::buildSettingsFromXML(*reading.file, *settings);
    SimulationLoader::buildSimulationFromXML(*reading.file, *simulation);

    // Two spaces are loaded and both 2 and 3 are taken, so the first free number is 4; the swarm
    // below follows the same rule. Messages address spaces and swarms by name, so a repeated name
    // would make two of them indistinguishable.
    EXPECT_EQ(settings->addDefaultSpace()->spaceName().toStdString(), "Neighborhood_4");
    EXPECT_EQ(simulation->addDefaultSwarm()->swarmName().toStdString(), "swarm4");
    EXPECT_EQ(simulation->swarmsArray().size(), 3);
}

TEST(SimulationLoaderAddresses, OnlyThisMachineIsLocal)
{
    for (const char* local : {"127.0.0.1", "127.1.2.3", "::1", "localhost", "LOCALHOST"})
        EXPECT_TRUE(SimulationLoader::isLocalAddress(QString::fromLatin1(local))) << local;
    // The two numeric addresses come from ranges reserved for documentation, so no interface of
    // the test machine should have them. An empty address is not local either.
    for (const char* remote : {"192.0.2.1", "2001:db8::1", "example.org", ""})
        EXPECT_FALSE(SimulationLoader::isLocalAddress(QString::fromLatin1(remote))) << remote;

    // Every address of one of the machine's interfaces.
    ifaddrs* interfaces = nullptr;
    // Allocates a linked list that the test owns and gives back with freeifaddrs below.
    ASSERT_EQ(getifaddrs(&interfaces), 0);
    for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
        // An entry may have no address at all, and the cast below is valid only for AF_INET, so
        // all others are passed over.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        char text[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        EXPECT_TRUE(SimulationLoader::isLocalAddress(QString::fromLatin1(text))) << text;
    }
    // Only after the loop, since each step reads the next pointer from the list itself.
    freeifaddrs(interfaces);
}

}  // namespace
