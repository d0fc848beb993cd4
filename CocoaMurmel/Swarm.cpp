/*
 * Keeps one swarm's settings, behaviours and neighbourhoods, shows them in its view and passes
 * changes on to the visualisation as OSC commands that carry the swarm's name. Setters store a
 * value, send a command where there is one and emit changed(), the signal the bound controls
 * share. addToSimulation() announces the swarm and its parameters, setDefaultProperties() gives it
 * behaviours and looks, and initNeighborhoods() makes one neighbourhood per space and then follows
 * the list of spaces. The two behaviour panels are rebuilt whole after a change, unless
 * viewUpdatesHeld_ puts that off.
 */
#include "Swarm.h"

#include "Binding.h"
#include "GlobalSettings.h"
#include "MultipleView.h"
#include "Neighborhood.h"
#include "OSCSender.h"
#include "Platform.h"
#include "Space.h"
#include "ui_SwarmView.h"

#include <QComboBox>
#include <QDialog>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// output() compares its argument with these strings, and the same strings go out as parameter
// names in the commands.
const QString kPosition = QStringLiteral("position");
const QString kVelocity = QStringLiteral("velocity");
const QString kAcceleration = QStringLiteral("acceleration");

// Counts go out as signed 32-bit integers, and an interval of all bits set means deregistration:
// keep every count between 0 and the largest signed value.
unsigned clampCount(int64_t count)
{
    // For example, -5 becomes 0 and 3000000000 becomes 2147483647, so a later cast to int32_t
    // keeps the value.
    return static_cast<unsigned>(std::clamp<int64_t>(count, 0, std::numeric_limits<int32_t>::max()));
}

// The acceleration behaviour is the swarm's own, not one of the sheet's.
BehaviorTemplate accelerationTemplate()
{
    return {QStringLiteral("Acceleration"), QStringLiteral("Acceleration"), QStringLiteral("mass velocity force"),
            QStringLiteral("acceleration"),
            {QStringLiteral("maxLinearAcceleration"), Vector::vector3dWithValues(0.5, 0.5, 0.5),
             QStringLiteral("maxAngularAcceleration"), Vector::vector3dWithValues(0.5, 0.5, 0.5)}};
}

// A sheet: the contents from the view file in a dialog of their own.
std::unique_ptr<QDialog> makeSheet(QWidget* contents, const QString& title)
{
    auto sheet = std::make_unique<QDialog>();
    sheet->setWindowTitle(title);
    auto* layout = new QVBoxLayout(sheet.get());
    // Changing the parent hides the contents, hence the show() below. The pointers in ui_ to the
    // widgets inside stay valid, so bindView() can still connect the sheet's buttons.
    contents->setParent(sheet.get());
    layout->addWidget(contents);
    contents->show();
    return sheet;
}

