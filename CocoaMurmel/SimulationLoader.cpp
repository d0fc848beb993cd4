/*
 * Turns a parsed XML document into a checked SimulationFile, then copies that into the settings,
 * swarms, neighbourhoods and behaviours of the running application. A Reader walks the document
 * section by section; its helpers return false at a problem, the first message is kept, and read()
 * then gives no file, so the build functions receive complete data. The build step trusts those
 * checks and repeats none of them. Settings are filled apart from swarms, and within a swarm the
 * neighbourhoods come before the behaviours, which are matched to them by space name. Parameters
 * reach their behaviour through the first piece of their name, cut at the underscore.
 */
#include "SimulationLoader.h"

#include "Behavior.h"
#include "GlobalSettings.h"
#include "Neighborhood.h"
#include "Platform.h"
#include "Simulation.h"
#include "Space.h"
#include "Swarm.h"
#include "TextNumbers.h"
#include "Vector.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <pugixml.hpp>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace simulation_file {

float readNumber(const QString& text) { return static_cast<float>(leadingDouble(text)); }

int32_t readInteger(const QString& text) { return leadingInteger(text); }

bool readFlag(const QString& text)
{
    // Each loop steps over one kind of prefix, in the order white space, a single sign, zeros; the
    // character then reached decides. " -007" stops at 7 and is true, "000" runs off the end and
    // is false, and "0.5" stops at the point and is false.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= text.size())
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
           || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

std::optional<Color> readColor(const std::optional<QString>& text)
{
    // Absent and empty differ here: an absent text gives the zero colour, while an empty one
    // splits into a single piece and is refused below.
    if (!text)
        return Color{};
    // Two blanks in a row produce an empty piece that counts towards the four, so "1  0 0 1"
    // supplies "1", "", "0" and "0". Pieces after the fourth are ignored.
    const QStringList pieces = text->split(QLatin1Char(' '));
    if (pieces.size() < 4)
        return std::nullopt;
    return Color{readNumber(pieces.at(0)), readNumber(pieces.at(1)), readNumber(pieces.at(2)), readNumber(pieces.at(3))};
}

// split() gives at least one piece even for an empty text, so first() has something to return.
float readNumberList(const QString& text) { return readNumber(text.split(QLatin1Char(' ')).first()); }

}  // namespace simulation_file

namespace {

using namespace simulation_file;

// Reads one file; the first problem found refuses it, and everything after it is skipped.
class Reader {
public:
    std::optional<SimulationFile> read(const pugi::xml_document& document, const QString& path);
    const QString& problem() const { return problem_; }

private:
    // Keeps the earliest message, because a later one may only follow from it. The constant false
    // lets a check report and fail in one statement, "return refuse(...)".
    bool refuse(const QString& problem)
    {
        if (problem_.isEmpty())
            problem_ = problem;
        return false;
    }
    // In these helpers `where` is the wording that places the value in a message, and the last
    // parameter is written only when the value has passed its checks.
    bool colorOf(const pugi::xml_node& node, const char* name, const QString& where, Color& colour);
    bool numberOf(const pugi::xml_node& node, const char* name, const QString& where, float& value,
                  bool firstPieceOnly = false);
    bool countOf(const pugi::xml_node& node, const char* name, const QString& where, int32_t& value);
    bool finite(const QString& text, const QString& what);
    bool checkParameterValues(const SimulationFile::Swarm& swarm, const QString& where);
    bool checkName(const QString& name, const QString& what, bool blanksAllowed);
    bool inConfigOrder(const QList<pugi::xml_node>& nodes, const QString& what, QList<pugi::xml_node>& ordered);
    bool readSwarm(const pugi::xml_node& element, SimulationFile::Swarm& swarm);
    bool readSender(const pugi::xml_node& root, SimulationFile& file);

