/*
 * Keeps the simulation's swarms, spaces, senders and display settings as plain data, changed by
 * commands and stored as XML. apply() matches the address, reads the arguments in order through an
 * ArgumentReader and commits only once they have all been consumed without a mismatch. Commands
 * for an existing swarm go on to applySwarmCommand(), which edits a copy that apply() then moves
 * back. save() and restore() mirror each other's element and attribute names, so a change to one
 * needs the same change in the other. describe() prints the state as text.
 */
#include "VisualisationState.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace murmel_visualisation {

// Takes a command's arguments apart in order; the first mismatch fails the whole command.
class ArgumentReader {
public:
    // Only a reference is kept, so the argument list must outlive the reader.
    explicit ArgumentReader(const std::vector<Argument>& arguments) : arguments_(arguments) {}

    bool failed() const { return failed_; }
    // Also true after a failure, which moves the position to the end; success therefore needs both
    // failed() and atEnd() to be checked.
    bool atEnd() const { return next_ >= arguments_.size(); }
    size_t remaining() const { return arguments_.size() - std::min(next_, arguments_.size()); }

    // The two nextIsText() tests look ahead without consuming anything or failing, so they can
    // choose between argument layouts.
    bool nextIsText() const { return !atEnd() && std::holds_alternative<std::string>(arguments_[next_]); }
    bool nextIsText(const char* text) const
    {
        return nextIsText() && std::get<std::string>(arguments_[next_]) == text;
    }

    std::string text()
    {
        if (!nextIsText())
            return fail<std::string>();
        return std::get<std::string>(arguments_[next_++]);
    }
    int32_t integer()
    {
        // Strict, unlike real(): a float here is a mismatch, even with a whole value.
        if (atEnd() || !std::holds_alternative<int32_t>(arguments_[next_]))
            return fail<int32_t>();
        return std::get<int32_t>(arguments_[next_++]);
    }
    // A float32; an int32 is taken for its value.
    float real()
    {
        // Once strings are excluded, the argument is a float32 or an int32.
        if (atEnd() || std::holds_alternative<std::string>(arguments_[next_]))
            return fail<float>();
        const Argument& a = arguments_[next_++];
        return std::holds_alternative<float>(a) ? std::get<float>(a) : static_cast<float>(std::get<int32_t>(a));
    }
    // "[", numbers, "]".
    std::vector<float> group()
    {
        std::vector<float> values;
        if (!nextIsText("["))
            return fail<std::vector<float>>();
        ++next_;
        // A string among the numbers makes real() fail and jump to the end. That ends the loop,
        // and the missing "]" then fails the group as well. "[" directly followed by "]" is a
        // valid empty group.
        while (!atEnd() && !nextIsText("]"))
            values.push_back(real());
        if (!nextIsText("]"))
            return fail<std::vector<float>>();
        ++next_;
        return values;
    }
    Color color()
    {
        const std::vector<float> v = group();
        // A failed group comes back empty, so this one test covers both a mismatch and a wrong
        // count.
        if (v.size() != 4)
            return fail<Color>();
        return {v[0], v[1], v[2], v[3]};
    }
    float single()
    {
        // The brackets are required here: a bare number fails, whereas real() takes only a bare
        // one.
        const std::vector<float> v = group();
        if (v.size() != 1)
            return fail<float>();
        return v[0];
    }
    // What a parameter holds: a bracketed group or one number, as the file's text.
    std::string values()
    {
        // "[", 0.5, 1, 2, "]" becomes "0.5 1 2". A failed bare number still yields the text "0",
        // so callers must check failed() before they store the result.
        std::vector<float> v;
        if (nextIsText("["))
            v = group();
        else
            v.push_back(real());
        std::string joined;
        for (size_t i = 0; i < v.size(); ++i)
            joined += (i ? " " : "") + VisualisationState::formatNumber(v[i]);
        return joined;
    }

private:
    template <class T>
    T fail()
    {
        failed_ = true;
        // Moving to the end makes each later read fail too. Callers can thus read a whole argument
        // list without testing in between and check once at the end.
        next_ = arguments_.size();
        return T{};
    }

    const std::vector<Argument>& arguments_;
    size_t next_ = 0;
    bool failed_ = false;
};

namespace {

std::string classNameOf(const std::string& sent)
{
    // Short names are mapped to the class name that is stored and saved; any other name passes
    // through unchanged and is not checked.
    if (sent == "Reset")
        return "ResetBehavior";
    if (sent == "Acceleration" || sent == "AccelerationBehavior")
        return "AccelerationBehavior";
    return sent;  // "EulerIntegration" among them
}

template <class T>
T* findByName(std::vector<T>& items, const std::string& name)
{
    // The first match counts. The returned pointer refers into the vector and is invalid after an
    // insertion or removal there.
    const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.name == name; });
    return found == items.end() ? nullptr : &*found;
}