// Document-modal on the swarm's window; its end handler runs on finished().
void openSheet(QDialog* sheet, QWidget* window)
{
    // The flags have to be passed along: setParent() with a parent alone would turn the dialog
    // into a plain child widget inside the window. Setting the parent at each opening follows the
    // swarm's view when it sits in another window.
    sheet->setParent(window, Qt::Sheet | Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// Moves ownership out of the list before erasing the slot, so the item lives on in the caller's
// hands. An item that is not in the list gives null and leaves the list as it was;
// removeBehavior() relies on that to try its second list.
template <class T>
std::unique_ptr<T> takeFrom(std::vector<std::unique_ptr<T>>& list, T* item)
{
    const auto found = std::find_if(list.begin(), list.end(), [item](const auto& p) { return p.get() == item; });
    if (found == list.end())
        return nullptr;
    std::unique_ptr<T> taken = std::move(*found);
    list.erase(found);
    return taken;
}

// The result is a copy that owns nothing: it does not follow later changes of the list, and a
// pointer in it is good only as long as its item lives.
template <class T>
QList<T*> pointers(const std::vector<std::unique_ptr<T>>& list)
{
    QList<T*> result;
    for (const auto& p : list)
        result.append(p.get());
    return result;
}

}  // namespace

// Points at the three fields that belong to one output parameter, so that setSend() and
// setOutputSetting() can serve position, velocity and acceleration with the same code. The
// pointers lead into the swarm itself: writing through a copy of this struct changes the swarm.
struct Swarm::Output {
    bool* on;
    unsigned* interval;
    unsigned* groupSize;
};

// Index 1 gives the plain name "swarm", index 3 gives "swarm3". The sheets are made before
// bindView() because it connects their finished() signals, and the settings come before it so that
// they are in place when the controls are bound.
Swarm::Swarm(unsigned index)
    : swarmIndex_(index),
      swarmName_(index == 1 ? QStringLiteral("swarm") : QStringLiteral("swarm%1").arg(index)),
      ui_(std::make_unique<Ui::SwarmView>()),
      guiView_(std::make_unique<QWidget>())
{
    ui_->setupUi(guiView_.get());
    behaviorView_ = ui_->behaviorView;
    neighborhoodBehaviorView_ = ui_->neighborhoodBehaviorView;
    behaviorView_->followWidthOf(ui_->behaviorScrollArea->viewport());
    neighborhoodBehaviorView_->followWidthOf(ui_->neighborhoodBehaviorScrollArea->viewport());
    addBehaviorSheet_ = makeSheet(ui_->addBehaviorSheet, QStringLiteral("Add Behaviour"));
    addNeighborhoodBehaviorSheet_ =
        makeSheet(ui_->addNeighborhoodBehaviorSheet, QStringLiteral("Add Neighbourhood Behaviour"));

    oscSenderInfoString_ = GlobalSettings::sharedGlobalSettings()->oscSenderInfoString();

    // All three are off, so these send nothing.
    setPositionUpdateInterval(10);
    setVelocityUpdateInterval(10);
    setAccelerationUpdateInterval(10);
    setPositionGroupSize(1);
    setVelocityGroupSize(1);
    setAccelerationGroupSize(1);

    bindView();
}

Swarm::~Swarm()
{
    // Cut first, so that no change in the spaces can reach updateNeighborhoodsArray() while the
    // lists are being emptied.
    stopObservingSpaces();
    // The views of behaviours and neighbourhoods belong to them, not to the panels: they go
    // with their owners, before the panels. Deleting a view is cheap, while taking each one out
    // of its panel would walk all the widgets of the swarm's view every time.
    neighborhoodBehaviorArray_.clear();
    behaviorArray_.clear();
    neighborhoodsArray_.clear();
}

void Swarm::bindView()
{
    Ui::SwarmView& ui = *ui_;
    // The boxes are filled in the order of the class lists, so an index in a box is also the class
    // index that the sheet handlers pass on. The boxes are not connected yet, so the first item
    // becoming current does not reach the setters.
    for (const BehaviorTemplate& t : Behavior::behaviorClasses())
        ui.behaviorClassComboBox->addItem(t.label);
    for (const BehaviorTemplate& t : Behavior::neighborhoodBehaviorClasses())
        ui.neighborhoodBehaviorClassComboBox->addItem(t.label);
    auto showChoices = [this] {
        // Without the blockers setCurrentIndex() would report back to the setters, which emit
        // changed() and lead here again. An index with no matching item would also come back as -1
        // and replace the stored choice with 0.
        const QSignalBlocker b1(ui_->behaviorClassComboBox);
        const QSignalBlocker b2(ui_->neighborhoodBehaviorClassComboBox);
        const QSignalBlocker b3(ui_->spaceComboBox);
        ui_->behaviorClassComboBox->setCurrentIndex(static_cast<int>(selectedBehaviorClassIndex_));
        ui_->neighborhoodBehaviorClassComboBox->setCurrentIndex(static_cast<int>(selectedNeighborhoodBehaviorClassIndex_));
        ui_->spaceComboBox->setCurrentIndex(static_cast<int>(selectedSpaceIndex_));
    };
    showChoices();
    connect(this, &Swarm::changed, ui.behaviorClassComboBox, showChoices);
    // A box without a current item reports -1. Cast straight to unsigned that would be 4294967295,
    // so it is raised to 0 first; the two boxes below do the same.
    connect(ui.behaviorClassComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSelectedBehaviorClassIndex(static_cast<unsigned>(std::max(index, 0))); });
    connect(ui.neighborhoodBehaviorClassComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSelectedNeighborhoodBehaviorClassIndex(static_cast<unsigned>(std::max(index, 0))); });
    connect(ui.spaceComboBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setSelectedSpaceIndex(static_cast<unsigned>(std::max(index, 0))); });

    connect(ui.addBehaviorButton, &QPushButton::clicked, this, &Swarm::addBehaviorAction);
    connect(ui.addBehaviorOKButton, &QPushButton::clicked, this, &Swarm::addBehaviorSheetOK);
    connect(ui.addBehaviorCancelButton, &QPushButton::clicked, this, &Swarm::addBehaviorSheetCancel);
    connect(addBehaviorSheet_.get(), &QDialog::finished, this, &Swarm::addBehaviorSheetDidEnd);
    connect(ui.addNeighborhoodBehaviorButton, &QPushButton::clicked, this, &Swarm::addNeighborhoodBehaviorAction);
    connect(ui.addNeighborhoodBehaviorOKButton, &QPushButton::clicked, this, &Swarm::addNeighborhoodBehaviorSheetOK);
    connect(ui.addNeighborhoodBehaviorCancelButton, &QPushButton::clicked, this,
            &Swarm::addNeighborhoodBehaviorSheetCancel);
    connect(addNeighborhoodBehaviorSheet_.get(), &QDialog::finished, this,
            &Swarm::addNeighborhoodBehaviorSheetDidEnd);

    using binding::bindCheckBox;
    using binding::bindColorButton;
    using binding::bindDoubleSpinBox;
    using binding::bindLabel;
    using binding::bindSpinBox;
    // The controls below share this one signal, so a setter has to emit changed() for its control
    // to follow a value that was set from elsewhere.
    const auto changed = &Swarm::changed;
    // The count fields are unsigned, but clampCount() keeps them within the signed range, so the
    // casts to int in these getters do not change them.
    bindSpinBox(ui.numOfAgentsSpinBox, this, changed, [this] { return static_cast<int>(numOfAgents_); },
                [this](int n) { setNumOfAgents(n); });
    bindDoubleSpinBox(ui.agentMassSpinBox, this, changed, [this] { return agentMass_; },
                      [this](double m) { setAgentMass(static_cast<float>(m)); });
    bindCheckBox(ui.visibleCheckBox, this, changed, [this] { return visible_; }, [this](bool on) { setVisible(on); });
    bindCheckBox(ui.orientedCheckBox, this, changed, [this] { return oriented_; },
                 [this](bool on) { setOriented(on); });
    bindColorButton(ui.agentColorButton, this, changed, [this] { return agentColorData_; },
                    [this](const Color& c) { setAgentColorData(c); });
    bindDoubleSpinBox(ui.agentScaleSpinBox, this, changed, [this] { return agentScale_; },
                      [this](double v) { setAgentScale(static_cast<float>(v)); });
    bindDoubleSpinBox(ui.lineWidthSpinBox, this, changed, [this] { return lineWidth_; },
                      [this](double v) { setLineWidth(static_cast<float>(v)); });
    bindColorButton(ui.trailColorButton, this, changed, [this] { return trailColorData_; },
                    [this](const Color& c) { setTrailColorData(c); });
    bindSpinBox(ui.trailSegmentsSpinBox, this, changed, [this] { return static_cast<int>(trailSegments_); },
                [this](int n) { setTrailSegments(n); });
    bindDoubleSpinBox(ui.trailWidthSpinBox, this, changed, [this] { return trailWidth_; },
                      [this](double v) { setTrailWidth(static_cast<float>(v)); });
    bindDoubleSpinBox(ui.trailDecaySpinBox, this, changed, [this] { return trailDecay_; },
                      [this](double v) { setTrailDecay(static_cast<float>(v)); });

    bindCheckBox(ui.sendPositionCheckBox, this, changed, [this] { return sendPosition_; },
                 [this](bool on) { setSendPosition(on); });
    bindCheckBox(ui.sendVelocityCheckBox, this, changed, [this] { return sendVelocity_; },
                 [this](bool on) { setSendVelocity(on); });
    bindCheckBox(ui.sendAccelerationCheckBox, this, changed, [this] { return sendAcceleration_; },
                 [this](bool on) { setSendAcceleration(on); });
    bindSpinBox(ui.positionUpdateIntervalSpinBox, this, changed,
                [this] { return static_cast<int>(positionUpdateInterval_); },
                [this](int v) { setPositionUpdateInterval(v); });
    bindSpinBox(ui.velocityUpdateIntervalSpinBox, this, changed,
                [this] { return static_cast<int>(velocityUpdateInterval_); },
                [this](int v) { setVelocityUpdateInterval(v); });
    bindSpinBox(ui.accelerationUpdateIntervalSpinBox, this, changed,
                [this] { return static_cast<int>(accelerationUpdateInterval_); },
                [this](int v) { setAccelerationUpdateInterval(v); });
    bindSpinBox(ui.positionGroupSizeSpinBox, this, changed, [this] { return static_cast<int>(positionGroupSize_); },
                [this](int v) { setPositionGroupSize(v); });
    bindSpinBox(ui.velocityGroupSizeSpinBox, this, changed, [this] { return static_cast<int>(velocityGroupSize_); },
                [this](int v) { setVelocityGroupSize(v); });
    bindSpinBox(ui.accelerationGroupSizeSpinBox, this, changed,
                [this] { return static_cast<int>(accelerationGroupSize_); },
                [this](int v) { setAccelerationGroupSize(v); });
    bindLabel(ui.oscSenderInfoLabel, this, changed, [this] { return oscSenderInfoString_; });

    auto showLists = [this] {
        ui_->noBehaviorsLabel->setVisible(!hasBehaviors_);
        ui_->noNeighborhoodBehaviorsLabel->setVisible(!hasNeighborhoodBehaviors_);
    };
    showLists();
    // With guiView_ as the context, the connection ends when that widget is destroyed.
    connect(this, &Swarm::changed, guiView_.get(), showLists);
}