    QString problem_;
};

// Keeps a missing attribute apart from one that is present but empty. Colours and velParName
// depend on that difference; text() below gives it up and answers an empty string for both.
std::optional<QString> attribute(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute found = node.attribute(name);
    if (!found)
        return std::nullopt;
    return QString::fromUtf8(found.value());
}

QString text(const pugi::xml_node& node, const char* name) { return attribute(node, name).value_or(QString()); }

// An XPath node set has no guaranteed order until it is sorted. sort() puts it in document order,
// which the parameters, the visual swarms and the choice of the first matching Sender rely on.
QList<pugi::xml_node> select(const pugi::xml_node& from, const char* query)
{
    pugi::xpath_node_set found = from.select_nodes(query);
    found.sort();
    QList<pugi::xml_node> nodes;
    for (const pugi::xpath_node& n : found)
        nodes.append(n.node());
    return nodes;
}

// A number the file gives must be one a 32-bit float holds: not spelled as infinity or
// not-a-number, not beyond the float range.
bool Reader::finite(const QString& text, const QString& what)
{
    // The range is tested on the double, before any narrowing: "1e39" is finite as a double but
    // lies above the largest float, about 3.4e38, and is refused.
    const double value = leadingDouble(text);
    if (spellsNonFinite(text) || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max())
        return refuse(QStringLiteral("%1 (\"%2\") is not a finite number").arg(what, text));
    return true;
}

// An absent colour passes and stores the zero colour. A given one has its first four pieces tested
// one by one, since readColor() counts pieces but does not judge their values.
bool Reader::colorOf(const pugi::xml_node& node, const char* name, const QString& where, Color& colour)
{
    const std::optional<QString> given = attribute(node, name);
    const std::optional<Color> read = readColor(given);
    if (!read)
        return refuse(QStringLiteral("the colour %1 of %2 has fewer than four parts").arg(QLatin1String(name), where));
    if (given) {
        const QString what = QStringLiteral("the colour %1 of %2").arg(QLatin1String(name), where);
        for (const QString& piece : given->split(QLatin1Char(' ')).mid(0, 4)) {
            // The finite test comes ahead of the range test because a not-a-number value compares
            // false with both 0 and 1 and would slip through the latter.
            if (!finite(piece, what))
                return false;
            const float component = readNumber(piece);
            if (component < 0.0f || component > 1.0f)
                return refuse(QStringLiteral("%1 (\"%2\") has a part outside 0 to 1").arg(what, *given));
        }
    }
    colour = *read;
    return true;
}

// With firstPieceOnly set, "2 3 4" is checked and stored as 2, and the remaining pieces are
// neither read nor checked. The caller uses this for the agent scale and the agent line width.
bool Reader::numberOf(const pugi::xml_node& node, const char* name, const QString& where, float& value,
                      bool firstPieceOnly)
{
    const QString given = text(node, name);
    const QString read = firstPieceOnly ? given.split(QLatin1Char(' ')).first() : given;
    if (!finite(read, QStringLiteral("the %1 of %2").arg(QLatin1String(name), where)))
        return false;
    value = readNumber(read);
    return true;
}

// Counts of agents, trail segments and neighbours: from 0 to the largest signed 32-bit value.
bool Reader::countOf(const pugi::xml_node& node, const char* name, const QString& where, int32_t& value)
{
    const QString given = text(node, name);
    // The limits are applied while the text is read, so a number too large for int32_t is refused
    // here, with its original spelling in the message.
    const std::optional<int32_t> read = leadingIntegerWithin(given, 0, std::numeric_limits<int32_t>::max());
    if (!read)
        return refuse(QStringLiteral("the %1 of %2 (\"%3\") is not a count from 0 to %4")
                          .arg(QLatin1String(name), where, given)
                          .arg(std::numeric_limits<int32_t>::max()));
    value = *read;
    return true;
}

// The values that the loader reads as numbers: the mass, and the parameters of the behaviours.
bool Reader::checkParameterValues(const SimulationFile::Swarm& swarm, const QString& where)
{
    // Needs the swarm's parameters and behaviours both filled in, as a parameter counts as a
    // behaviour's only if its first piece is one of these names. readSwarm() therefore calls this
    // last.
    QSet<QString> behaviorNames;
    for (const SimulationFile::AgentBehavior& b : swarm.behaviors)
        behaviorNames.insert(b.name);
    for (const SimulationFile::AgentParameter& p : swarm.parameters) {
        const QString what = QStringLiteral("the values of the parameter \"%1\" of %2").arg(p.name, where);
        if (p.name == QLatin1String("mass")) {
            if (!finite(p.values, what))
                return false;
            continue;
        }
        // Follows the same naming rule as buildSwarm(). With a behaviour "Align", the parameter
        // "Align_weight" is checked, "Align_active" is passed over because it is read as a flag,
        // and "Other_weight" is passed over because no behaviour has that name.
        const QStringList pieces = p.name.split(QLatin1Char('_'));
        if (pieces.size() < 2 || !behaviorNames.contains(pieces.at(0)) || pieces.at(1) == QLatin1String("active"))
            continue;
        // A value may be a vector, so each component is tested separately; one bad component
        // refuses the file.
        for (const QString& component : p.values.split(QLatin1Char(' '))) {
            if (!finite(component, what))
                return false;
        }
    }
    return true;
}

// A name goes into commands and, for spaces, into the behaviours' "position:<space>" inputs.
bool Reader::checkName(const QString& name, const QString& what, bool blanksAllowed)
{
    // Spaces are checked with blanksAllowed off because inputSpace() ends a space name at the
    // first blank: "my space" would be looked up as "my" and never found. Swarms, behaviours and
    // the sender may hold blanks.
    if (name.isEmpty())
        return refuse(QStringLiteral("%1 has an empty name").arg(what));
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return refuse(QStringLiteral("the name of %1 holds a control character").arg(what));
        if (!blanksAllowed && c.isSpace())
            return refuse(QStringLiteral("the name \"%1\" of %2 holds a blank").arg(name, what));
    }
    return true;
}

