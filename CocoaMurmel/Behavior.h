// One rule of motion of a swarm in the visualisation: an instance of a behaviour class there, with
// a program-wide unique name, the agent parameters it reads and writes and up to four internal
// parameters. A swarm behaviour sits in its swarm's ordered list; a neighbourhood behaviour sits in
// the swarm's neighbourhood behaviour list and reads the neighbours of one neighbourhood.
//
// The swarm owns its behaviours; a behaviour keeps a plain pointer to its swarm and shares its
// neighbourhood (which may outlive the swarm's list entry for it). Each behaviour owns its view
// (BehaviorView.ui) and its four parameter vectors, whose components the view edits in place;
// every component write sends the whole parameter.
#pragma once

#include "Vector.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class Neighborhood;
class Swarm;
namespace Ui { class BehaviorView; }

// One entry of a template's "internal" list, which alternates a parameter name and its default.
using TemplateEntry = std::variant<QString, Vector>;

// What a behaviour is built from: the class name in the visualisation, the label (base of the
// generated names), the parameters read and written, and the internal parameters with defaults.
struct BehaviorTemplate {
    QString name;
    QString label;
    QString input;
    QString output;
    std::vector<TemplateEntry> internal;
};

// The behaviour view's background.
class BehaviorParameterView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class Behavior : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxParameters = 4;

    // The 8 templates of the add-behaviour sheet and the 4 of the neighbourhood sheet, in the
    // sheets' order; built at their first use and kept.
    static const QList<BehaviorTemplate>& behaviorClasses();
    static const QList<BehaviorTemplate>& neighborhoodBehaviorClasses();

    // The program-wide register of behaviour names. validateBehaviorName registers a free name
    // and answers false for one that is taken; removeBehaviorName logs and drops it.
    static bool validateBehaviorName(const QString& name);
    static void removeBehaviorName(const QString& name);
    static QStringList behaviorNames();
    // Forgets every name; for tests that share a process. The program never calls it.
    static void resetBehaviorNames();

    // The main constructor. A given name is used even when it is taken (names from a simulation
    // file must match what the visualisation restored); without one the label, label1, label2,
    // ... are tried. Sending off suppresses only "/AddBehavior".
    static std::unique_ptr<Behavior> createWithTemplate(const BehaviorTemplate& behaviorTemplate, Swarm* swarm,
                                                        const std::optional<QString>& behaviorName, bool sendOSC);
    // The first of the 8 templates with that class name; nothing (and nothing sent) when none has it.
    static std::unique_ptr<Behavior> createWithClassName(const QString& className, Swarm* swarm, bool sendOSC);
    // Nothing for an index that names no template.
    static std::unique_ptr<Behavior> createWithClassIndex(int index, Swarm* swarm, bool sendOSC);
    // A neighbourhood behaviour from template `index` of the 4, reading "position" in the
    // neighbourhood's space. Nothing for an index that names no template.
    static std::unique_ptr<Behavior> createWithClassIndex(int index, const std::shared_ptr<Neighborhood>& neighborhood,
                                                          Swarm* swarm, bool sendOSC);
    // Raises the counts of the neighbourhood (which sends "/AssignNeighbors") and of its space
    // before the behaviour is built, so the assignment precedes "/AddBehavior".
    static std::unique_ptr<Behavior> createWithTemplate(const BehaviorTemplate& behaviorTemplate,
                                                        const std::shared_ptr<Neighborhood>& neighborhood,
                                                        Swarm* swarm, const std::optional<QString>& behaviorName,
                                                        bool sendOSC);

    // Releases the name register entry only through removal; destroying sends nothing.
    ~Behavior() override;

    // The view's remove command: refused with a beep for a behaviour that is not removable.
    void removeBehavior();
    // Removes the behaviour everywhere (the swarm's removal uses it for every behaviour): sends
    // "/RemoveBehavior", releases the name, leaves the swarm, lowers the neighbourhood's and the
    // space's counts. The behaviour is deleted once control returns to the event loop.
    void removeFromSwarm();
    // The same, but the caller gets the behaviour (nothing if the swarm did not hold it) and
    // ends it: for removals that no control of the behaviour's own view started.
    std::unique_ptr<Behavior> takeOutOfSwarm();

    // Loader only: a further parameter, sent nothing; ignored beyond the fourth.
    void addParameterWithName(const QString& name, const Vector& values);
    // Sends the parameter whose vector is that very object; nothing for any other vector.
    void sendParameter(const Vector* values);

    bool active() const { return active_; }
    void setActive(bool active);  // sends "/SetParameter" <name>_active
    bool showInfo() const { return showInfo_; }
    void setShowInfo(bool showInfo);
    void setGuiSize();
    QString infoText() const;

    Swarm* owningSwarm() const { return owningSwarm_; }
    const std::shared_ptr<Neighborhood>& associatedNeighborhood() const { return associatedNeighborhood_; }
    void setAssociatedNeighborhood(const std::shared_ptr<Neighborhood>& neighborhood);
    QWidget* guiView() const { return guiView_.get(); }
    const BehaviorTemplate& behaviorTemplate() const { return behaviorTemplate_; }
    int numOfInternalParameter() const { return numOfInternalParameter_; }
    const QString& className() const { return className_; }
    void setClassName(const QString& className);
    const QString& nameLabel() const { return nameLabel_; }
    void setNameLabel(const QString& label);
    const QString& behaviorName() const { return behaviorName_; }
    bool notRemovable() const { return notRemovable_; }
    void setNotRemovable(bool notRemovable);

    // Parameters 1 to 4 (`index` 1-based).
    const QString& parameterName(int index) const;
    void setParameterName(int index, const QString& name);
    Vector* parameterValues(int index) const;
    // Stores a copy and watches its components "dim1".."dim3"; sends nothing.
    void setParameterValues(int index, const Vector& values);

signals:
    void changed();

private:
    Behavior(const BehaviorTemplate& behaviorTemplate, Swarm* swarm);
    void build(const std::optional<QString>& behaviorName, bool sendOSC);
    void stopObservingParameters();
    void bindView();
    void showParameters();

    Swarm* owningSwarm_;
    std::shared_ptr<Neighborhood> associatedNeighborhood_;
    std::unique_ptr<Ui::BehaviorView> ui_;
    std::unique_ptr<QWidget> guiView_;
    BehaviorTemplate behaviorTemplate_;
    int numOfInternalParameter_ = 0;
    QString className_;
    QString nameLabel_;
    QString behaviorName_;
    bool showInfo_ = false;
    std::array<QString, kMaxParameters> parameterNames_;
    std::array<std::unique_ptr<Vector>, kMaxParameters> parameterValues_;
    std::array<std::vector<int>, kMaxParameters> observerTokens_;
    bool active_ = false;
    bool notRemovable_ = false;
    bool removed_ = false;
};
