/*
 * Keeps the visualisation's record of one swarm in one space in step with the settings held here.
 * A setter stores its value, sends the complete set if the neighbourhood is active, and emits
 * changed, to which the controls are bound. The behaviour count decides whether it is active.
 */
#include "Neighborhood.h"

#include "Binding.h"
#include "OSCSender.h"
#include "Space.h"
#include "Swarm.h"
#include "ui_NeighborhoodView.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <limits>

void NeighborhoodParameterView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Fills just the area to be repainted; the alpha of 0.2 lets what lies behind show through.
    painter.fillRect(event->rect(), QColor::fromRgbF(0.4f, 0.7f, 0.9f, 0.2f));
}

Neighborhood::Neighborhood(std::shared_ptr<Space> space, Swarm* swarm)
    : owningSwarm_(swarm),
      associatedSpace_(std::move(space)),
      ui_(std::make_unique<Ui::NeighborhoodView>())
{
    auto view = std::make_unique<NeighborhoodParameterView>();
    ui_->setupUi(view.get());
    guiView_ = std::move(view);
    // Inactive, so these wait for the assignment below.
    setExposed(true);
    setSearchRadius(1.7f);
    setMaxNeighbors(4);

    ui_->spaceNameLabel->setText(associatedSpace_->spaceName());
    connect(associatedSpace_.get(), &Space::spaceNameChanged, this,
            [this] { ui_->spaceNameLabel->setText(associatedSpace_->spaceName()); });
    binding::bindCheckBox(ui_->exposedCheckBox, this, &Neighborhood::changed, [this] { return exposed_; },
                          [this](bool exposed) { setExposed(exposed); });
    binding::bindDoubleSpinBox(ui_->searchRadiusSpinBox, this, &Neighborhood::changed,
                               [this] { return searchRadius_; },
                               [this](double radius) { setSearchRadius(static_cast<float>(radius)); });
    binding::bindSpinBox(ui_->maxNeighborsSpinBox, this, &Neighborhood::changed,
                         [this] { return static_cast<int>(maxNeighbors_); },
                         [this](int count) { setMaxNeighbors(count); });

    // Sends a single command with the three values set above. Activated before them, the object
    // would send four.
    setActive(true);
}

Neighborhood::~Neighborhood() = default;

void Neighborhood::setBehaviorCount(unsigned count)
{
    behaviorCount_ = count;
    // Passed on even if the state stays the same: going from 1 to 2 behaviours sends the
    // assignment again.
    setActive(count != 0);
}

void Neighborhood::setActive(bool active)
{
    active_ = active;
    if (active_)
        sendAssignParameters();
    else
        sendRemoveParameters();
    emit changed();
}

void Neighborhood::setExposed(bool exposed)
{
    exposed_ = exposed;
    if (active_)
        sendAssignParameters();
    emit changed();
}

void Neighborhood::setSearchRadius(float radius)
{
    searchRadius_ = radius;
    if (active_)
        sendAssignParameters();
    emit changed();
}

void Neighborhood::setMaxNeighbors(int64_t count)
{
    // Sent as a signed 32-bit integer: keep it where it reads back the same.
    const int64_t limit = std::numeric_limits<int32_t>::max();
    // Clamped while still 64 bits wide: -3 becomes 0 and 5000000000 becomes 2147483647, so neither
    // cast can wrap.
    maxNeighbors_ = static_cast<unsigned>(std::clamp<int64_t>(count, 0, limit));
    if (active_)
        sendAssignParameters();
    emit changed();
}

// Does not look at active_ itself; the setters test it before calling.
void Neighborhood::sendAssignParameters()
{
    Space* space = associatedSpace_.get();
    // Read before the space is hidden, so that a space already invisible is neither hidden nor
    // scheduled to reappear.
    const bool wasVisible = space->spaceVisibility();
    // The assignment is made while the space is not drawn.
    if (wasVisible)
        space->setSpaceVisibility(false);
    OSCSender::sharedOSCSender()->sendCommand(
        QStringLiteral("/AssignNeighbors"),
        {owningSwarm_->swarmName(), QStringLiteral("position"), space->spaceName(), int32_t(exposed_ ? 1 : 0),
         searchRadius_, static_cast<int32_t>(maxNeighbors_)});
    if (wasVisible)
        space->showAgainLater();
}

// Names the tie by the same swarm, "position" and space name that the assignment used, so it needs
// none of the settings.
void Neighborhood::sendRemoveParameters()
{
    OSCSender::sharedOSCSender()->sendCommand(
        QStringLiteral("/RemoveNeighbors"),
        {owningSwarm_->swarmName(), QStringLiteral("position"), associatedSpace_->spaceName()});
}
