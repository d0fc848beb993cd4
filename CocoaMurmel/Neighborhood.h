// The tie of one swarm to one space of the visualisation: the swarm's agents are placed in the
// space and each gets the neighbours found there, which the neighbourhood behaviours read. Every
// swarm has one per space. While active, every setting change resends "/AssignNeighbors";
// switching off sends "/RemoveNeighbors". Active follows the number of behaviours using it.
//
// The swarm holds its neighbourhoods, shared with the behaviours that use them, so that a
// neighbourhood stays valid for its behaviours after its swarm has dropped it. It keeps a plain
// pointer to its swarm and shares its space; it owns its view (NeighborhoodView.ui).
#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class Space;
class Swarm;
namespace Ui { class NeighborhoodView; }

// The neighbourhood view's background.
class NeighborhoodParameterView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class Neighborhood : public QObject {
    Q_OBJECT
public:
    // Switched on at once: sends "/AssignNeighbors" with exposed, radius 1.7, at most 4.
    Neighborhood(std::shared_ptr<Space> space, Swarm* swarm);
    ~Neighborhood() override;  // sends nothing

    unsigned behaviorCount() const { return behaviorCount_; }
    // Switches on for a count above 0, off at 0; every call sends one of the two commands.
    void setBehaviorCount(unsigned count);

    bool active() const { return active_; }
    void setActive(bool active);

    bool exposed() const { return exposed_; }
    void setExposed(bool exposed);
    float searchRadius() const { return searchRadius_; }
    void setSearchRadius(float radius);
    unsigned maxNeighbors() const { return maxNeighbors_; }
    // A negative count is taken as 0; counts beyond what the command carries are capped.
    void setMaxNeighbors(int64_t count);

    // "/AssignNeighbors", with a visible space hidden before and shown again 0.1 seconds later.
    void sendAssignParameters();
    void sendRemoveParameters();

    const std::shared_ptr<Space>& associatedSpace() const { return associatedSpace_; }
    void setAssociatedSpace(const std::shared_ptr<Space>& space) { associatedSpace_ = space; }
    Swarm* owningSwarm() const { return owningSwarm_; }
    QWidget* guiView() const { return guiView_.get(); }

signals:
    void changed();

private:
    Swarm* owningSwarm_;
    std::shared_ptr<Space> associatedSpace_;
    std::unique_ptr<Ui::NeighborhoodView> ui_;
    std::unique_ptr<QWidget> guiView_;
    bool active_ = false;
    bool exposed_ = false;
    float searchRadius_ = 0.0f;
    unsigned maxNeighbors_ = 0;
    unsigned behaviorCount_ = 0;
};
