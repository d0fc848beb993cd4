/*
 * Turns a template into a live rule of a swarm and keeps three things in step: the parameter
 * vectors, the view that edits them and the visualisation at the other end of OSC. Building
 * settles the name, announces the behaviour, ties up the view and only then fills the parameter
 * slots. An edit in a spin box writes one vector component; the vector's observer sends the whole
 * parameter and emits changed(), which redraws the view with its signals blocked so that the round
 * ends there. Names live in one program-wide register. Removal undoes all this in a fixed order,
 * and a flag tells the destructor that the counts are already settled.
 */
#include "Behavior.h"

#include "MultipleView.h"
#include "Neighborhood.h"
#include "OSCSender.h"
#include "Platform.h"
#include "Space.h"
#include "Swarm.h"
#include "ui_BehaviorView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>
#include <cassert>

namespace {

// The position in this array is the component number k used for the spin boxes, so it must keep
// the column order of parameterBoxes().
const QString kDimKeys[] = {QStringLiteral("dim1"), QStringLiteral("dim2"), QStringLiteral("dim3")};

// Registered names of the whole program; created at the first registration.
std::optional<QStringList>& registeredNames()
{
    // An unset optional means that nothing was registered yet or that the register was reset;
    // behaviorNames() gives an empty list for that just as for a register emptied by removals.
    static std::optional<QStringList> names;
    return names;
}

// `internal` has to alternate name and value, since build() reads it by position in pairs; an odd
// entry at the end would be dropped by the division by two.
BehaviorTemplate makeTemplate(const char* name, const char* label, const char* input, const char* output,
                              std::vector<TemplateEntry> internal)
{
    return {QString::fromLatin1(name), QString::fromLatin1(label), QString::fromLatin1(input),
            QString::fromLatin1(output), std::move(internal)};
}

// The type of the entry carries its role: build() looks for a QString where a name belongs and for
// a Vector where a default belongs, so the two kinds must not be swapped.
TemplateEntry named(const char* name) { return QString::fromLatin1(name); }
TemplateEntry entry(double value) { return Vector::vector1dWithValue(value); }
TemplateEntry entry(double x, double y, double z) { return Vector::vector3dWithValues(x, y, z); }

bool isAccelerationClass(const QString& className)
{
    // Neither name occurs in the two template lists below, so this kind of behaviour comes only
    // from a caller that hands its own template to createWithTemplate().
    return className == QLatin1String("Acceleration") || className == QLatin1String("AccelerationBehavior");
}

// The view, top-down: a title row, one row of 25 per parameter (placed in BehaviorView.ui), then
// the info area, which setGuiSize() places from the bottom edge.
constexpr int kRowHeight = 25;

// The view's editors of the parameters' components, by parameter and component.
using ParameterBoxes = std::array<std::array<QDoubleSpinBox*, 3>, Behavior::kMaxParameters>;

// Parameters and components count from 0 here, whereas the widgets' names count from 1:
// boxes[1][2] is parameter2Dim3SpinBox.
ParameterBoxes parameterBoxes(const Ui::BehaviorView& ui)
{
    return {{{ui.parameter1Dim1SpinBox, ui.parameter1Dim2SpinBox, ui.parameter1Dim3SpinBox},
             {ui.parameter2Dim1SpinBox, ui.parameter2Dim2SpinBox, ui.parameter2Dim3SpinBox},
             {ui.parameter3Dim1SpinBox, ui.parameter3Dim2SpinBox, ui.parameter3Dim3SpinBox},
             {ui.parameter4Dim1SpinBox, ui.parameter4Dim2SpinBox, ui.parameter4Dim3SpinBox}}};
}

}  // namespace

void BehaviorParameterView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Only the exposed part is filled. The colour has an alpha of 0.2, so it tints what lies
    // beneath instead of covering it.
    painter.fillRect(event->rect(), QColor::fromRgbF(0.9f, 0.4f, 0.7f, 0.2f));
}