// The elements in the order of their configNr, which must be exactly the numbers 0 to n-1.
bool Reader::inConfigOrder(const QList<pugi::xml_node>& nodes, const QString& what, QList<pugi::xml_node>& ordered)
{
    QHash<int, pugi::xml_node> byNumber;
    for (const pugi::xml_node& node : nodes) {
        const QString number = text(node, "configNr");
        // Accepts just the plain decimal spelling: "0" or "12", but not "", "012", "+1" or "1.0".
        // The limit of nine digits keeps toInt() from overflowing, as 999999999 fits in an int.
        bool canonical = !number.isEmpty() && number.size() <= 9
                         && (number == QLatin1String("0") || !number.startsWith(QLatin1Char('0')));
        for (const QChar c : number)
            canonical = canonical && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!canonical)
            return refuse(QStringLiteral("%1 has the configNr \"%2\", which is not a number").arg(what, number));
        const int n = number.toInt();
        if (byNumber.contains(n))
            return refuse(QStringLiteral("%1 has the configNr %2 twice").arg(what).arg(n));
        byNumber.insert(n, node);
    }
    ordered.clear();
    // The keys are distinct, so finding each number below the count proves that there are no gaps
    // and no extras. Numbers 0, 2, 3 give a count of 3 and fail at 1. An empty list succeeds with
    // an empty result.
    for (int n = 0; n < byNumber.size(); ++n) {
        if (!byNumber.contains(n))
            return refuse(QStringLiteral("%1 has no configNr %2").arg(what).arg(n));
        ordered.append(byNumber.value(n));
    }
    return true;
}

// Shared by both steps so that they agree: readSwarm() does not require a usable name for these
// classes, and buildSwarm() creates no Behavior for them.
bool isSkippedBehavior(const QString& className)
{
    return className == QLatin1String("ResetBehavior") || className == QLatin1String("EulerIntegration");
}

// Fills `swarm` piece by piece and stops at the first problem, which leaves it partly filled;
// read() appends it only after success.
bool Reader::readSwarm(const pugi::xml_node& element, SimulationFile::Swarm& swarm)
{
    swarm.name = text(element, "name");
    if (!checkName(swarm.name, QStringLiteral("a swarm"), true))
        return false;
    const QString where = QStringLiteral("the swarm \"%1\"").arg(swarm.name);
    if (!countOf(element, "agentCount", where, swarm.agentCount))
        return false;
    // Parameters carry no configNr check and stay in document order. This order matters later,
    // because buildSwarm() applies them one after another.
    for (const pugi::xml_node& p : select(element, ".//AgentParameters/AgentParameter")) {
        SimulationFile::AgentParameter parameter;
        parameter.name = text(p, "name");
        parameter.values = text(p, "values");
        for (const pugi::xml_node& n : select(p, ".//Neighbors/Neighbor")) {
            SimulationFile::Neighbor neighbor{text(n, "spaceName"), readFlag(text(n, "visible")), 0.0f, 0};
            const QString of = QStringLiteral("the neighbours in \"%1\" of %2").arg(neighbor.spaceName, where);
            if (!numberOf(n, "radius", of, neighbor.radius) || !countOf(n, "maxNeighborCount", of, neighbor.maxNeighborCount))
                return false;
            parameter.neighbors.append(neighbor);
        }
        // Records just that a Communication element exists. The sender it names is read once for
        // the whole file, in readSender().
        parameter.hasCommunication = !select(p, ".//Communications/Communication").isEmpty();
        swarm.parameters.append(parameter);
    }
    QList<pugi::xml_node> behaviors;
    if (!inConfigOrder(select(element, ".//AgentBehaviors/AgentBehavior"), QStringLiteral("the behaviour list of ") + where,
                       behaviors))
        return false;
    for (const pugi::xml_node& b : behaviors) {
        SimulationFile::AgentBehavior behavior{text(b, "className"), text(b, "name"), text(b, "inputParameters"),
                                               text(b, "outputParameters")};
        // A skipped behaviour is still appended below, so the list keeps the full configNr
        // sequence; only the check of its name is waived.
        if (!isSkippedBehavior(behavior.className)
            && !checkName(behavior.name, QStringLiteral("a behaviour of ") + where, true))
            return false;
        swarm.behaviors.append(behavior);
    }
    return checkParameterValues(swarm, where);
}

