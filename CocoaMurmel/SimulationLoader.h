// Reading a saved simulation file and rebuilding the control application's models from it.
//
// Opening happens in two steps so that a file that cannot be used changes nothing: read() parses
// the whole file with the queries below and checks it, giving a SimulationFile or the problem
// that refuses it; only then do buildSettingsFromXML() and buildSimulationFromXML() rebuild the
// global settings and the simulation from it. The visualisation restores its own state from the
// same file, so rebuilding sends no "/AddSpace", "/AddSwarm" or "/AddBehavior"; the setters it
// uses send their usual commands.
//
// The file is written by the visualisation; the element ZORSwarm lies somewhere below the root
// element, whose name is not read. Items with a configNr are taken in the order of their numbers.
#pragma once

#include "Color.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class GlobalSettings;
class Simulation;
namespace pugi { class xml_document; }

// Readers of attribute texts. A missing attribute is an absent text, which reads as 0, NO, or
// (0, 0, 0, 0).
namespace simulation_file {

// The leading decimal number, as a 32-bit float; 0 when the text does not begin with one.
float readNumber(const QString& text);
// The leading decimal integer; "12.9" reads as 12.
int32_t readInteger(const QString& text);
// YES when the text, after white space, a sign and leading zeros, begins with Y, y, T, t or 1-9.
bool readFlag(const QString& text);
// Red, green, blue and alpha separated by single blanks; nothing for a text of fewer than four
// pieces (an absent text is not such a text: it reads as (0, 0, 0, 0)).
std::optional<Color> readColor(const std::optional<QString>& text);
// The first piece of a blank-separated list, as a number.
float readNumberList(const QString& text);

}  // namespace simulation_file

// Everything the application reads of a simulation file, checked.
struct SimulationFile {
    struct Sender {
        QString name;
        QString ip;
        int32_t port = 0;
    };
    struct VisualSwarm {
        QString swarmName;
        Color agentColor;
        Color trailColor;
        float trailDecay = 0.0f;
        int32_t trailLength = 0;
        float trailWidth = 0.0f;
        bool oriented = true;  // NO only when velParName is present and empty
        float agentScale = 0.0f;
        float agentLineWidth = 0.0f;
    };
    struct Neighbor {
        QString spaceName;
        bool visible = false;
        float radius = 0.0f;
        int32_t maxNeighborCount = 0;
    };
    struct AgentParameter {
        QString name;
        QString values;
        QList<Neighbor> neighbors;
        bool hasCommunication = false;
    };
    struct AgentBehavior {
        QString className;
        QString name;
        QString inputParameters;
        QString outputParameters;
    };
    struct Swarm {
        QString name;
        int32_t agentCount = 0;
        QList<AgentParameter> parameters;  // document order
        QList<AgentBehavior> behaviors;    // configNr order
    };

    QString path;
    float rate = 0.0f;
    Color displayColor;
    QStringList spaces;                  // configNr order
    QString senderName;                  // "sender" when no parameter names one
    std::optional<Sender> sender;        // the first Sender of that name
    QList<Swarm> swarms;                 // configNr order, all of them
    QList<VisualSwarm> visualSwarms;     // document order
};

// The outcome of reading: the file, or the problem that refuses it.
struct SimulationFileReading {
    std::optional<SimulationFile> file;
    QString problem;
};

class SimulationLoader {
public:
    // Reads the file at `path`: first keeping white space and character data, then, after the log
    // line "2nd attempt", leniently (text and several elements at the top level). A file that
    // cannot be parsed logs "failed opening: <path>". The problem names what refuses the file.
    static SimulationFileReading read(const QString& path);
    // Checks a parsed document and takes out everything the loaders need.
    static SimulationFileReading readDocument(const pugi::xml_document& document, const QString& path);

    // Whether `address` is this machine (a loopback address, one of its interfaces, "localhost").
    // Host names other than "localhost" are not looked up and count as elsewhere.
    static bool isLocalAddress(const QString& address);

    // Rebuilds the display settings, the spaces and the output sender. With `useSender` off the
    // sender's address and port stay as they are, and the visualisation, which has restored the
    // file's sender, is given them again when they differ from the file's.
    static void buildSettingsFromXML(const SimulationFile& file, GlobalSettings& settings, bool useSender = true);
    // Rebuilds the swarms with their visual settings, parameters, neighbourhoods and behaviours.
    // Answers the names of the swarms left out because the list holds at most five.
    static QStringList buildSimulationFromXML(const SimulationFile& file, Simulation& simulation);
};