const QList<BehaviorTemplate>& Behavior::behaviorClasses()
{
    // The position is the index createWithClassIndex() takes, so reordering changes what a caller
    // gets. TargetParameter stands here twice: a search by class name finds VelocityTarget (index
    // 6), and PositionTarget is reached through index 7 or by passing its template.
    static const QList<BehaviorTemplate> classes = {
        makeTemplate("BoundaryMirror", "BoundaryMirror", "position velocity acceleration", "velocity acceleration",
                     {named("upperBoundary"), entry(5, 5, 5), named("lowerBoundary"), entry(-5, -5, -5)}),
        makeTemplate("BoundaryRepulsion", "BoundaryRepulsion", "position", "force",
                     {named("upperBoundary"), entry(5, 5, 5), named("lowerBoundary"), entry(-5, -5, -5),
                      named("maxDist"), entry(0.5), named("amount"), entry(0.1)}),
        makeTemplate("BoundaryWrap", "BoundaryWrap", "position", "position",
                     {named("upperBoundary"), entry(5, 5, 5), named("lowerBoundary"), entry(-5, -5, -5)}),
        makeTemplate("Circular", "Circular", "position", "force",
                     {named("innerRadius"), entry(2), named("outerRadius"), entry(3), named("radialAmount"),
                      entry(0.1)}),
        makeTemplate("Damping", "Damping", "velocity", "force",
                     {named("prefVelocity"), entry(0.3), named("amount"), entry(0.9)}),
        makeTemplate("Randomize", "Randomize", "", "force", {named("range"), entry(0.1, 0.1, 0.1)}),
        makeTemplate("TargetParameter", "VelocityTarget", "velocity", "force",
                     {named("target"), entry(1, 0, 0), named("amount"), entry(0.5)}),
        makeTemplate("TargetParameter", "PositionTarget", "position", "force",
                     {named("target"), entry(0, 0, 0), named("amount"), entry(0.5)}),
    };
    return classes;
}

const QList<BehaviorTemplate>& Behavior::neighborhoodBehaviorClasses()
{
    // The word "space" in an input is a placeholder, replaced by the name of the neighbourhood's
    // space when a behaviour is created by index. An input must not contain that word in any other
    // sense.
    static const QList<BehaviorTemplate> classes = {
        makeTemplate("Alignment", "Alignment", "position:space velocity", "force",
                     {named("minDist"), entry(0), named("maxDist"), entry(0.5), named("amount"), entry(0.1)}),
        makeTemplate("Cohesion", "Cohesion", "position:space", "force",
                     {named("minDist"), entry(0), named("maxDist"), entry(1.7), named("amount"), entry(0.1)}),
        makeTemplate("Evasion", "Evasion", "position:space", "force",
                     {named("maxDist"), entry(0.2), named("amount"), entry(0.1)}),
        makeTemplate("Spiral", "Spiral", "position:space", "force",
                     {named("minDist"), entry(0), named("maxDist"), entry(0.5), named("amount"), entry(0.1)}),
    };
    return classes;
}

bool Behavior::validateBehaviorName(const QString& name)
{
    std::optional<QStringList>& names = registeredNames();
    if (!names) {
        names = QStringList{name};
        return true;
    }
    // The comparison is case-sensitive, so "Damping" and "damping" count as two names.
    if (names->contains(name))
        return false;
    names->append(name);
    return true;
}

void Behavior::removeBehaviorName(const QString& name)
{
    cocoa::log(QStringLiteral("remove %1").arg(name));
    // Without a register there is nothing to drop, and the call must not create one; a name that
    // is not in the list is simply not found.
    if (registeredNames())
        registeredNames()->removeAll(name);
}

QStringList Behavior::behaviorNames() { return registeredNames().value_or(QStringList()); }

void Behavior::resetBehaviorNames() { registeredNames().reset(); }