// Settles the sender's name first, then looks for its address. The name comes from the first
// Communication under any swarm parameter, and one sender serves the whole file even if other
// parameters name different ones.
bool Reader::readSender(const pugi::xml_node& root, SimulationFile& file)
{
    file.senderName = QStringLiteral("sender");
    const pugi::xml_node communication =
        root.select_node(
                ".//ZORSwarm/SwarmConfig/Swarms/Swarm/AgentParameters/AgentParameter/Communications/Communication")
            .node();
    if (communication) {
        file.senderName = text(communication, "senderName");
        if (!checkName(file.senderName, QStringLiteral("the output sender"), true))
            return false;
    }
    for (const pugi::xml_node& s : select(root, ".//ZORSwarm/SwarmConfig/Communication/Senders/Sender")) {
        // Senders of other names are passed over unchecked, and so is anything after the first
        // match. Without a match file.sender stays empty, and buildSettingsFromXML() then changes
        // the name alone.
        if (text(s, "name") != file.senderName)
            continue;
        // Checked like an address and port typed into the settings panel.
        const QString port = text(s, "port");
        // The port is kept as text beside its number so that a refusal can quote what the file
        // says, for example "70000".
        SimulationFile::Sender sender{file.senderName, text(s, "ip"), readInteger(port)};
        if (!GlobalSettings::isValidSenderAddress(sender.ip))
            return refuse(QStringLiteral("the output sender's address \"%1\" is not a valid host").arg(sender.ip));
        if (!GlobalSettings::isValidSenderPort(sender.port))
            return refuse(QStringLiteral("the output sender's port \"%1\" is not between 1 and 65535").arg(port));
        file.sender = sender;
        break;
    }
    return true;
}

