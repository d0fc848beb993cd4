// The model of the simulation window: the swarms (at most 5), the row of numbered buttons that
// picks one, and the area that shows the picked swarm's view. It creates and removes swarms and
// tells every swarm of a new output sender.
//
// It owns the window (Simulation.ui) and the swarms. Seams for the application delegate and the
// loader: addSwarmWithName() adds a swarm without telling the visualisation (the loader then sets
// it up itself), addDefaultSwarm() adds and announces one, resetSimulation() empties the list
// silently (the caller sends "/ClearSimulation").
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class GlobalSettings;
class QButtonGroup;
class QWidget;
class Swarm;
namespace Ui { class Simulation; }

class Simulation : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxSwarms = 5;
    // The area above the swarm view that the window keeps for its own controls.
    static constexpr int kControlsHeight = 110;
    // Cells of the swarm button row: five of them fit left of the window's own buttons.
    static constexpr int kSwarmButtonWidth = 32;
    static constexpr int kSwarmButtonSpacing = 2;

    Simulation();
    ~Simulation() override;

    // A new swarm numbered after the last one, named `name` if given, appended and selected;
    // nothing (and a beep) when the list is full. Sends nothing.
    Swarm* addSwarmWithName(const std::optional<QString>& name = std::nullopt);
    // Adds a swarm and announces it with its defaults and neighbourhoods.
    Swarm* addDefaultSwarm();
    // The window's command: removes the selected swarm from the visualisation and the list.
    void removeSwarm();
    // Shows the swarm at `index` (a negative index selects 0).
    void setSelectedSwarmIndex(int32_t index);
    void updateButtonMatrix();
    // Empties the list without a message; the next swarm is number 1 again.
    void resetSimulation();

    QWidget* simulationWindow() const { return simulationWindow_.get(); }
    QWidget* simulationView() const;
    QButtonGroup* swarmButtonMatrix() const { return swarmButtonMatrix_; }
    QString currentSwarmName() const;  // what the name field shows
    QList<Swarm*> swarmsArray() const;
    int32_t globalSwarmIndex() const { return globalSwarmIndex_; }
    int32_t selectedSwarmIndex() const { return selectedSwarmIndex_; }
    QWidget* currentSwarmGUIView() const { return currentSwarmGUIView_; }
    void setCurrentSwarmGUIView(QWidget* view);

signals:
    void swarmsChanged();

private:
    void placeCurrentSwarmView();
    void followSettings();
    void senderDidChange();

    std::unique_ptr<Ui::Simulation> ui_;
    std::unique_ptr<QWidget> simulationWindow_;
    QButtonGroup* swarmButtonMatrix_ = nullptr;  // part of the window
    std::vector<std::unique_ptr<Swarm>> swarmsArray_;
    int32_t globalSwarmIndex_ = 0;
    int32_t selectedSwarmIndex_ = 0;
    QWidget* currentSwarmGUIView_ = nullptr;
    QPointer<GlobalSettings> followedSettings_;
};