// Leaves the object half made: it has a view but no name, no parameters and no connections. The
// creating functions must call build() next, and a neighbourhood has to be attached between the
// two steps.
Behavior::Behavior(const BehaviorTemplate& behaviorTemplate, Swarm* swarm)
    : owningSwarm_(swarm),
      ui_(std::make_unique<Ui::BehaviorView>()),
      behaviorTemplate_(behaviorTemplate)
{
    auto view = std::make_unique<BehaviorParameterView>();
    // The widgets become children of the view, which owns them; ui_ holds plain pointers to them,
    // valid only as long as guiView_ lives.
    ui_->setupUi(view.get());
    guiView_ = std::move(view);
}

Behavior::~Behavior()
{
    // Dropped without removal (a reset of the simulation): the space is no longer used by it.
    if (associatedNeighborhood_ && !removed_) {
        // takeOutOfSwarm() lowers this count itself and sets removed_; without that test a removed
        // behaviour would be subtracted twice.
        Space* space = associatedNeighborhood_->associatedSpace().get();
        space->setBehaviorCount(space->behaviorCount() > 0 ? space->behaviorCount() - 1 : 0);
    }
}

std::unique_ptr<Behavior> Behavior::createWithTemplate(const BehaviorTemplate& behaviorTemplate, Swarm* swarm,
                                                       const std::optional<QString>& behaviorName, bool sendOSC)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Behavior> behavior(new Behavior(behaviorTemplate, swarm));
    behavior->build(behaviorName, sendOSC);
    return behavior;
}

std::unique_ptr<Behavior> Behavior::createWithClassName(const QString& className, Swarm* swarm, bool sendOSC)
{
    for (const BehaviorTemplate& t : behaviorClasses()) {
        if (t.name == className)
            return createWithTemplate(t, swarm, std::nullopt, sendOSC);
    }
    return nullptr;
}

std::unique_ptr<Behavior> Behavior::createWithClassIndex(int index, Swarm* swarm, bool sendOSC)
{
    if (index < 0 || index >= behaviorClasses().size())
        return nullptr;
    return createWithTemplate(behaviorClasses().at(index), swarm, std::nullopt, sendOSC);
}

std::unique_ptr<Behavior> Behavior::createWithClassIndex(int index, const std::shared_ptr<Neighborhood>& neighborhood,
                                                         Swarm* swarm, bool sendOSC)
{
    if (index < 0 || index >= neighborhoodBehaviorClasses().size())
        return nullptr;
    // Works on a copy, because the list is shared by the whole program and the replacement below
    // must not alter it for the next behaviour.
    BehaviorTemplate behaviorTemplate = neighborhoodBehaviorClasses().at(index);
    // With a space called "world", "position:space velocity" becomes "position:world velocity".
    behaviorTemplate.input.replace(QStringLiteral("space"), neighborhood->associatedSpace()->spaceName());
    return createWithTemplate(behaviorTemplate, neighborhood, swarm, std::nullopt, sendOSC);
}

std::unique_ptr<Behavior> Behavior::createWithTemplate(const BehaviorTemplate& behaviorTemplate,
                                                       const std::shared_ptr<Neighborhood>& neighborhood,
                                                       Swarm* swarm, const std::optional<QString>& behaviorName,
                                                       bool sendOSC)
{
    assert(neighborhood && "neighbourhood behaviour without a neighbourhood");
    // These two increments are the counterpart of the decrements in takeOutOfSwarm(); whoever adds
    // a way to create or end such a behaviour has to keep them paired.
    neighborhood->setBehaviorCount(neighborhood->behaviorCount() + 1);
    Space* space = neighborhood->associatedSpace().get();
    space->setBehaviorCount(space->behaviorCount() + 1);
    std::unique_ptr<Behavior> behavior(new Behavior(behaviorTemplate, swarm));
    behavior->associatedNeighborhood_ = neighborhood;  // counted above, so the destructor must see it
    behavior->build(behaviorName, sendOSC);
    return behavior;
}