// Sections are checked in a fixed order, which decides the problem reported when a file has
// several. The local SimulationFile is returned only at the very end, so a refusal at any point
// discards all that was gathered.
std::optional<SimulationFile> Reader::read(const pugi::xml_document& document, const QString& path)
{
    const pugi::xml_node root = document.document_element();
    if (!root) {
        refuse(QStringLiteral("it holds no element"));
        return std::nullopt;
    }
    SimulationFile file;
    file.path = path;

    // The Simulation and Visual elements are required, unlike the lists of spaces and swarms,
    // which may be empty.
    const pugi::xml_node simulation = root.select_node(".//ZORSwarm/SwarmConfig/Simulation").node();
    if (!simulation) {
        refuse(QStringLiteral("it has no Simulation element"));
        return std::nullopt;
    }
    if (!numberOf(simulation, "rate", QStringLiteral("the simulation"), file.rate))
        return std::nullopt;

    const pugi::xml_node visual = root.select_node(".//ZORSwarm/SwarmConfig/Visual").node();
    if (!visual) {
        refuse(QStringLiteral("it has no Visual element"));
        return std::nullopt;
    }
    if (!colorOf(visual, "displayColor", QStringLiteral("the display"), file.displayColor))
        return std::nullopt;

    QList<pugi::xml_node> spaces;
    if (!inConfigOrder(select(root, ".//ZORSwarm/SwarmConfig/Spaces/Space"), QStringLiteral("the space list"), spaces))
        return std::nullopt;
    for (const pugi::xml_node& space : spaces) {
        const QString name = text(space, "name");
        if (!checkName(name, QStringLiteral("a space"), false))
            return std::nullopt;
        file.spaces.append(name);
    }

    if (!readSender(root, file))
        return std::nullopt;

    QList<pugi::xml_node> swarms;
    if (!inConfigOrder(select(root, ".//ZORSwarm/SwarmConfig/Swarms/Swarm"), QStringLiteral("the swarm list"), swarms))
        return std::nullopt;
    // Swarms beyond the window's limit are read and checked too. The limit is applied in
    // buildSimulationFromXML(), so a problem in a sixth swarm still refuses the file.
    for (const pugi::xml_node& element : swarms) {
        SimulationFile::Swarm swarm;
        if (!readSwarm(element, swarm))
            return std::nullopt;
        file.swarms.append(swarm);
    }

    // These entries are tied to swarms by name alone. One that matches no swarm is checked and
    // kept but has no effect when the swarms are built.
    for (const pugi::xml_node& v : select(root, ".//ZORSwarm/SwarmConfig/Visual/VisualSwarms/VisualSwarm")) {
        SimulationFile::VisualSwarm visualSwarm;
        visualSwarm.swarmName = text(v, "swarmName");
        const QString where = QStringLiteral("the swarm \"%1\"").arg(visualSwarm.swarmName);
        if (!colorOf(v, "agentColor", where, visualSwarm.agentColor)
            || !colorOf(v, "trailColor", where, visualSwarm.trailColor))
            return std::nullopt;
        if (!numberOf(v, "trailDecay", where, visualSwarm.trailDecay)
            || !countOf(v, "trailLength", where, visualSwarm.trailLength)
            || !numberOf(v, "trailWidth", where, visualSwarm.trailWidth)
            || !numberOf(v, "agentScale", where, visualSwarm.agentScale, true)
            || !numberOf(v, "agentLineWidth", where, visualSwarm.agentLineWidth, true))
            return std::nullopt;
        // Absent gives oriented, "velocity" gives oriented, and "" gives not oriented. text()
        // could not be used here, as it would turn the first case into the last.
        const std::optional<QString> velocity = attribute(v, "velParName");
        visualSwarm.oriented = !(velocity && velocity->isEmpty());
        file.visualSwarms.append(visualSwarm);
    }
    return file;
}

// The space named after "position:" in a behaviour's input, up to the next blank.
std::optional<QString> inputSpace(const QString& input)
{
    // For "position:world velocity:world" the marker is found at 0, the name starts at 9 and the
    // blank is at 14, so mid(9, 5) gives "world". With no blank after the name, the length -1
    // takes the rest of the text.
    const QString marker = QStringLiteral("position:");
    const qsizetype at = input.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + marker.size();
    const qsizetype end = input.indexOf(QLatin1Char(' '), start);
    return input.mid(start, end < 0 ? -1 : end - start);
}

