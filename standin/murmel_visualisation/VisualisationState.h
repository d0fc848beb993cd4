// What the stand-in visualisation keeps of the simulation that the commands describe: the
// display, spaces, output senders and swarms with their agents, visual settings, parameters,
// behaviours, neighbourhoods and output registrations. It simulates and draws nothing.
//
// save() writes this state as a simulation file, in the form the control application reads
// back; restore() replaces the state by a file's. Class names are written so that reopening a
// file gives the same models: the reset behaviour (sent as "Reset") as "ResetBehavior", the
// integration as "EulerIntegration", the acceleration behaviour ("Acceleration" or
// "AccelerationBehavior") as "AccelerationBehavior", every other one as it was sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace murmel_visualisation {

// One OSC argument as the stand-in uses it: a string, an int32 or a float32.
using Argument = std::variant<std::string, int32_t, float>;

struct Command {
    std::string address;
    std::vector<Argument> arguments;
};

struct Color {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

class VisualisationState {
public:
    struct Neighbors {
        std::string spaceName;
        bool exposed = false;
        float radius = 0.0f;
        int32_t maxNeighborCount = 0;
    };
    struct Registration {
        std::string senderName;
        int32_t updateInterval = 0;
        int32_t groupSize = 0;
    };
    // An agent parameter; its values as the file holds them (numbers separated by blanks).
    struct Parameter {
        std::string name;
        std::string values;
        std::vector<Neighbors> neighbors;
        std::vector<Registration> registrations;
    };
    struct Behavior {
        std::string name;
        std::string className;
        std::string input;
        std::string output;
    };
    struct Swarm {
        std::string name;
        int32_t agentCount = 0;
        bool visible = false;
        bool oriented = false;
        Color agentColor;
        Color trailColor;
        float agentScale = 0.0f;
        float lineWidth = 0.0f;
        int32_t trailLength = 0;
        float trailWidth = 0.0f;
        float trailDecay = 0.0f;
        std::vector<Parameter> parameters;  // in the order they were first given
        std::vector<Behavior> behaviors;    // in the order they act
    };
    struct Space {
        std::string name;
        std::string type;
        int32_t dimension = 0;
        Color color;
        bool visible = false;
    };
    struct Sender {
        std::string name;
        std::string host;
        int32_t port = 0;
        std::string protocol;
        std::string format;
    };

    // Carries out one command. A command the stand-in cannot use (unknown address, wrong
    // arguments, an unknown swarm) changes nothing and answers false with the problem.
    bool apply(const Command& command, std::string& problem);

    // Writes the state as a simulation file at `path`.
    bool save(const std::string& path, std::string& problem) const;
    // Replaces the state by the file at `path`; a file that cannot be read changes nothing.
    bool restore(const std::string& path, std::string& problem);

    const std::vector<Swarm>& swarms() const { return swarms_; }
    const std::vector<Space>& spaces() const { return spaces_; }
    const std::vector<Sender>& senders() const { return senders_; }
    const Color& displayColor() const { return displayColor_; }
    float simulationRate() const { return simulationRate_; }
    const std::vector<float>& displayOrientation() const { return displayOrientation_; }
    bool recording() const { return recording_; }

    // The state as one line per item, for comparing two states in a readable way.
    std::string describe() const;

    // The shortest decimal text that reads back as the same float.
    static std::string formatNumber(float value);

private:
    Swarm* findSwarm(const std::string& name);
    Space* findSpace(const std::string& name);
    bool applySwarmCommand(const std::string& address, class ArgumentReader& in, Swarm& swarm, std::string& problem);

    Color displayColor_{1.0f, 1.0f, 1.0f, 1.0f};
    float simulationRate_ = 0.0f;
    std::vector<float> displayOrientation_{0.0f, 0.0f, 0.0f};
    std::vector<Space> spaces_;
    std::map<std::string, Color> colorsOfSpacesToCome_;  // "/SetSpaceColor" arrives before "/AddSpace"
    std::vector<Sender> senders_;
    std::vector<Swarm> swarms_;
    bool recording_ = false;
};

}  // namespace murmel_visualisation