// The item of that name is replaced; a new name is appended.
template <class T>
void putByName(std::vector<T>& items, const T& item)
{
    // Replacing in place keeps the item's position in the list, and with it the order in which it
    // is saved and described.
    if (T* existing = findByName(items, item.name))
        *existing = item;
    else
        items.push_back(item);
}

template <class T>
bool eraseByName(std::vector<T>& items, const std::string& name)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.name == name; });
    if (found == items.end())
        return false;
    items.erase(found);
    return true;
}

VisualisationState::Parameter& parameterOf(VisualisationState::Swarm& swarm, const std::string& name)
{
    // A missing parameter is created with empty values, so neighbours and registrations can be
    // attached before a value arrives. The reference holds only until the swarm's parameter list
    // changes.
    if (VisualisationState::Parameter* found = findByName(swarm.parameters, name))
        return *found;
    swarm.parameters.push_back({name, std::string(), {}, {}});
    return swarm.parameters.back();
}

std::string colorText(const Color& c)
{
    return VisualisationState::formatNumber(c.red) + " " + VisualisationState::formatNumber(c.green) + " "
           + VisualisationState::formatNumber(c.blue) + " " + VisualisationState::formatNumber(c.alpha);
}

Color colorFrom(const char* text)
{
    Color c;
    // Components that cannot be read keep the values of a default Color; an empty text, as from a
    // missing attribute, leaves all four at their defaults.
    std::sscanf(text, "%f %f %f %f", &c.red, &c.green, &c.blue, &c.alpha);
    return c;
}

// Text without a leading number reads as 0. This is also what a missing attribute gives, since
// pugixml returns an empty string for it.
float numberFrom(const char* text) { return std::strtof(text, nullptr); }
int32_t integerFrom(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }

void setNumber(pugi::xml_node node, const char* name, float value)
{
    node.append_attribute(name).set_value(VisualisationState::formatNumber(value).c_str());
}

// The items of a query in the order of their configNr.
std::vector<pugi::xml_node> inConfigOrder(const pugi::xml_node& from, const char* query)
{
    // The numbers are compared as integers, so 10 comes after 2, which a comparison of the texts
    // would reverse.
    std::vector<std::pair<long, pugi::xml_node>> numbered;
    for (const pugi::xpath_node& n : from.select_nodes(query))
        numbered.emplace_back(std::strtol(n.node().attribute("configNr").value(), nullptr, 10), n.node());
    // The stable sort keeps nodes with equal numbers in the order of the query; a node without
    // configNr counts as 0.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<pugi::xml_node> nodes;
    for (const auto& n : numbered)
        nodes.push_back(n.second);
    return nodes;
}

}  // namespace