// Announces the swarm before the commands that refer to it by name. Position, velocity,
// acceleration and force start as zero vectors, while mass is a single number, 0.1.
// setDefaultProperties() uses these parameter names in its behaviours, so it belongs after this
// call.
void Swarm::addToSimulation()
{
    OSCSender* sender = OSCSender::sharedOSCSender();
    sender->sendCommand(QStringLiteral("/AddSwarm"), {swarmName_});
    const Vector zero = Vector::vector3dWithValues(0.0, 0.0, 0.0);
    for (const QString& parameter : {kPosition, kVelocity, kAcceleration, QStringLiteral("force")})
        sender->sendCommand(QStringLiteral("/AddParameter"), {swarmName_, parameter, zero});
    sender->sendCommand(QStringLiteral("/AddParameter"), {swarmName_, QStringLiteral("mass"), 0.1});
}

void Swarm::setDefaultProperties()
{
    OSCSender* sender = OSCSender::sharedOSCSender();
    // The reset and integration behaviours live only in the visualisation.
    sender->sendCommand(QStringLiteral("/AddBehavior"), {swarmName_, QStringLiteral("reset"), QStringLiteral("Reset"),
                                                         QString(), QStringLiteral("force")});
    // Index 0 puts Acceleration into the list while it is still empty, and the -1 in the loop
    // below inserts just before the last entry. Acceleration therefore stays at the end:
    // Randomize, Damping, BoundaryRepulsion, Acceleration.
    addBehavior(Behavior::createWithTemplate(accelerationTemplate(), this, std::nullopt, true), 0);
    sender->sendCommand(QStringLiteral("/AddBehavior"),
                        {swarmName_, QStringLiteral("integration"), QStringLiteral("EulerIntegration"),
                         QStringLiteral("position velocity acceleration"), QStringLiteral("position velocity")});
    sender->sendCommand(QStringLiteral("/SetParameter"), {swarmName_, QStringLiteral("integration_timestep"), 0.1});
    for (const char* className : {"Randomize", "Damping", "BoundaryRepulsion"})
        addBehavior(Behavior::createWithClassName(QString::fromLatin1(className), this, true), -1);

    // These setters send as they store, and setVisible(true) already shows the swarm with whatever
    // the other fields hold at that point. The closing showSwarm() sends the complete set once
    // more, now including the trail width and decay.
    setAgentColorData({0.0f, 0.0f, 0.0f, 1.0f});
    setTrailColorData({0.5f, 0.5f, 0.5f, 1.0f});
    setVisible(true);
    setOriented(true);
    setNumOfAgents(20);
    setAgentMass(0.1f);
    setAgentScale(0.1f);
    setLineWidth(0.5f);
    setTrailSegments(50);
    setTrailWidth(1.0f);
    setTrailDecay(0.02f);
    showSwarm();
}