// Expects a newly added swarm and a checked file. Values are applied in dependent order:
// neighbourhoods, then the parameters that adjust them, then the behaviours that attach to them.
void buildSwarm(const SimulationFile& file, const SimulationFile::Swarm& element, Swarm& swarm)
{
    // The panels are built once, at the end, whatever the number of behaviours and spaces.
    swarm.setViewUpdatesHeld(true);
    swarm.updateNumOfAgents(element.agentCount);
    // Comes before the loops below, which look through neighborhoodsArray() for the space names
    // used by parameters and behaviours.
    swarm.initNeighborhoods();

    // There is no break: if several entries name this swarm, they are applied in document order
    // and the last one's values remain. With no entry, none of these setters is called.
    for (const SimulationFile::VisualSwarm& v : file.visualSwarms) {
        if (v.swarmName != element.name)
            continue;
        swarm.setAgentColorData(v.agentColor);
        swarm.setTrailColorData(v.trailColor);
        swarm.setTrailDecay(v.trailDecay);
        swarm.setTrailSegments(v.trailLength);
        swarm.setTrailWidth(v.trailWidth);
        swarm.setVisible(true);
        swarm.setOriented(v.oriented);
        swarm.setAgentScale(v.agentScale);
        swarm.setLineWidth(v.agentLineWidth);
        swarm.showSwarm();
    }

    for (const SimulationFile::AgentParameter& p : element.parameters) {
        if (p.name == QLatin1String("mass"))
            swarm.setAgentMass(readNumber(p.values));
        // The visibility, radius and neighbour limit belong to the neighbourhood, not to the
        // parameter. If two parameters list the same space, the later one overwrites the earlier.
        // A space name without a neighbourhood is ignored.
        for (const SimulationFile::Neighbor& n : p.neighbors) {
            for (const std::shared_ptr<Neighborhood>& neighborhood : swarm.neighborhoodsArray()) {
                if (neighborhood->associatedSpace()->spaceName() != n.spaceName)
                    continue;
                neighborhood->setExposed(n.visible);
                neighborhood->setSearchRadius(n.radius);
                neighborhood->setMaxNeighbors(n.maxNeighborCount);
            }
        }
        // Output exists for these three parameter names; a Communication under any other parameter
        // switches nothing on.
        if (p.hasCommunication) {
            if (p.name == QLatin1String("position"))
                swarm.setSendPosition(true);
            else if (p.name == QLatin1String("velocity"))
                swarm.setSendVelocity(true);
            else if (p.name == QLatin1String("acceleration"))
                swarm.setSendAcceleration(true);
        }
    }

    // The parameters of each behaviour, by the first piece of their names, in document order.
    QHash<QString, QList<const SimulationFile::AgentParameter*>> parametersByBehavior;
    // "Align_weight" is filed under "Align", while a name without an underscore, such as "mass",
    // is left out. The stored pointers refer into element.parameters, which is const here and
    // outlives the map.
    for (const SimulationFile::AgentParameter& p : element.parameters) {
        const qsizetype cut = p.name.indexOf(QLatin1Char('_'));
        if (cut >= 0)
            parametersByBehavior[p.name.left(cut)].append(&p);
    }

    // Counts the behaviours added outside neighbourhoods, not the place in the file. For a plain,
    // a neighbourhood and another plain behaviour, the plain ones get positions 0 and 1.
    int position = 0;
    for (const SimulationFile::AgentBehavior& b : element.behaviors) {
        if (isSkippedBehavior(b.className))
            continue;  // the swarm's reset and integration live only in the visualisation
        const QString label =
            b.className == QLatin1String("AccelerationBehavior") ? QStringLiteral("Acceleration") : b.name;
        const BehaviorTemplate behaviorTemplate{b.className, label, b.inputParameters, b.outputParameters, {}};
        std::shared_ptr<Neighborhood> neighborhood;
        // The input text decides the kind of behaviour: one whose space has a neighbourhood is
        // attached to it. Without "position:", or with a space that matches nothing,
        // `neighborhood` stays null and a plain behaviour is added instead.
        if (const std::optional<QString> space = inputSpace(b.inputParameters)) {
            for (const std::shared_ptr<Neighborhood>& n : swarm.neighborhoodsArray()) {
                if (n->associatedSpace()->spaceName() == *space) {
                    neighborhood = n;
                    break;
                }
            }
        }
        Behavior* behavior = nullptr;
        if (neighborhood) {
            behavior = swarm.addNeighborhoodBehavior(
                Behavior::createWithTemplate(behaviorTemplate, neighborhood, &swarm, b.name, false));
        } else {
            behavior = swarm.addBehavior(Behavior::createWithTemplate(behaviorTemplate, &swarm, b.name, false),
                                         position++);
        }
        // An add call can answer null, and there is then nothing to give the parameters to; the
        // remaining behaviours are still built.
        if (!behavior)
            continue;
        // Section 1 is the piece after the first underscore: "Align_weight" adds a parameter
        // "weight" from its vector, and "Align_active" with "1" sets the active state instead of
        // adding a parameter.
        for (const SimulationFile::AgentParameter* p : parametersByBehavior.value(b.name)) {
            const QString second = p->name.section(QLatin1Char('_'), 1, 1);
            if (second == QLatin1String("active"))
                behavior->setActive(readFlag(p->values));
            else
                behavior->addParameterWithName(second, Vector::vectorFromString(p->values));
        }
    }
    // The hold is released before the two updates, which then build each panel from the finished
    // lists.
    swarm.setViewUpdatesHeld(false);
    swarm.updateBehaviorView();
    swarm.updateNeighborhoodBehaviorView();
}

}  // namespace

// Uses a new Reader for each document, since a Reader keeps its first problem for good. The result
// holds either a file and an empty problem, or no file and the message.
SimulationFileReading SimulationLoader::readDocument(const pugi::xml_document& document, const QString& path)
{
    Reader reader;
    std::optional<SimulationFile> file = reader.read(document, path);
    return {std::move(file), reader.problem()};
}