std::string VisualisationState::formatNumber(float value)
{
    char text[32];
    // Finds the shortest text from six digits up that reads back as the same float. 0.1 is done at
    // six digits; one third needs eight, "0.33333334", because "0.333333" and "0.3333333" read
    // back as other floats. Nine digits are enough for any finite float32. NaN never compares
    // equal and simply keeps the last text.
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

// The pointer is valid only until swarms_ gains or loses an element; the same holds for
// findSpace() and spaces_.
VisualisationState::Swarm* VisualisationState::findSwarm(const std::string& name) { return findByName(swarms_, name); }

VisualisationState::Space* VisualisationState::findSpace(const std::string& name) { return findByName(spaces_, name); }

bool VisualisationState::apply(const Command& command, std::string& problem)
{
    const std::string& address = command.address;
    ArgumentReader in(command.arguments);
    // Called after the reads of a command and before its first change to the state. It refuses
    // surplus arguments as well as mismatched ones.
    const auto done = [&]() {
        if (in.failed() || !in.atEnd()) {
            problem = "unexpected arguments";
            return false;
        }
        return true;
    };

    // Senders, display settings, rate and the recording flag survive a clear. Colours remembered
    // for spaces not yet added do not.
    if (address == "/ClearSimulation") {
        if (!done())
            return false;
        swarms_.clear();
        spaces_.clear();
        colorsOfSpacesToCome_.clear();
        return true;
    }
    if (address == "/SaveSimulation" || address == "/RestoreSimulation") {
        const std::string path = in.text();
        if (!done())
            return false;
        return address == "/SaveSimulation" ? save(path, problem) : restore(path, problem);
    }
    // The values are read into locals first, because the members must keep their old values if the
    // arguments turn out wrong.
    if (address == "/SetDisplayColor" || address == "/SetSimulationRate" || address == "/SetDisplayOrientation"
        || address == "/AnimateDisplayOrientation") {
        Color colour;
        float rate = 0.0f;
        std::vector<float> angles;
        if (address == "/SetDisplayColor")
            colour = in.color();
        else if (address == "/SetSimulationRate")
            rate = in.real();
        else
            angles = in.group();
        if (!done())
            return false;
        if (address == "/SetDisplayColor")
            displayColor_ = colour;
        else if (address == "/SetSimulationRate")
            simulationRate_ = rate;
        else
            displayOrientation_ = angles;
        return true;
    }
    if (address == "/SaveImage" || address == "/StartRecordMovie" || address == "/StopRecordMovie") {
        // Nothing is drawn, so nothing is written; the log keeps the request.
        if (address != "/StopRecordMovie") {
            in.text();
            if (address == "/StartRecordMovie" && !in.atEnd())
                in.integer();
        }
        if (!done())
            return false;
        // A start with a path alone sets the flag. With the optional integer there are two
        // arguments, and the flag stays as it was.
        if (address == "/StartRecordMovie")
            recording_ = command.arguments.size() == 1 || recording_;
        else if (address == "/StopRecordMovie")
            recording_ = false;
        return true;
    }
    if (address == "/AddSender") {
        Sender sender;
        sender.name = in.text();
        sender.host = in.text();
        sender.port = in.integer();
        sender.protocol = in.text();
        sender.format = in.text();
        if (!done())
            return false;
        // Adding a sender under a known name replaces it, while adding a space or swarm under a
        // known name is refused.
        putByName(senders_, sender);
        return true;
    }
    if (address == "/RemoveSender") {
        const std::string name = in.text();
        if (!done())
            return false;
        // Only the sender itself goes; registrations that name it stay with their parameters.
        if (!eraseByName(senders_, name)) {
            problem = "no sender " + name;
            return false;
        }
        return true;
    }
    if (address == "/AddSpace") {
        Space space;
        space.name = in.text();
        space.type = in.text();
        space.dimension = in.integer();
        if (!done())
            return false;
        if (findSpace(space.name)) {
            problem = "a space " + space.name + " exists already";
            return false;
        }
        // A colour may arrive before its space. It is used once and then forgotten, so a space
        // removed and added again starts with the default colour unless another was sent in
        // between.
        const auto colour = colorsOfSpacesToCome_.find(space.name);
        if (colour != colorsOfSpacesToCome_.end()) {
            space.color = colour->second;
            colorsOfSpacesToCome_.erase(colour);
        }
        spaces_.push_back(space);
        return true;
    }
    if (address == "/RemoveSpace" || address == "/ShowSpace" || address == "/HideSpace"
        || address == "/SetSpaceColor") {
        const std::string name = in.text();
        Color colour;
        // Only these two commands carry a colour. Reading one for the others would fail them.
        if (address == "/ShowSpace" || address == "/SetSpaceColor")
            colour = in.color();
        if (!done())
            return false;
        Space* space = findSpace(name);
        // Counts as success although the space does not exist yet; a second colour for the same
        // name replaces the first.
        if (!space && address == "/SetSpaceColor") {
            colorsOfSpacesToCome_[name] = colour;
            return true;
        }
        if (!space) {
            problem = "no space " + name;
            return false;
        }
        if (address == "/RemoveSpace") {
            // From here on the space pointer must not be used, since the erase shifts or removes
            // what it points to.
            eraseByName(spaces_, name);
            // Neighbour entries refer to spaces by name, so those of the removed space are dropped
            // from all swarms. The parameters themselves stay.
            for (Swarm& swarm : swarms_) {
                for (Parameter& parameter : swarm.parameters) {
                    parameter.neighbors.erase(
                        std::remove_if(parameter.neighbors.begin(), parameter.neighbors.end(),
                                       [&](const Neighbors& n) { return n.spaceName == name; }),
                        parameter.neighbors.end());
                }
            }
        } else if (address == "/HideSpace") {
            space->visible = false;
        } else {
            space->color = colour;
            // Setting a colour leaves a hidden space hidden; only /ShowSpace makes it visible.
            space->visible = space->visible || address == "/ShowSpace";
        }
        return true;
    }
    if (address == "/RegisterParameter" || address == "/DeregisterParameter") {
        const std::string sender = in.text();
        // Registering sends sender, interval, swarm, parameter, group size; deregistering sends
        // sender, swarm, parameter. The conditional reads the integers only where they exist, and
        // these lines must stay in argument order.
        const int32_t interval = address == "/RegisterParameter" ? in.integer() : 0;
        const std::string swarmName = in.text();
        const std::string parameterName = in.text();
        const int32_t groupSize = address == "/RegisterParameter" ? in.integer() : 0;
        if (!done())
            return false;
        Swarm* swarm = findSwarm(swarmName);
        if (!swarm) {
            problem = "no swarm " + swarmName;
            return false;
        }
        std::vector<Registration>& registrations = parameterOf(*swarm, parameterName).registrations;
        // An earlier registration of the same sender is removed in both cases. A sender thus
        // appears at most once per parameter, and registering again replaces its interval and
        // group size. Deregistering an absent sender succeeds.
        registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                           [&](const Registration& r) { return r.senderName == sender; }),
                            registrations.end());
        if (address == "/RegisterParameter")
            registrations.push_back({sender, interval, groupSize});
        return true;
    }

    // Everything else names a swarm first.
    const std::string swarmName = in.text();
    // An address that matched nothing above and has no leading text ends here, as does a swarm
    // command without its swarm name.
    if (in.failed()) {
        problem = "unknown command or arguments";
        return false;
    }
    if (address == "/AddSwarm") {
        if (!done())
            return false;
        // Must come before the lookup below, which treats a missing swarm as an error.
        if (findSwarm(swarmName)) {
            problem = "a swarm " + swarmName + " exists already";
            return false;
        }
        swarms_.push_back({});
        swarms_.back().name = swarmName;
        return true;
    }
    Swarm* swarm = findSwarm(swarmName);
    if (!swarm) {
        problem = "no swarm " + swarmName;
        return false;
    }
    // Work on a copy, so that a command with bad arguments changes nothing.
    Swarm changed = *swarm;
    // A true result does not yet mean that the arguments were good: several branches return true
    // after a failed read and leave the verdict to the check that follows.
    if (!applySwarmCommand(address, in, changed, problem))
        return false;
    if (in.failed() || !in.atEnd()) {
        problem = "unexpected arguments";
        return false;
    }
    // The pointer found above is still valid, because applySwarmCommand() does not change swarms_.
    // The removal waits until here so that surplus arguments can still refuse it.
    if (address == "/RemoveSwarm")
        eraseByName(swarms_, swarmName);
    else
        *swarm = std::move(changed);
    return true;
}