void Behavior::build(const std::optional<QString>& behaviorName, bool sendOSC)
{
    // Two entries make one parameter: the 8 entries of BoundaryRepulsion give 4, while 10 entries
    // would give 5 and be cut to the 4 slots available.
    const int pairs = static_cast<int>(behaviorTemplate_.internal.size() / 2);
    numOfInternalParameter_ = std::min(pairs, kMaxParameters);

    OSCSender* sender = OSCSender::sharedOSCSender();
    const QString swarmName = owningSwarm_->swarmName();
    // This name bypasses the register, so several swarms can each have a behaviour called
    // "Acceleration" without a number being added.
    if (isAccelerationClass(behaviorTemplate_.name)) {
        // The swarm's own acceleration behaviour: one per swarm, always under the same name.
        behaviorName_ = behaviorName.value_or(QStringLiteral("Acceleration"));
        notRemovable_ = true;
        if (sendOSC)
            sender->sendCommand(QStringLiteral("/AddBehavior"), {swarmName, behaviorName_, behaviorTemplate_.name,
                                                                 behaviorTemplate_.input, behaviorTemplate_.output});
    } else {
        if (behaviorName) {
            // The call still matters for its side effect: once registered, the name is avoided by
            // the names generated later.
            validateBehaviorName(*behaviorName);  // a taken name is used all the same
            behaviorName_ = *behaviorName;
        } else {
            // The loop's test also registers the name it accepts. With "Damping" and "Damping1"
            // taken, it tries "Damping", then "Damping1", then "Damping2", which is free and stays
            // reserved.
            QString candidate = behaviorTemplate_.label;
            for (int i = 1; !validateBehaviorName(candidate); ++i)
                candidate = behaviorTemplate_.label + QString::number(i);
            behaviorName_ = candidate;
        }
        notRemovable_ = false;
        // Six arguments against the five of the other branch: the fixed word "Acceleration" is put
        // before the class name, which shifts the rest by one place.
        if (sendOSC)
            sender->sendCommand(QStringLiteral("/AddBehavior"),
                                {swarmName, behaviorName_, QStringLiteral("Acceleration"), behaviorTemplate_.name,
                                 behaviorTemplate_.input, behaviorTemplate_.output});
    }
    className_ = behaviorTemplate_.name;
    nameLabel_ = behaviorTemplate_.label;

    // From here on changed() reaches the view, so the setters below also fill it in. They need the
    // name and the parameter count, both settled above: the first goes into each message, the
    // second into the view's height.
    bindView();
    // Sends the "_active" parameter even when sendOSC is false, and after "/AddBehavior" when it
    // is true, so the name is announced before it is used.
    setActive(true);
    setShowInfo(false);

    // Pairs are read with a 1-based i: i = 1 takes entries 0 and 1, i = 2 takes entries 2 and 3.
    for (int i = 1; i <= numOfInternalParameter_; ++i) {
        const TemplateEntry& name = behaviorTemplate_.internal.at(static_cast<size_t>(2 * i - 2));
        const TemplateEntry& values = behaviorTemplate_.internal.at(static_cast<size_t>(2 * i - 1));
        // An entry of the wrong type gives a null pointer here, and the parameter then gets an
        // empty name or a default-constructed vector instead of an exception.
        const QString* nameText = std::get_if<QString>(&name);
        const Vector* valuesVector = std::get_if<Vector>(&values);
        // The name has to be stored before the send, which builds the address of the parameter
        // from it.
        setParameterName(i, nameText ? *nameText : QString());
        setParameterValues(i, valuesVector ? *valuesVector : Vector());
        // Storing a vector sends nothing, so the default goes out explicitly. The pointer must be
        // that of the stored copy, because sendParameter() finds the slot by address.
        sendParameter(parameterValues(i));
    }
}

