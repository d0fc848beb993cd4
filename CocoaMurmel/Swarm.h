// One swarm of the simulation: name, agent count and mass, how it is drawn, its behaviours, one
// neighbourhood per space with the behaviours that use them, and the switches that have the
// visualisation pass positions, velocities and accelerations on to the output sender. Every
// change is sent at once.
//
// The simulation creates a swarm with the constructor, then addToSimulation(),
// setDefaultProperties() and initNeighborhoods(); the loader of a simulation file skips the middle
// two and calls updateNumOfAgents(), initNeighborhoods() and the setters with the file's values.
//
// A swarm owns its behaviours, its share of its neighbourhoods and its view (SwarmView.ui, which
// also holds the two add sheets).
#pragma once

#include "Behavior.h"
#include "Color.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class MultipleView;
class Neighborhood;
class QDialog;
class QWidget;
class Space;
namespace Ui { class SwarmView; }

class Swarm : public QObject {
    Q_OBJECT
public:
    // initWithIndex: named "swarm" for 1, "swarm<index>" otherwise; sends nothing.
    explicit Swarm(unsigned index);
    ~Swarm() override;  // sends nothing

    // "/AddSwarm" and the five "/AddParameter" of the agent parameters.
    void addToSimulation();
    // The default behaviours and the default display.
    void setDefaultProperties();
    // One neighbourhood per space, in the spaces' order, then follows the space list.
    void initNeighborhoods();
    // Removes every behaviour, stops following the spaces, sends "/RemoveSwarm".
    void removeFromSimulation();
    // Stops following the space list (also part of removeFromSimulation).
    void stopObservingSpaces();

    // Behaviour lists. A negative index inserts before the last behaviour (at 0 in an empty
    // list); an index beyond the count appends.
    Behavior* addBehavior(std::unique_ptr<Behavior> behavior, int index);
    Behavior* addNeighborhoodBehavior(std::unique_ptr<Behavior> behavior);
    // Takes the behaviour out of whichever list holds it and hands it back; sends nothing.
    std::unique_ptr<Behavior> removeBehavior(Behavior* behavior);
    QList<Behavior*> behaviorArray() const;
    QList<Behavior*> neighborhoodBehaviorArray() const;
    void updateBehaviorView();
    void updateNeighborhoodBehaviorView();
    // While held, the two panels are not rebuilt (the flags for the view still follow the
    // lists): a loader that adds many items holds them and updates both once at the end.
    void setViewUpdatesHeld(bool held) { viewUpdatesHeld_ = held; }

    // The space list changed: "add" appends a neighbourhood for `space`, "remove" drops the
    // neighbourhood of that very space object (sending nothing for it).
    void updateNeighborhoodsArray(const QString& key, const std::shared_ptr<Space>& space);
    const QList<std::shared_ptr<Neighborhood>>& neighborhoodsArray() const { return neighborhoodsArray_; }

    // The two sheets. The end handlers act on return code 1 only.
    void addBehaviorAction();
    void addBehaviorSheetOK();
    void addBehaviorSheetCancel();
    void addBehaviorSheetDidEnd(int returnCode);
    void addNeighborhoodBehaviorAction();
    void addNeighborhoodBehaviorSheetOK();
    void addNeighborhoodBehaviorSheetCancel();
    void addNeighborhoodBehaviorSheetDidEnd(int returnCode);
    QDialog* addBehaviorSheet() const { return addBehaviorSheet_.get(); }
    QDialog* addNeighborhoodBehaviorSheet() const { return addNeighborhoodBehaviorSheet_.get(); }
    unsigned selectedBehaviorClassIndex() const { return selectedBehaviorClassIndex_; }
    void setSelectedBehaviorClassIndex(unsigned index);
    unsigned selectedNeighborhoodBehaviorClassIndex() const { return selectedNeighborhoodBehaviorClassIndex_; }
    void setSelectedNeighborhoodBehaviorClassIndex(unsigned index);
    unsigned selectedSpaceIndex() const { return selectedSpaceIndex_; }
    void setSelectedSpaceIndex(unsigned index);

    // Agent count: a negative count is taken as 0. Growing sends "/AddAgents" with the number
    // added, shrinking "/RemoveAgents" with the number removed, 0 the bare "/RemoveAgents".
    unsigned numOfAgents() const { return numOfAgents_; }
    void setNumOfAgents(int64_t count);
    // The loader's: stores the count first, so only a count of 0 sends.
    void updateNumOfAgents(int64_t count);

    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool oriented() const { return oriented_; }
    void setOriented(bool oriented);
    void showSwarm();

    float agentMass() const { return agentMass_; }
    void setAgentMass(float mass);  // at least 0.0001
    const Color& agentColorData() const { return agentColorData_; }
    void setAgentColorData(const Color& colour);
    float agentScale() const { return agentScale_; }
    void setAgentScale(float scale);
    float lineWidth() const { return lineWidth_; }
    void setLineWidth(float width);
    const Color& trailColorData() const { return trailColorData_; }
    void setTrailColorData(const Color& colour);
    unsigned trailSegments() const { return trailSegments_; }
    void setTrailSegments(int64_t segments);  // a negative count is taken as 0
    float trailWidth() const { return trailWidth_; }
    void setTrailWidth(float width);
    float trailDecay() const { return trailDecay_; }
    void setTrailDecay(float decay);