// Catches up with the spaces that exist already, then follows later ones through spacesDidChange.
// An earlier connection is dropped before the new one is made, because two of them would append
// two neighbourhoods for one added space.
void Swarm::initNeighborhoods()
{
    GlobalSettings* settings = GlobalSettings::sharedGlobalSettings();
    for (const std::shared_ptr<Space>& space : settings->spacesArray())
        neighborhoodsArray_.append(std::make_shared<Neighborhood>(space, this));
    updateNeighborhoodBehaviorView();
    stopObservingSpaces();
    spacesConnection_ = connect(settings, &GlobalSettings::spacesDidChange, this, &Swarm::updateNeighborhoodsArray);
}

// Adds or drops the neighbourhood that stands for the space; a different key only rebuilds the
// panel. Behaviours tied to a dropped neighbourhood are not touched here, but they lose their
// place in the panel, which lists behaviours under their neighbourhoods.
void Swarm::updateNeighborhoodsArray(const QString& key, const std::shared_ptr<Space>& space)
{
    if (key == QLatin1String("add")) {
        neighborhoodsArray_.append(std::make_shared<Neighborhood>(space, this));
    } else if (key == QLatin1String("remove")) {
        const auto found = std::find_if(neighborhoodsArray_.begin(), neighborhoodsArray_.end(),
                                        [&](const auto& n) { return n->associatedSpace() == space; });
        if (found != neighborhoodsArray_.end())
            neighborhoodsArray_.erase(found);
    }
    updateNeighborhoodBehaviorView();
}