void Behavior::bindView()
{
    Ui::BehaviorView& ui = *ui_;
    // clicked() is emitted for clicks but not for setChecked(), so showing the state in the view
    // does not come back here as a command.
    connect(ui.activeCheckBox, &QAbstractButton::clicked, this, [this](bool on) { setActive(on); });
    connect(ui.infoButton, &QAbstractButton::clicked, this, [this](bool on) { setShowInfo(on); });
    connect(ui.removeButton, &QAbstractButton::clicked, this, &Behavior::removeBehavior);
    const ParameterBoxes boxes = parameterBoxes(ui);
    for (int i = 0; i < kMaxParameters; ++i) {
        for (int k = 0; k < 3; ++k) {
            QDoubleSpinBox* box = boxes[i][k];
            // Typing 12.5 reports one value when the edit is finished instead of one per
            // keystroke, and so sends one message.
            box->setKeyboardTracking(false);
            const QString key = kDimKeys[k];
            // The view edits the component in place; the vector's observer sends the parameter.
            connect(box, &QDoubleSpinBox::valueChanged, this, [this, i, key](double value) {
                // The vector is looked up at the time of the edit: setParameterValues() replaces
                // the object in the slot, so a pointer captured when the view was bound would go
                // stale. A slot that is still empty ignores the edit.
                if (Vector* values = parameterValues_[i].get())
                    values->setValue(value, key);
            });
        }
    }
    // With the view as context object the connection ends when the view is destroyed, so the
    // widgets are not touched after that.
    connect(this, &Behavior::changed, guiView_.get(), [this] { showParameters(); });
}

void Behavior::showParameters()
{
    Ui::BehaviorView& ui = *ui_;
    ui.titleLabel->setText(behaviorName_);
    {
        const QSignalBlocker blocker(ui.activeCheckBox);
        ui.activeCheckBox->setChecked(active_);
    }
    {
        const QSignalBlocker blocker(ui.infoButton);
        ui.infoButton->setChecked(showInfo_);
    }
    ui.removeButton->setEnabled(!notRemovable_);
    ui.infoTextField->setText(infoText());

    QLabel* labels[kMaxParameters] = {ui.parameter1NameLabel, ui.parameter2NameLabel, ui.parameter3NameLabel,
                                      ui.parameter4NameLabel};
    const ParameterBoxes boxes = parameterBoxes(ui);
    for (int i = 0; i < kMaxParameters; ++i) {
        // Slots beyond the count are still written, with an empty name and zeros, but stay hidden.
        const bool used = i < numOfInternalParameter_;
        labels[i]->setVisible(used);
        labels[i]->setText(parameterNames_[i]);
        for (int k = 0; k < 3; ++k) {
            const Vector* values = parameterValues_[i].get();
            const std::optional<double> value = values ? values->valueForKey(kDimKeys[k]) : std::nullopt;
            QDoubleSpinBox* box = boxes[i][k];
            // A box is visible only if its slot is in use and the vector answers for that
            // component, so a parameter with fewer components shows fewer boxes.
            box->setVisible(used && value.has_value());
            // Otherwise setValue() would report a change, and the lambda from bindView() would
            // write the number, rounded to the box's decimals, back into the vector and send it.
            const QSignalBlocker blocker(box);
            box->setValue(value.value_or(0.0));
        }
    }
}

void Behavior::removeBehavior()
{
    // The view disables its button in this state; the test covers calls that arrive by another
    // way.
    if (notRemovable_) {
        cocoa::beep();
        return;
    }
    removeFromSwarm();
}

// release() hands the object from the unique_ptr to the event loop. Were it left in the pointer,
// it would be deleted at the end of the `if`, with its own button's signal possibly still being
// delivered.
void Behavior::removeFromSwarm()
{
    // The remove control that called us may still be on the stack.
    if (std::unique_ptr<Behavior> self = takeOutOfSwarm())
        self.release()->deleteLater();
}