// Works on the caller's copy, so branches may store values from failed reads: apply() discards the
// copy then. False is for errors with their own problem text.
bool VisualisationState::applySwarmCommand(const std::string& address, ArgumentReader& in, Swarm& swarm,
                                           std::string& problem)
{
    // Nothing to do on the copy; apply() erases the swarm itself once the arguments are checked.
    if (address == "/RemoveSwarm")
        return true;
    if (address == "/AddParameter" || address == "/SetParameter") {
        const std::string name = in.text();
        const std::string values = in.values();
        // Adding and setting are the same: the value is created or overwritten, and the
        // parameter's neighbours and registrations stay.
        if (!in.failed())
            parameterOf(swarm, name).values = values;
        return true;
    }
    if (address == "/AddBehavior") {
        // Five arguments: name, class, input, output (appended). Six: name, the behaviour to
        // insert before, class, input, output.
        Behavior behavior;
        behavior.name = in.text();
        std::string before;
        // The swarm name and the behaviour's own name are already consumed. The five-argument form
        // has three left here, the six-argument form four.
        if (in.remaining() == 4)
            before = in.text();
        behavior.className = classNameOf(in.text());
        behavior.input = in.text();
        behavior.output = in.text();
        // Checked before the lookup so that a bad argument list is reported as such and not as a
        // name clash.
        if (in.failed())
            return true;
        if (findByName(swarm.behaviors, behavior.name)) {
            problem = "a behaviour " + behavior.name + " exists already";
            return false;
        }
        // Without a name to insert before, or with one that is not found, the search yields end()
        // and the insertion appends.
        const auto at = std::find_if(swarm.behaviors.begin(), swarm.behaviors.end(),
                                     [&](const Behavior& b) { return !before.empty() && b.name == before; });
        swarm.behaviors.insert(at, behavior);
        return true;
    }
    if (address == "/RemoveBehavior") {
        const std::string name = in.text();
        if (in.failed())
            return true;
        if (!eraseByName(swarm.behaviors, name)) {
            problem = "no behaviour " + name;
            return false;
        }
        // Its parameters go with it.
        const std::string prefix = name + "_";
        // rfind() from position 0 matches only at the start of the name. Removing "flock" takes
        // "flock_radius" along but leaves "flocking".
        swarm.parameters.erase(std::remove_if(swarm.parameters.begin(), swarm.parameters.end(),
                                              [&](const Parameter& p) { return p.name.rfind(prefix, 0) == 0; }),
                               swarm.parameters.end());
        return true;
    }
    if (address == "/AddAgents") {
        // A negative count adds nothing.
        swarm.agentCount += std::max(in.integer(), 0);
        return true;
    }
    if (address == "/RemoveAgents") {
        // Without a count all agents go. With one, the result stops at zero: 5 agents less 8
        // leaves 0. A negative count removes nothing.
        swarm.agentCount = in.atEnd() ? 0 : std::max(swarm.agentCount - std::max(in.integer(), 0), 0);
        return true;
    }
    if (address == "/HideSwarm") {
        swarm.visible = false;
        return true;
    }
    if (address == "/ShowSwarm") {
        // Oriented: "position", "velocity", colour, scale, width, colour, "[", length, "]", width,
        // decay. Not oriented: "position", colour, scale, width, colour, length, width, decay.
        in.text();
        // After the position name, a text other than "[" is the velocity name and means oriented;
        // "[" already opens the agent colour. The names themselves are not stored.
        swarm.oriented = in.nextIsText() && !in.nextIsText("[");
        if (swarm.oriented)
            in.text();
        swarm.agentColor = in.color();
        // Scale, widths and decay arrive here as bracketed groups of one number, unlike in the
        // single-value commands below, which take bare numbers.
        swarm.agentScale = in.single();
        swarm.lineWidth = in.single();
        swarm.trailColor = in.color();
        // The length is accepted with or without brackets. It is read by hand because group()
        // would turn it into a float.
        if (in.nextIsText("[")) {
            in.text();
            swarm.trailLength = in.integer();
            // Also reached when the integer itself failed, since nothing is left to read then.
            if (!in.nextIsText("]")) {
                problem = "unexpected arguments";
                return false;
            }
            in.text();
        } else {
            swarm.trailLength = in.integer();
        }
        swarm.trailWidth = in.single();
        swarm.trailDecay = in.single();
        swarm.visible = true;
        return true;
    }
    if (address == "/SetAgentColor" || address == "/SetTrailColor") {
        (address == "/SetAgentColor" ? swarm.agentColor : swarm.trailColor) = in.color();
        return true;
    }
    if (address == "/SetAgentScale" || address == "/SetLineWidth" || address == "/SetTrailWidth"
        || address == "/SetTrailDecay") {
        // Read once before the choice, so the four commands share the same argument rule: one bare
        // float32 or int32.
        const float value = in.real();
        if (address == "/SetAgentScale")
            swarm.agentScale = value;
        else if (address == "/SetLineWidth")
            swarm.lineWidth = value;
        else if (address == "/SetTrailWidth")
            swarm.trailWidth = value;
        else
            swarm.trailDecay = value;
        return true;
    }
    if (address == "/AssignNeighbors" || address == "/RemoveNeighbors") {
        const std::string parameterName = in.text();
        Neighbors neighbors;
        neighbors.spaceName = in.text();
        // Removal names only the parameter and the space; the three further values belong to the
        // assignment.
        if (address == "/AssignNeighbors") {
            neighbors.exposed = in.integer() != 0;
            neighbors.radius = in.real();
            neighbors.maxNeighborCount = in.integer();
        }
        if (in.failed())
            return true;
        // The space must exist when neighbours are assigned or removed, whereas a colour may be
        // sent ahead of it.
        if (!findSpace(neighbors.spaceName)) {
            problem = "no space " + neighbors.spaceName;
            return false;
        }
        std::vector<Neighbors>& list = parameterOf(swarm, parameterName).neighbors;
        // One entry per space: assigning again overwrites the old entry in place, and removing an
        // absent one succeeds without effect.
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const Neighbors& n) { return n.spaceName == neighbors.spaceName; });
        if (address == "/RemoveNeighbors") {
            if (found != list.end())
                list.erase(found);
        } else if (found != list.end()) {
            *found = neighbors;
        } else {
            list.push_back(neighbors);
        }
        return true;
    }
    // Reached with a known swarm but an address that no branch handles.
    problem = "unknown command";
    return false;
}