void Swarm::stopObservingSpaces()
{
    // The handle is cleared afterwards, so a repeated call does nothing. That matters because
    // initNeighborhoods(), removeFromSimulation() and the destructor each call this without
    // knowing whether a connection exists.
    if (spacesConnection_)
        disconnect(spacesConnection_);
    spacesConnection_ = {};
}

void Swarm::removeFromSimulation()
{
    // Each behaviour goes at once, its view with it, and the panels are rebuilt once: taking the
    // views out of the panels one by one would walk the whole window's widgets every time.
    setViewUpdatesHeld(true);
    // behaviorArray() returns a copy, so a behaviour can leave behaviorArray_ during the loop
    // without upsetting it. The second loop works the same way.
    for (Behavior* behavior : behaviorArray())
        behavior->takeOutOfSwarm();
    for (Behavior* behavior : neighborhoodBehaviorArray())
        behavior->takeOutOfSwarm();
    // The hold has to end before the two updates below; otherwise they would set only the flags
    // and leave the panels as they were.
    setViewUpdatesHeld(false);
    updateBehaviorView();
    updateNeighborhoodBehaviorView();
    stopObservingSpaces();
    // Sent last, so that the swarm is still there by name while its behaviours are taken out.
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/RemoveSwarm"), {swarmName_});
}

// Takes ownership and returns a plain pointer to the added behaviour, or null when given none. A
// negative index means just before the last entry: with 4 entries, -1 gives position 3. An index
// of 9 is cut to 4, the end, and an empty list always gives position 0.
Behavior* Swarm::addBehavior(std::unique_ptr<Behavior> behavior, int index)
{
    if (!behavior)
        return nullptr;
    const int count = static_cast<int>(behaviorArray_.size());
    int position = index < 0 ? std::max(count - 1, 0) : std::min(index, count);
    Behavior* added = behavior.get();
    behaviorArray_.insert(behaviorArray_.begin() + position, std::move(behavior));
    updateBehaviorView();
    return added;
}

// Appends to the list, but the panel shows the behaviour under its neighbourhood, not at the place
// it has here. A null behaviour is ignored.
Behavior* Swarm::addNeighborhoodBehavior(std::unique_ptr<Behavior> behavior)
{
    if (!behavior)
        return nullptr;
    Behavior* added = behavior.get();
    neighborhoodBehaviorArray_.push_back(std::move(behavior));
    updateNeighborhoodBehaviorView();
    return added;
}

// The caller need not know which list holds the behaviour: both are tried, and null comes back
// when neither has it. Holding it in the local pointer keeps the behaviour and its view alive
// while the panels are rebuilt without them; after that its life is up to the caller.
std::unique_ptr<Behavior> Swarm::removeBehavior(Behavior* behavior)
{
    std::unique_ptr<Behavior> taken = takeFrom(behaviorArray_, behavior);
    updateBehaviorView();
    if (!taken)
        taken = takeFrom(neighborhoodBehaviorArray_, behavior);
    updateNeighborhoodBehaviorView();
    return taken;
}

QList<Behavior*> Swarm::behaviorArray() const { return pointers(behaviorArray_); }

QList<Behavior*> Swarm::neighborhoodBehaviorArray() const { return pointers(neighborhoodBehaviorArray_); }

void Swarm::updateBehaviorView()
{
    // While updates are held the panel keeps its old content and only the flag follows the list,
    // so whoever ends the hold has to call this again.
    if (viewUpdatesHeld_) {
        setHasBehaviors(!behaviorArray_.empty());
        return;
    }
    QList<QWidget*> views;
    for (const auto& behavior : behaviorArray_)
        views.append(behavior->guiView());
    behaviorView_->setSubviews(views);
    setHasBehaviors(!behaviorArray_.empty());
}