std::unique_ptr<Behavior> Behavior::takeOutOfSwarm()
{
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/RemoveBehavior"),
                                              {owningSwarm_->swarmName(), behaviorName_});
    removeBehaviorName(behaviorName_);  // the acceleration behaviour's was never registered: only logged
    // After this, a write to one of the vectors no longer sends a parameter for a behaviour that
    // has just been announced as removed.
    stopObservingParameters();
    // Keeps this behaviour alive until its neighbourhood has been told.
    std::unique_ptr<Behavior> self = owningSwarm_->removeBehavior(this);
    // Set before the object can be destroyed, so the destructor leaves the space's count alone.
    removed_ = true;
    if (associatedNeighborhood_) {
        Neighborhood* neighborhood = associatedNeighborhood_.get();
        // The count stops at 0 rather than going negative.
        neighborhood->setBehaviorCount(neighborhood->behaviorCount() > 0 ? neighborhood->behaviorCount() - 1 : 0);
        Space* space = neighborhood->associatedSpace().get();
        space->setBehaviorCount(space->behaviorCount() > 0 ? space->behaviorCount() - 1 : 0);
    }
    return self;
}

void Behavior::addParameterWithName(const QString& name, const Vector& values)
{
    // Checked before anything changes: a fifth parameter leaves the count, the view and the slots
    // as they were.
    if (numOfInternalParameter_ >= kMaxParameters)
        return;
    cocoa::log(QStringLiteral("add parameter %1").arg(name));
    // The raised count doubles as the 1-based index of the new parameter: from 2 to 3 means index
    // 3, stored in slot 2. The view grows by one row to match.
    ++numOfInternalParameter_;
    setGuiSize();
    setParameterName(numOfInternalParameter_, name);
    setParameterValues(numOfInternalParameter_, values);
}

void Behavior::sendParameter(const Vector* values)
{
    // Compares addresses, not numbers, so two parameters with equal values stay distinct. The
    // message names behaviour and parameter joined by an underscore, such as "Damping_amount".
    // Null matches no slot, not even an empty one.
    for (int i = 0; i < kMaxParameters; ++i) {
        if (values && parameterValues_[i].get() == values) {
            OSCSender::sharedOSCSender()->sendCommand(
                QStringLiteral("/SetParameter"),
                {owningSwarm_->swarmName(), QStringLiteral("%1_%2").arg(behaviorName_, parameterNames_[i]), *values});
            return;
        }
    }
}

void Behavior::setActive(bool active)
{
    // There is no test for an unchanged value: setting the same state again sends it again.
    active_ = active;
    OSCSender::sharedOSCSender()->sendCommand(
        QStringLiteral("/SetParameter"), {owningSwarm_->swarmName(), QStringLiteral("%1_active").arg(behaviorName_), active_});
    emit changed();
}

QString Behavior::infoText() const
{
    // All three texts go in with one arg() call, so a "%2" inside a behaviour's name is not taken
    // for a placeholder.
    if (showInfo_)
        return QStringLiteral("\u2022 Behavior name: %1\n\u2022 Input: %2\n\u2022 Output: %3")
            .arg(behaviorName_, behaviorTemplate_.input, behaviorTemplate_.output);
    return QStringLiteral("\u2022 Behavior name: %1").arg(behaviorName_);
}

void Behavior::setShowInfo(bool showInfo)
{
    showInfo_ = showInfo;
    ui_->infoTextField->setText(infoText());
    // The height depends on showInfo_, so the flag has to be set first.
    setGuiSize();
    emit changed();
}