// --- the simulation file

bool VisualisationState::save(const std::string& path, std::string& problem) const
{
    // The recording flag and the colours remembered for later spaces are not written.
    pugi::xml_document document;
    pugi::xml_node config =
        document.append_child("ZORConfig").append_child("ZORSwarm").append_child("SwarmConfig");

    setNumber(config.append_child("Simulation"), "rate", simulationRate_);

    pugi::xml_node visual = config.append_child("Visual");
    visual.append_attribute("displayColor").set_value(colorText(displayColor_).c_str());
    std::string orientation;
    // Any number of angles is joined by single spaces, which is how restore() splits them again.
    for (size_t i = 0; i < displayOrientation_.size(); ++i)
        orientation += (i ? " " : "") + formatNumber(displayOrientation_[i]);
    visual.append_attribute("displayOrientation").set_value(orientation.c_str());
    pugi::xml_node visualSwarms = visual.append_child("VisualSwarms");
    for (const Swarm& swarm : swarms_) {
        // The reader shows every swarm it finds here: a hidden swarm is left out.
        if (!swarm.visible)
            continue;
        pugi::xml_node v = visualSwarms.append_child("VisualSwarm");
        v.append_attribute("swarmName").set_value(swarm.name.c_str());
        v.append_attribute("posParName").set_value("position");
        // An empty name is the mark for "not oriented"; restore() depends on the attribute being
        // present and empty.
        v.append_attribute("velParName").set_value(swarm.oriented ? "velocity" : "");
        v.append_attribute("agentColor").set_value(colorText(swarm.agentColor).c_str());
        setNumber(v, "agentScale", swarm.agentScale);
        setNumber(v, "agentLineWidth", swarm.lineWidth);
        v.append_attribute("trailColor").set_value(colorText(swarm.trailColor).c_str());
        v.append_attribute("trailLength").set_value(swarm.trailLength);
        setNumber(v, "trailWidth", swarm.trailWidth);
        setNumber(v, "trailDecay", swarm.trailDecay);
    }

    pugi::xml_node spaces = config.append_child("Spaces");
    for (size_t i = 0; i < spaces_.size(); ++i) {
        const Space& space = spaces_[i];
        pugi::xml_node s = spaces.append_child("Space");
        // The index records the list position, and restore() sorts by it, not by the order of the
        // elements.
        s.append_attribute("configNr").set_value(static_cast<unsigned>(i));
        s.append_attribute("name").set_value(space.name.c_str());
        s.append_attribute("type").set_value(space.type.c_str());
        s.append_attribute("dim").set_value(space.dimension);
        s.append_attribute("color").set_value(colorText(space.color).c_str());
        s.append_attribute("visible").set_value(space.visible ? "1" : "0");
    }

    pugi::xml_node senders = config.append_child("Communication").append_child("Senders");
    for (const Sender& sender : senders_) {
        pugi::xml_node s = senders.append_child("Sender");
        s.append_attribute("name").set_value(sender.name.c_str());
        s.append_attribute("ip").set_value(sender.host.c_str());
        s.append_attribute("port").set_value(sender.port);
        s.append_attribute("protocol").set_value(sender.protocol.c_str());
        s.append_attribute("format").set_value(sender.format.c_str());
    }

    pugi::xml_node swarms = config.append_child("Swarms");
    for (size_t i = 0; i < swarms_.size(); ++i) {
        const Swarm& swarm = swarms_[i];
        pugi::xml_node s = swarms.append_child("Swarm");
        s.append_attribute("configNr").set_value(static_cast<unsigned>(i));
        s.append_attribute("name").set_value(swarm.name.c_str());
        s.append_attribute("agentCount").set_value(swarm.agentCount);
        pugi::xml_node parameters = s.append_child("AgentParameters");
        for (const Parameter& parameter : swarm.parameters) {
            pugi::xml_node p = parameters.append_child("AgentParameter");
            p.append_attribute("name").set_value(parameter.name.c_str());
            p.append_attribute("values").set_value(parameter.values.c_str());
            // The wrapper elements for neighbours and registrations are written only if they have
            // content; restore() reads an absent one as an empty list.
            if (!parameter.neighbors.empty()) {
                pugi::xml_node neighbors = p.append_child("Neighbors");
                for (const Neighbors& n : parameter.neighbors) {
                    pugi::xml_node e = neighbors.append_child("Neighbor");
                    e.append_attribute("spaceName").set_value(n.spaceName.c_str());
                    e.append_attribute("visible").set_value(n.exposed ? "1" : "0");
                    setNumber(e, "radius", n.radius);
                    e.append_attribute("maxNeighborCount").set_value(n.maxNeighborCount);
                }
            }
            if (!parameter.registrations.empty()) {
                pugi::xml_node communications = p.append_child("Communications");
                for (const Registration& r : parameter.registrations) {
                    pugi::xml_node e = communications.append_child("Communication");
                    e.append_attribute("senderName").set_value(r.senderName.c_str());
                    e.append_attribute("updateInterval").set_value(r.updateInterval);
                    e.append_attribute("groupSize").set_value(r.groupSize);
                }
            }
        }
        pugi::xml_node behaviors = s.append_child("AgentBehaviors");
        // The order of behaviours is part of the state, since /AddBehavior can insert before
        // another, so it is numbered within each swarm.
        for (size_t b = 0; b < swarm.behaviors.size(); ++b) {
            const Behavior& behavior = swarm.behaviors[b];
            pugi::xml_node e = behaviors.append_child("AgentBehavior");
            e.append_attribute("configNr").set_value(static_cast<unsigned>(b));
            e.append_attribute("className").set_value(behavior.className.c_str());
            e.append_attribute("name").set_value(behavior.name.c_str());
            e.append_attribute("inputParameters").set_value(behavior.input.c_str());
            e.append_attribute("outputParameters").set_value(behavior.output.c_str());
        }
    }

    // The only step that can report failure; until here the document exists in memory alone.
    if (!document.save_file(path.c_str(), "  ")) {
        problem = "cannot write " + path;
        return false;
    }
    return true;
}