// Puts each neighbourhood's view ahead of the views of the behaviours tied to it. With
// neighbourhoods N and M, and behaviours a for M, b for N and c for M in that order, the panel
// reads N, b, M, a, c.
void Swarm::updateNeighborhoodBehaviorView()
{
    if (viewUpdatesHeld_) {
        setHasBehaviors(!behaviorArray_.empty());
        setHasNeighborhoodBehaviors(!neighborhoodBehaviorArray_.empty());
        return;
    }
    QList<QWidget*> views;
    for (const std::shared_ptr<Neighborhood>& neighborhood : neighborhoodsArray_) {
        views.append(neighborhood->guiView());
        for (const auto& behavior : neighborhoodBehaviorArray_) {
            if (behavior->associatedNeighborhood() == neighborhood)
                views.append(behavior->guiView());
        }
    }
    neighborhoodBehaviorView_->setSubviews(views);
    setHasBehaviors(!behaviorArray_.empty());
    // The choice of spaces comes from the same neighbourhoods, so it is refilled along with the
    // panel.
    updateSpaceChoices();
    setHasNeighborhoodBehaviors(!neighborhoodBehaviorArray_.empty());
}

void Swarm::updateSpaceChoices()
{
    QComboBox* box = ui_->spaceComboBox;
    // clear() and the first addItem() change the current index, and those reports would set
    // selectedSpaceIndex_ to 0. With the signals blocked the stored choice survives the refill.
    const QSignalBlocker blocker(box);
    box->clear();
    // The items follow the order of neighborhoodsArray_, which lets
    // addNeighborhoodBehaviorSheetDidEnd() use the chosen index on that list directly.
    for (const std::shared_ptr<Neighborhood>& neighborhood : neighborhoodsArray_)
        box->addItem(neighborhood->associatedSpace()->spaceName());
    // When the stored index is past the end, the box shows no choice: index 2 with two spaces left
    // selects nothing.
    box->setCurrentIndex(static_cast<int>(selectedSpaceIndex_));
}

void Swarm::addBehaviorAction()
{
    openSheet(addBehaviorSheet_.get(), guiView_->window());
}

// done() closes the sheet and emits finished() with this code, which carries control on to
// addBehaviorSheetDidEnd().
void Swarm::addBehaviorSheetOK() { addBehaviorSheet_->done(1); }

void Swarm::addBehaviorSheetCancel() { addBehaviorSheet_->done(0); }

void Swarm::addBehaviorSheetDidEnd(int returnCode)
{
    // Cancel ends the sheet with 0, and so does closing the dialog without its buttons; only OK
    // gives 1.
    if (returnCode != 1)
        return;
    std::unique_ptr<Behavior> behavior =
        Behavior::createWithClassIndex(static_cast<int>(selectedBehaviorClassIndex_), this, true);
    // Tested here for the sake of the beep, as addBehavior() would drop a null without a sound.
    if (!behavior) {
        cocoa::beep();
        return;
    }
    // The -1 leaves the swarm's last behaviour last, as in setDefaultProperties().
    addBehavior(std::move(behavior), -1);
}

void Swarm::addNeighborhoodBehaviorAction()
{
    openSheet(addNeighborhoodBehaviorSheet_.get(), guiView_->window());
}

void Swarm::addNeighborhoodBehaviorSheetOK() { addNeighborhoodBehaviorSheet_->done(1); }

void Swarm::addNeighborhoodBehaviorSheetCancel() { addNeighborhoodBehaviorSheet_->done(0); }

void Swarm::addNeighborhoodBehaviorSheetDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    // Both indices are checked before the behaviour is made, since at() requires a valid position.
    // With no neighbourhoods even choice 0 is turned away, because 0 >= 0.
    const int classCount = static_cast<int>(Behavior::neighborhoodBehaviorClasses().size());
    // Without a space there is nothing to tie the behaviour to.
    if (selectedSpaceIndex_ >= static_cast<unsigned>(neighborhoodsArray_.size())
        || selectedNeighborhoodBehaviorClassIndex_ >= static_cast<unsigned>(classCount)) {
        cocoa::beep();
        return;
    }
    addNeighborhoodBehavior(Behavior::createWithClassIndex(static_cast<int>(selectedNeighborhoodBehaviorClassIndex_),
                                                           neighborhoodsArray_.at(selectedSpaceIndex_), this, true));
}

// When the index comes from elsewhere than the box, changed() brings the box into line through
// showChoices in bindView(). The index is not checked here; that is left to the end of the sheet.
void Swarm::setSelectedBehaviorClassIndex(unsigned index)
{
    selectedBehaviorClassIndex_ = index;
    emit changed();
}

void Swarm::setSelectedNeighborhoodBehaviorClassIndex(unsigned index)
{
    selectedNeighborhoodBehaviorClassIndex_ = index;
    emit changed();
}

void Swarm::setSelectedSpaceIndex(unsigned index)
{
    selectedSpaceIndex_ = index;
    emit changed();
}