void Behavior::setGuiSize()
{
    // With two parameters the height is 25 * 2 + 0 + 55 = 105, and 135 once the information is
    // shown.
    const int extra = showInfo_ ? 30 : 0;
    const int height = kRowHeight * numOfInternalParameter_ + extra + 55;
    QWidget* view = guiView_.get();
    view->setGeometry(view->x(), view->y(), view->width(), height);

    // The info area is placed from the bottom edge: the text 5 above it, the toggle beside it.
    QLabel* info = ui_->infoTextField;
    // The text is 15 or 45 high. For two parameters its top is 105 - 5 - 15 = 85 when closed and
    // 135 - 5 - 45 = 85 when open, so it grows downwards and the rows above keep their place. The
    // button's bottom edge likewise stays at 100.
    const int infoHeight = extra + 15;
    info->setGeometry(info->x(), height - 5 - infoHeight, info->width(), infoHeight);
    QAbstractButton* button = ui_->infoButton;
    button->move(button->x(), height - (extra + 5) - button->height());

    // A view that is not in a stack yet, as during build(), has no such parent and skips this;
    // otherwise the stack must lay out its views again for the new height.
    if (auto* stack = qobject_cast<MultipleView*>(view->parentWidget()))
        stack->recalcView();
}

void Behavior::setAssociatedNeighborhood(const std::shared_ptr<Neighborhood>& neighborhood)
{
    // Only the pointer changes. The counts of the old and new neighbourhood and of their spaces
    // are the caller's business, since removal lowers those of whichever neighbourhood is set
    // here.
    associatedNeighborhood_ = neighborhood;
}

// Changes this copy only; the template's own name, which build() used for the messages, stays as
// it was.
void Behavior::setClassName(const QString& className) { className_ = className; }

void Behavior::setNameLabel(const QString& label) { nameLabel_ = label; }

void Behavior::setNotRemovable(bool notRemovable)
{
    notRemovable_ = notRemovable;
    // Lets the view enable or disable its remove button.
    emit changed();
}

const QString& Behavior::parameterName(int index) const
{
    // Index 1 is slot 0 and index 4 is slot 3; 0 is out of range. The same rule holds for the
    // three accessors below.
    assert(index >= 1 && index <= kMaxParameters && "behavior parameter index out of bounds");
    return parameterNames_[static_cast<size_t>(index - 1)];
}

void Behavior::setParameterName(int index, const QString& name)
{
    assert(index >= 1 && index <= kMaxParameters && "behavior parameter index out of bounds");
    // Sends nothing, but later sends of this parameter go out under the new name.
    parameterNames_[static_cast<size_t>(index - 1)] = name;
    emit changed();
}

Vector* Behavior::parameterValues(int index) const
{
    assert(index >= 1 && index <= kMaxParameters && "behavior parameter index out of bounds");
    // The pointer is borrowed, null for a slot never filled, and invalid once setParameterValues()
    // is called for the same index.
    return parameterValues_[static_cast<size_t>(index - 1)].get();
}

void Behavior::setParameterValues(int index, const Vector& values)
{
    assert(index >= 1 && index <= kMaxParameters && "behavior parameter index out of bounds");
    const size_t slot = static_cast<size_t>(index - 1);
    // The replaced vector goes, and its observers with it.
    observerTokens_[slot].clear();
    // Copies only the components, not the source's observers. The new vector is complete before
    // the old one is deleted, so passing the vector already in the slot works too.
    parameterValues_[slot] = std::make_unique<Vector>(values.values());
    Vector* stored = parameterValues_[slot].get();
    // One observer per component, so a write to one component sends the parameter once. Capturing
    // `stored` is sound because the observers belong to that vector and end with it.
    for (const QString& key : kDimKeys) {
        observerTokens_[slot].push_back(stored->addObserver(key, this, [this, stored](const QString&) {
            sendParameter(stored);
            emit changed();
        }));
    }
    emit changed();
}

void Behavior::stopObservingParameters()
{
    // The vectors themselves stay, so getters and the view keep working on the values; only the
    // reaction to a write is gone.
    for (size_t slot = 0; slot < parameterValues_.size(); ++slot) {
        if (Vector* values = parameterValues_[slot].get()) {
            for (int token : observerTokens_[slot])
                values->removeObserver(token);
        }
        observerTokens_[slot].clear();
    }
}