bool VisualisationState::restore(const std::string& path, std::string& problem)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_file(path.c_str());
    if (!parsed) {
        problem = "cannot read " + path + ": " + parsed.description();
        return false;
    }
    const pugi::xml_node root = document.document_element();
    // The search starts below the root element, so the root's own name does not matter.
    const pugi::xml_node config = root.select_node(".//ZORSwarm/SwarmConfig").node();
    if (!config) {
        problem = path + " holds no simulation";
        return false;
    }
    // Everything is read into a fresh state that replaces this one at the very end, so a file that
    // cannot be used changes nothing. Colours remembered for later spaces are lost, because the
    // fresh state has none.
    VisualisationState restored;
    restored.senders_ = senders_;  // senders that the file does not name stay
    restored.recording_ = recording_;
    restored.simulationRate_ = numberFrom(config.child("Simulation").attribute("rate").value());
    const pugi::xml_node visual = config.child("Visual");
    restored.displayColor_ = colorFrom(visual.attribute("displayColor").value());
    // A missing attribute keeps the default orientation, while an empty one gives no angles at
    // all.
    if (const pugi::xml_attribute angles = visual.attribute("displayOrientation")) {
        std::istringstream in(angles.value());
        restored.displayOrientation_.clear();
        // Stops at the first text that is not a number; the angles before it are kept.
        for (float angle = 0.0f; in >> angle;)
            restored.displayOrientation_.push_back(angle);
    }
    for (const pugi::xml_node& s : inConfigOrder(config, "Spaces/Space")) {
        Space space;
        space.name = s.attribute("name").value();
        space.type = s.attribute("type").value();
        space.dimension = integerFrom(s.attribute("dim").value());
        space.color = colorFrom(s.attribute("color").value());
        // A missing attribute reads as 0, so such a space is hidden.
        space.visible = integerFrom(s.attribute("visible").value()) != 0;
        restored.spaces_.push_back(space);
    }
    for (const pugi::xpath_node& s : config.select_nodes("Communication/Senders/Sender")) {
        const pugi::xml_node e = s.node();
        Sender sender{e.attribute("name").value(), e.attribute("ip").value(), integerFrom(e.attribute("port").value()),
                      e.attribute("protocol").value(), e.attribute("format").value()};
        // A sender from the file replaces one of the same name that was carried over.
        putByName(restored.senders_, sender);
    }
    for (const pugi::xml_node& e : inConfigOrder(config, "Swarms/Swarm")) {
        Swarm swarm;
        swarm.name = e.attribute("name").value();
        swarm.agentCount = integerFrom(e.attribute("agentCount").value());
        // Parameters carry no number and are taken in the order of the query, unlike swarms and
        // behaviours.
        for (const pugi::xpath_node& pn : e.select_nodes("AgentParameters/AgentParameter")) {
            const pugi::xml_node p = pn.node();
            Parameter parameter{p.attribute("name").value(), p.attribute("values").value(), {}, {}};
            for (const pugi::xpath_node& n : p.select_nodes("Neighbors/Neighbor")) {
                parameter.neighbors.push_back({n.node().attribute("spaceName").value(),
                                               integerFrom(n.node().attribute("visible").value()) != 0,
                                               numberFrom(n.node().attribute("radius").value()),
                                               integerFrom(n.node().attribute("maxNeighborCount").value())});
            }
            for (const pugi::xpath_node& c : p.select_nodes("Communications/Communication")) {
                parameter.registrations.push_back({c.node().attribute("senderName").value(),
                                                   integerFrom(c.node().attribute("updateInterval").value()),
                                                   integerFrom(c.node().attribute("groupSize").value())});
            }
            swarm.parameters.push_back(parameter);
        }
        for (const pugi::xml_node& b : inConfigOrder(e, "AgentBehaviors/AgentBehavior")) {
            // The class name is taken as written, without the mapping of short names, because
            // save() stores mapped names.
            swarm.behaviors.push_back({b.attribute("name").value(), b.attribute("className").value(),
                                       b.attribute("inputParameters").value(),
                                       b.attribute("outputParameters").value()});
        }
        restored.swarms_.push_back(swarm);
    }
    // Must follow the swarms, which are looked up here by name. An entry for an unknown swarm is
    // skipped, and a swarm without an entry keeps the look and visibility of a default Swarm.
    for (const pugi::xpath_node& vn : config.select_nodes("Visual/VisualSwarms/VisualSwarm")) {
        const pugi::xml_node v = vn.node();
        Swarm* swarm = restored.findSwarm(v.attribute("swarmName").value());
        if (!swarm)
            continue;
        swarm->visible = true;
        // Only an attribute that is present and empty means not oriented; if it is missing, the
        // swarm counts as oriented.
        swarm->oriented = !(v.attribute("velParName") && std::string(v.attribute("velParName").value()).empty());
        swarm->agentColor = colorFrom(v.attribute("agentColor").value());
        swarm->agentScale = numberFrom(v.attribute("agentScale").value());
        swarm->lineWidth = numberFrom(v.attribute("agentLineWidth").value());
        swarm->trailColor = colorFrom(v.attribute("trailColor").value());
        swarm->trailLength = integerFrom(v.attribute("trailLength").value());
        swarm->trailWidth = numberFrom(v.attribute("trailWidth").value());
        swarm->trailDecay = numberFrom(v.attribute("trailDecay").value());
    }
    *this = std::move(restored);
    return true;
}