// The visualisation is told the difference, not the total: going from 20 to 15 sends /RemoveAgents
// with 5, going from 15 to 20 sends /AddAgents with 5, and an unchanged count above zero sends
// nothing. Zero is a case of its own, sent as /RemoveAgents without a number.
void Swarm::setNumOfAgents(int64_t count)
{
    const unsigned old = numOfAgents_;
    numOfAgents_ = clampCount(count);
    OSCSender* sender = OSCSender::sharedOSCSender();
    if (numOfAgents_ == 0) {
        sender->sendCommand(QStringLiteral("/RemoveAgents"), {swarmName_});
    } else {
        // clampCount() keeps both counts between 0 and 2147483647, so this subtraction cannot
        // overflow.
        const int32_t difference = static_cast<int32_t>(old) - static_cast<int32_t>(numOfAgents_);
        if (difference > 0)
            sender->sendCommand(QStringLiteral("/RemoveAgents"), {swarmName_, difference});
        else if (difference < 0)
            sender->sendCommand(QStringLiteral("/AddAgents"), {swarmName_, -difference});
    }
    emit changed();
}

// Storing the count first makes the difference in setNumOfAgents() zero, so a count above zero is
// taken over and shown without a command. A count of 0 still goes out as /RemoveAgents.
void Swarm::updateNumOfAgents(int64_t count)
{
    numOfAgents_ = clampCount(count);
    setNumOfAgents(count);
}

void Swarm::setVisible(bool visible)
{
    visible_ = visible;
    if (visible_)
        showSwarm();
    else
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/HideSwarm"), {swarmName_});
    emit changed();
}

void Swarm::setOriented(bool oriented)
{
    oriented_ = oriented;
    // showSwarm() does not look at visible_ itself, and sending /ShowSwarm for a hidden swarm
    // would contradict that flag. While the swarm is hidden the new value is only stored and goes
    // out with the next showing.
    if (visible_)
        showSwarm();
    emit changed();
}

// Sends all the looks in one command whose arguments are told apart by their order. The oriented
// form names velocity after position and puts the segment count between brackets, which makes 12
// arguments; the other form has 9.
void Swarm::showSwarm()
{
    const int32_t segments = static_cast<int32_t>(trailSegments_);
    QList<OSCArgument> arguments;
    if (oriented_) {
        arguments = {swarmName_,
                     kPosition,
                     kVelocity,
                     agentColorData_,
                     OSCArgument::single(agentScale_),
                     OSCArgument::single(lineWidth_),
                     trailColorData_,
                     QStringLiteral("["),
                     segments,
                     QStringLiteral("]"),
                     OSCArgument::single(trailWidth_),
                     OSCArgument::single(trailDecay_)};
    } else {
        arguments = {swarmName_,
                     kPosition,
                     agentColorData_,
                     OSCArgument::single(agentScale_),
                     OSCArgument::single(lineWidth_),
                     trailColorData_,
                     segments,
                     OSCArgument::single(trailWidth_),
                     OSCArgument::single(trailDecay_)};
    }
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/ShowSwarm"), arguments);
}

// Stores the value as given, without limits, and sends it after the swarm's name even when it has
// not changed. It suits settings with a command of their own; mass and trail segments need other
// steps.
template <class T>
void Swarm::storeAndSend(T& field, const T& value, const QString& address)
{
    field = value;
    OSCSender::sharedOSCSender()->sendCommand(address, {swarmName_, field});
    emit changed();
}

void Swarm::setAgentMass(float mass)
{
    // Keeps the mass above zero: 0 or a negative number becomes 0.0001.
    agentMass_ = std::max(mass, 0.0001f);
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/SetParameter"),
                                              {swarmName_, QStringLiteral("mass"), agentMass_});
    emit changed();
}

void Swarm::setAgentColorData(const Color& colour)
{
    storeAndSend(agentColorData_, colour, QStringLiteral("/SetAgentColor"));
}

void Swarm::setAgentScale(float scale) { storeAndSend(agentScale_, scale, QStringLiteral("/SetAgentScale")); }

void Swarm::setLineWidth(float width) { storeAndSend(lineWidth_, width, QStringLiteral("/SetLineWidth")); }

void Swarm::setTrailColorData(const Color& colour)
{
    storeAndSend(trailColorData_, colour, QStringLiteral("/SetTrailColor"));
}

void Swarm::setTrailSegments(int64_t segments)
{
    trailSegments_ = clampCount(segments);
    // The segment count travels only inside /ShowSwarm, so a visible swarm is hidden and shown
    // again to pass it on. A hidden swarm gets it with its next showing.
    if (visible_) {
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/HideSwarm"), {swarmName_});
        showSwarm();
    }
    emit changed();
}

void Swarm::setTrailWidth(float width) { storeAndSend(trailWidth_, width, QStringLiteral("/SetTrailWidth")); }