SimulationFileReading SimulationLoader::read(const QString& path)
{
    // pugixml takes a narrow file name, so the path is converted to the encoding the file system
    // uses.
    const QByteArray name = QFile::encodeName(path);
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_file(name.constData(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        cocoa::log(QStringLiteral("2nd attempt"));
        // load_file() discards the document's earlier content, so nothing of the failed first
        // attempt is left. `parsed` is overwritten as well, and the message below describes the
        // second failure.
        parsed = document.load_file(name.constData(), pugi::parse_default | pugi::parse_fragment);
    }
    if (!parsed) {
        cocoa::log(QStringLiteral("failed opening: %1").arg(path));
        return {std::nullopt, QStringLiteral("it cannot be read as XML (%1)").arg(QString::fromUtf8(parsed.description()))};
    }
    return readDocument(document, path);
}

bool SimulationLoader::isLocalAddress(const QString& address)
{
    if (address.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray bytes = address.toUtf8();
    in_addr v4;
    in6_addr v6;
    // inet_pton() answers 1 only for a complete numeric address. IPv6 is tried just when IPv4
    // failed, so at most one flag is set, and v4 or v6 is read only under its own flag.
    const bool isV4 = inet_pton(AF_INET, bytes.constData(), &v4) == 1;
    const bool isV6 = !isV4 && inet_pton(AF_INET6, bytes.constData(), &v6) == 1;
    if (isV4 && (ntohl(v4.s_addr) >> 24) == 127)
        return true;
    if (isV6 && IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    if (!isV4 && !isV6)
        return false;
    // A numeric address that is not loopback is compared with the addresses of this machine's
    // interfaces. If they cannot be listed, the answer is false.
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* i = interfaces; i && !found; i = i->ifa_next) {
        // An interface without an address is listed with a null pointer, which must be skipped
        // before its family is read.
        if (!i->ifa_addr)
            continue;
        // Both sides are in network byte order and are compared as they stand. The family is
        // tested first because it decides which structure the pointer may be cast to.
        if (isV4 && i->ifa_addr->sa_family == AF_INET)
            found = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == v4.s_addr;
        else if (isV6 && i->ifa_addr->sa_family == AF_INET6)
            found = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, &v6, sizeof v6) == 0;
    }
    // The list belongs to the caller of getifaddrs(). The loop ends through `found` rather than a
    // return so that this line is reached on a match too.
    freeifaddrs(interfaces);
    return found;
}

void SimulationLoader::buildSettingsFromXML(const SimulationFile& file, GlobalSettings& settings, bool useSender)
{
    // The old spaces go first, so the list ends up holding the file's spaces in configNr order.
    settings.removeAllSpaces();
    settings.setSimulationRate(file.rate);
    settings.setWindowColorData(file.displayColor);
    // Held during the loop so that the spaces view is not refreshed for each added space.
    settings.setSpacesViewHeld(true);
    for (const QString& name : file.spaces)
        settings.addSpaceWithName(name);
    settings.setSpacesViewHeld(false);
    // The name is taken over even when `useSender` is off or the file has no matching Sender; the
    // address and port depend on both.
    settings.setOscSenderName(file.senderName);
    if (!file.sender)
        return;
    if (useSender) {
        settings.setOscSenderAddress(file.sender->ip);
        settings.setOscSenderPort(file.sender->port);
    } else if (file.sender->ip != settings.oscSenderAddress() || file.sender->port != settings.oscSenderPort()) {
        // The visualisation has restored the file's sender: the one kept goes back in its place.
        settings.resendSender();
    }
}

// Swarms are added in configNr order, so with seven in the file the first five are built and the
// names of the last two are returned. The simulation owns each swarm; the pointer here is only
// borrowed to fill it.
QStringList SimulationLoader::buildSimulationFromXML(const SimulationFile& file, Simulation& simulation)
{
    // Without this the swarms already in the list would use up places, and the numbering would
    // continue after them.
    simulation.resetSimulation();
    QStringList skipped;
    for (const SimulationFile::Swarm& element : file.swarms) {
        Swarm* swarm = simulation.addSwarmWithName(element.name);
        if (!swarm) {
            skipped.append(element.name);  // the list holds five already
            continue;
        }
        buildSwarm(file, element, *swarm);
    }
    return skipped;
}