std::string VisualisationState::describe() const
{
    // Numbers go through formatNumber(), as in the file, so they read back exactly. The recording
    // flag and the colours waiting for their spaces do not appear.
    std::ostringstream out;
    out << "display " << colorText(displayColor_) << " rate " << formatNumber(simulationRate_) << " orientation";
    for (float angle : displayOrientation_)
        out << ' ' << formatNumber(angle);
    out << '\n';
    for (const Space& s : spaces_)
        out << "space " << s.name << ' ' << s.type << ' ' << s.dimension << " colour " << colorText(s.color)
            << (s.visible ? " visible" : " hidden") << '\n';
    for (const Sender& s : senders_)
        out << "sender " << s.name << ' ' << s.host << ' ' << s.port << ' ' << s.protocol << ' ' << s.format << '\n';
    for (const Swarm& s : swarms_) {
        out << "swarm " << s.name << " agents " << s.agentCount << (s.visible ? " visible" : " hidden")
            << (s.oriented ? " oriented" : "") << " agent " << colorText(s.agentColor) << ' '
            << formatNumber(s.agentScale) << ' ' << formatNumber(s.lineWidth) << " trail "
            << colorText(s.trailColor) << ' ' << s.trailLength << ' ' << formatNumber(s.trailWidth) << ' '
            << formatNumber(s.trailDecay) << '\n';
        // Indentation shows ownership: two spaces for a swarm's parameters and behaviours, four
        // for the neighbours and registrations of a parameter.
        for (const Parameter& p : s.parameters) {
            out << "  parameter " << p.name << " = " << p.values << '\n';
            for (const Neighbors& n : p.neighbors)
                out << "    neighbours " << n.spaceName << ' ' << n.exposed << ' ' << formatNumber(n.radius) << ' '
                    << n.maxNeighborCount << '\n';
            for (const Registration& r : p.registrations)
                out << "    sent to " << r.senderName << ' ' << r.updateInterval << ' ' << r.groupSize << '\n';
        }
        for (const Behavior& b : s.behaviors)
            out << "  behaviour " << b.name << ' ' << b.className << " (" << b.input << ") -> (" << b.output << ")\n";
    }
    return out.str();
}

}  // namespace murmel_visualisation