void Swarm::setTrailDecay(float decay) { storeAndSend(trailDecay_, decay, QStringLiteral("/SetTrailDecay")); }

// Whatever is neither "position" nor "velocity" falls through to acceleration, so a further
// parameter would need its own branch before the last return.
Swarm::Output Swarm::output(const QString& parameter)
{
    if (parameter == kPosition)
        return {&sendPosition_, &positionUpdateInterval_, &positionGroupSize_};
    if (parameter == kVelocity)
        return {&sendVelocity_, &velocityUpdateInterval_, &velocityGroupSize_};
    return {&sendAcceleration_, &accelerationUpdateInterval_, &accelerationGroupSize_};
}

// Registers with the current interval and group size whenever `on` is true, even if the output was
// on already; changed settings and sendStatusForAllParameters() depend on that. Switching off
// sends one deregistration, and off while already off sends nothing.
void Swarm::setSend(const QString& parameter, bool on)
{
    const Output out = output(parameter);
    // The second branch needs the old state in *out.on, so the new one is written only after the
    // messages.
    if (on)
        sendRegisterParameter(parameter, static_cast<int32_t>(*out.interval), static_cast<int32_t>(*out.groupSize));
    else if (*out.on)
        sendRegisterParameter(parameter, -1, -1);
    *out.on = on;
    emit changed();
}

void Swarm::setSendPosition(bool on) { setSend(kPosition, on); }
void Swarm::setSendVelocity(bool on) { setSend(kVelocity, on); }
void Swarm::setSendAcceleration(bool on) { setSend(kAcceleration, on); }

// `setting` picks interval or groupSize in Output, and what it picks is itself a pointer, so the
// outer star writes the swarm's own field. With position switched on at an interval of 10,
// setPositionGroupSize(4) stores 4 and registers position again with 10 and 4.
void Swarm::setOutputSetting(const QString& parameter, unsigned* Output::*setting, int64_t value)
{
    const Output out = output(parameter);
    *(out.*setting) = clampCount(value);
    setSend(parameter, *out.on);  // registers again only while switched on
}

void Swarm::setPositionUpdateInterval(int64_t interval) { setOutputSetting(kPosition, &Output::interval, interval); }

void Swarm::setVelocityUpdateInterval(int64_t interval) { setOutputSetting(kVelocity, &Output::interval, interval); }

void Swarm::setAccelerationUpdateInterval(int64_t interval)
{
    setOutputSetting(kAcceleration, &Output::interval, interval);
}

void Swarm::setPositionGroupSize(int64_t size) { setOutputSetting(kPosition, &Output::groupSize, size); }

void Swarm::setVelocityGroupSize(int64_t size) { setOutputSetting(kVelocity, &Output::groupSize, size); }

void Swarm::setAccelerationGroupSize(int64_t size) { setOutputSetting(kAcceleration, &Output::groupSize, size); }

// Gives each switch the state it already has: outputs that are on register again, and those that
// are off send nothing.
void Swarm::sendStatusForAllParameters()
{
    setSendPosition(sendPosition_);
    setSendVelocity(sendVelocity_);
    setSendAcceleration(sendAcceleration_);
}

// An interval of -1 asks for deregistration, and the group size is then left out of the command.
// clampCount() never yields -1, so an interval that was set by a caller cannot be mistaken for it.
void Swarm::sendRegisterParameter(const QString& parameter, int32_t updateInterval, int32_t groupSize)
{
    // Read at each call, so the command carries the sender name that is in force at that moment.
    const QString sender = GlobalSettings::sharedGlobalSettings()->oscSenderName();
    if (updateInterval == -1)
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/DeregisterParameter"),
                                                  {sender, swarmName_, parameter});
    else
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/RegisterParameter"),
                                                  {sender, updateInterval, swarmName_, parameter, groupSize});
}

// Sends nothing itself; commands sent from here on carry the new name.
void Swarm::setSwarmName(const QString& name)
{
    swarmName_ = name;
    emit changed();
}

// Through changed(), showLists in bindView() shows the label for an empty list or hides it. The
// signal goes out even when the flag keeps its value.
void Swarm::setHasBehaviors(bool has)
{
    hasBehaviors_ = has;
    emit changed();
}

void Swarm::setHasNeighborhoodBehaviors(bool has)
{
    hasNeighborhoodBehaviors_ = has;
    emit changed();
}

// The constructor takes the first text from the global settings; a later text set here reaches the
// label through changed().
void Swarm::setOscSenderInfoString(const QString& info)
{
    oscSenderInfoString_ = info;
    emit changed();
}