    // Output of the agent parameters to the sender. Intervals and group sizes below 0 are taken
    // as 0; the largest values are kept below the one reserved for deregistration.
    bool sendPosition() const { return sendPosition_; }
    void setSendPosition(bool on);
    bool sendVelocity() const { return sendVelocity_; }
    void setSendVelocity(bool on);
    bool sendAcceleration() const { return sendAcceleration_; }
    void setSendAcceleration(bool on);
    unsigned positionUpdateInterval() const { return positionUpdateInterval_; }
    void setPositionUpdateInterval(int64_t interval);
    unsigned velocityUpdateInterval() const { return velocityUpdateInterval_; }
    void setVelocityUpdateInterval(int64_t interval);
    unsigned accelerationUpdateInterval() const { return accelerationUpdateInterval_; }
    void setAccelerationUpdateInterval(int64_t interval);
    unsigned positionGroupSize() const { return positionGroupSize_; }
    void setPositionGroupSize(int64_t size);
    unsigned velocityGroupSize() const { return velocityGroupSize_; }
    void setVelocityGroupSize(int64_t size);
    unsigned accelerationGroupSize() const { return accelerationGroupSize_; }
    void setAccelerationGroupSize(int64_t size);
    void sendStatusForAllParameters();
    // An interval of -1 deregisters.
    void sendRegisterParameter(const QString& parameter, int32_t updateInterval, int32_t groupSize);

    unsigned swarmIndex() const { return swarmIndex_; }
    void setSwarmIndex(unsigned index) { swarmIndex_ = index; }
    const QString& swarmName() const { return swarmName_; }
    void setSwarmName(const QString& name);
    QWidget* guiView() const { return guiView_.get(); }
    MultipleView* behaviorView() const { return behaviorView_; }
    MultipleView* neighborhoodBehaviorView() const { return neighborhoodBehaviorView_; }
    bool hasBehaviors() const { return hasBehaviors_; }
    void setHasBehaviors(bool has);
    bool hasNeighborhoodBehaviors() const { return hasNeighborhoodBehaviors_; }
    void setHasNeighborhoodBehaviors(bool has);
    const QString& oscSenderInfoString() const { return oscSenderInfoString_; }
    void setOscSenderInfoString(const QString& info);

signals:
    void changed();

private:
    struct Output;
    Output output(const QString& parameter);
    void setSend(const QString& parameter, bool on);
    void setOutputSetting(const QString& parameter, unsigned* Output::*setting, int64_t value);
    // Stores a display value and sends it under `address` with the swarm's name.
    template <class T>
    void storeAndSend(T& field, const T& value, const QString& address);
    void bindView();
    void updateSpaceChoices();

    unsigned swarmIndex_ = 0;
    QString swarmName_;
    std::unique_ptr<Ui::SwarmView> ui_;
    std::unique_ptr<QWidget> guiView_;
    unsigned numOfAgents_ = 0;
    bool visible_ = false;
    bool oriented_ = false;
    float agentMass_ = 0.0f;
    Color agentColorData_;  // no colour yet: all 0
    float agentScale_ = 0.0f;
    float lineWidth_ = 0.0f;
    Color trailColorData_;
    unsigned trailSegments_ = 0;
    float trailWidth_ = 0.0f;
    float trailDecay_ = 0.0f;
    MultipleView* behaviorView_ = nullptr;  // part of the view
    std::unique_ptr<QDialog> addBehaviorSheet_;
    unsigned selectedBehaviorClassIndex_ = 0;
    std::vector<std::unique_ptr<Behavior>> behaviorArray_;
    bool hasBehaviors_ = false;
    MultipleView* neighborhoodBehaviorView_ = nullptr;
    std::unique_ptr<QDialog> addNeighborhoodBehaviorSheet_;
    unsigned selectedNeighborhoodBehaviorClassIndex_ = 0;
    unsigned selectedSpaceIndex_ = 0;
    std::vector<std::unique_ptr<Behavior>> neighborhoodBehaviorArray_;
    bool hasNeighborhoodBehaviors_ = false;
    bool viewUpdatesHeld_ = false;
    QList<std::shared_ptr<Neighborhood>> neighborhoodsArray_;
    bool sendPosition_ = false;
    bool sendVelocity_ = false;
    bool sendAcceleration_ = false;
    QString oscSenderInfoString_;
    unsigned positionUpdateInterval_ = 0;
    unsigned velocityUpdateInterval_ = 0;
    unsigned accelerationUpdateInterval_ = 0;
    unsigned positionGroupSize_ = 0;
    unsigned velocityGroupSize_ = 0;
    unsigned accelerationGroupSize_ = 0;
    QMetaObject::Connection spacesConnection_;
};
