/*
 * Holds the list of swarms and keeps the window in step with it. A swarm's position in the list is
 * also the id of its button and the selected index, so each change to the list rebuilds the
 * buttons before a selection is made. The window shows one swarm's view at a time, borrowed from
 * that swarm and detached before the swarm goes. Changes of the output sender are passed on to the
 * swarms in list order.
 */
#include "Simulation.h"

#include "GlobalSettings.h"
#include "Platform.h"
#include "Swarm.h"
#include "ui_Simulation.h"

#include <QButtonGroup>
#include <QEvent>
#include <QPushButton>

#include <algorithm>
#include <cassert>
#include <functional>

namespace {

// Keeps the current swarm's view sized to the area when the window is resized.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QWidget* watched, std::function<void()> onResize)
        : QObject(watched), watched_(watched), onResize_(std::move(onResize))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == watched_ && event->type() == QEvent::Resize)
            onResize_();
        // Only observes: the watched widget still handles its own resize.
        return false;
    }

private:
    QWidget* watched_;
    std::function<void()> onResize_;
};

}  // namespace

Simulation::Simulation() : ui_(std::make_unique<Ui::Simulation>()), simulationWindow_(std::make_unique<QWidget>())
{
    ui_->setupUi(simulationWindow_.get());
    swarmButtonMatrix_ = new QButtonGroup(simulationWindow_.get());
    swarmButtonMatrix_->setExclusive(true);
    // The id is the swarm's position in the list, as given in updateButtonMatrix, so it can be
    // used as the index directly.
    connect(swarmButtonMatrix_, &QButtonGroup::idClicked, this, [this](int id) { setSelectedSwarmIndex(id); });
    connect(ui_->addSwarmButton, &QPushButton::clicked, this, [this] { addDefaultSwarm(); });
    connect(ui_->removeSwarmButton, &QPushButton::clicked, this, &Simulation::removeSwarm);
    // Owned by the watched area through Qt's parent link, so it is not deleted by hand.
    new ResizeWatcher(ui_->simulationView, [this] { placeCurrentSwarmView(); });
    // awakeFromNib
    globalSwarmIndex_ = 0;
    updateButtonMatrix();
}

Simulation::~Simulation()
{
    // The swarms' views and sheets live in the window: the swarms go first.
    setCurrentSwarmGUIView(nullptr);
    swarmsArray_.clear();
}

QWidget* Simulation::simulationView() const { return ui_->simulationView; }

QString Simulation::currentSwarmName() const { return ui_->currentSwarmNameTextField->text(); }

QList<Swarm*> Simulation::swarmsArray() const
{
    QList<Swarm*> swarms;
    for (const auto& swarm : swarmsArray_)
        swarms.append(swarm.get());
    return swarms;
}

// Returns a pointer that the list keeps owning, or null with a beep once kMaxSwarms is reached. A
// given name is taken as it is, without a check for duplicates, but still uses up an index.
Swarm* Simulation::addSwarmWithName(const std::optional<QString>& name)
{
    if (swarmsArray_.size() >= static_cast<size_t>(kMaxSwarms)) {
        cocoa::beep();
        return nullptr;
    }
    followSettings();
    ++globalSwarmIndex_;
    // Swarms loaded from a file may carry default names: skip those, since two swarms of one
    // name would be one swarm to the visualisation.
    const auto nameInUse = [this](int32_t index) {
        const QString candidate = index == 1 ? QStringLiteral("swarm") : QStringLiteral("swarm%1").arg(index);
        return std::any_of(swarmsArray_.begin(), swarmsArray_.end(),
                           [&](const std::unique_ptr<Swarm>& s) { return s->swarmName() == candidate; });
    };
    // With a loaded swarm called "swarm2" at index 1, the next default swarm starts at 2, finds
    // that name taken and gets 3. Index 1 stands for plain "swarm".
    while (!name && nameInUse(globalSwarmIndex_))
        ++globalSwarmIndex_;
    auto swarm = std::make_unique<Swarm>(static_cast<unsigned>(globalSwarmIndex_));
    // Named before the selection below, which copies the name into the window's text field.
    if (name)
        swarm->setSwarmName(*name);
    Swarm* added = swarm.get();
    swarmsArray_.push_back(std::move(swarm));
    // The buttons come first, because the selection checks the new swarm's button.
    updateButtonMatrix();
    setSelectedSwarmIndex(static_cast<int32_t>(swarmsArray_.size()) - 1);
    emit swarmsChanged();
    return added;
}

Swarm* Simulation::addDefaultSwarm()
{
    Swarm* swarm = addSwarmWithName();
    if (!swarm)
        return nullptr;
    // These three steps belong to the default swarm alone; addSwarmWithName only creates, lists
    // and selects.
    swarm->addToSimulation();
    swarm->setDefaultProperties();
    swarm->initNeighborhoods();
    return swarm;
}

void Simulation::removeSwarm()
{
    if (swarmsArray_.empty()) {
        cocoa::beep();
        return;
    }
    const int checked = swarmButtonMatrix_->checkedId();
    // checkedId is -1 when no button is checked, and then the selected index serves. The upper
    // bound keeps the position inside the list.
    const size_t position =
        std::min(static_cast<size_t>(checked >= 0 ? checked : selectedSwarmIndex_), swarmsArray_.size() - 1);
    Swarm* swarm = swarmsArray_.at(position).get();
    // Called while the swarm is still alive and listed; its view is then taken out of the window
    // before erase destroys it.
    swarm->removeFromSimulation();
    if (currentSwarmGUIView_ == swarm->guiView())
        setCurrentSwarmGUIView(nullptr);
    swarmsArray_.erase(swarmsArray_.begin() + static_cast<std::ptrdiff_t>(position));
    if (swarmsArray_.empty())
        globalSwarmIndex_ = 0;
    updateButtonMatrix();
    // Selects the one before: of three swarms, removing index 1 selects 0. Removing index 0 asks
    // for -1, which is raised to 0, the swarm that moved up. With none left, this clears the name
    // field.
    setSelectedSwarmIndex(selectedSwarmIndex_ - 1);
    emit swarmsChanged();
}

void Simulation::setSelectedSwarmIndex(int32_t index)
{
    // A negative index is raised to 0; one beyond the end is the caller's error and trips the
    // assertion below.
    selectedSwarmIndex_ = std::max(index, 0);
    setCurrentSwarmGUIView(nullptr);
    if (!swarmsArray_.empty()) {
        assert(static_cast<size_t>(selectedSwarmIndex_) < swarmsArray_.size() && "swarm index out of bounds");
        Swarm* swarm = swarmsArray_.at(static_cast<size_t>(selectedSwarmIndex_)).get();
        setCurrentSwarmGUIView(swarm->guiView());
        ui_->currentSwarmNameTextField->setText(QStringLiteral("\u2022 Swarm Name: %1").arg(swarm->swarmName()));
        if (QAbstractButton* button = swarmButtonMatrix_->button(selectedSwarmIndex_))
            button->setChecked(true);
    } else {
        ui_->currentSwarmNameTextField->clear();
    }
    ui_->simulationView->update();
}

// Takes the old view out without deleting it, since it belongs to its swarm. Null leaves the area
// empty.
void Simulation::setCurrentSwarmGUIView(QWidget* view)
{
    if (currentSwarmGUIView_ && currentSwarmGUIView_ != view) {
        currentSwarmGUIView_->hide();
        currentSwarmGUIView_->setParent(nullptr);
    }
    currentSwarmGUIView_ = view;
    if (currentSwarmGUIView_) {
        // setParent hides the view, so it is placed first and shown last.
        currentSwarmGUIView_->setParent(ui_->simulationView);
        placeCurrentSwarmView();
        currentSwarmGUIView_->show();
    }
}

// At the bottom of the area, as wide as it, leaving the controls' height above it.
void Simulation::placeCurrentSwarmView()
{
    if (!currentSwarmGUIView_)
        return;
    const QWidget* area = ui_->simulationView;
    currentSwarmGUIView_->setGeometry(0, kControlsHeight, area->width(), area->height() - kControlsHeight);
}

// One row of cells of one size, side by side, and the row sized to hold them.
void Simulation::updateButtonMatrix()
{
    // Rebuilt from nothing, so the ids run from 0 without gaps again after a removal.
    for (QAbstractButton* button : swarmButtonMatrix_->buttons()) {
        swarmButtonMatrix_->removeButton(button);
        delete button;
    }
    QWidget* row = ui_->swarmButtonRow;
    int x = 0;
    int height = 0;
    for (size_t i = 0; i < swarmsArray_.size(); ++i) {
        auto* button = new QPushButton(QString::number(swarmsArray_[i]->swarmIndex()), row);
        button->setCheckable(true);
        const QSize cell(kSwarmButtonWidth, button->sizeHint().height());
        button->setGeometry(QRect(QPoint(x, 0), cell));
        button->show();
        swarmButtonMatrix_->addButton(button, static_cast<int>(i));
        x += cell.width() + kSwarmButtonSpacing;
        height = std::max(height, cell.height());
    }
    // Each cell added a spacing after itself, so the last one is taken off: three cells leave
    // three widths and two spacings. An empty row would come out negative and is held at 0.
    row->resize(std::max(x - kSwarmButtonSpacing, 0), height);
}

void Simulation::resetSimulation()
{
    for (QAbstractButton* button : swarmButtonMatrix_->buttons()) {
        swarmButtonMatrix_->removeButton(button);
        delete button;
    }
    // Detached before the swarms are cleared, since the view belongs to one of them.
    setCurrentSwarmGUIView(nullptr);
    ui_->currentSwarmNameTextField->clear();
    // All swarms stop observing before the first is destroyed.
    for (const auto& swarm : swarmsArray_)
        swarm->stopObservingSpaces();
    // No space comes back visible into a cleared visualisation.
    if (followedSettings_)
        followedSettings_->cancelDelayedSpaceShows();
    swarmsArray_.clear();
    globalSwarmIndex_ = 0;
    selectedSwarmIndex_ = 0;
    emit swarmsChanged();
}

void Simulation::followSettings()
{
    GlobalSettings* settings = GlobalSettings::sharedGlobalSettings();
    // Connects once for each settings object. A second connection to the same one would make every
    // sender change resend everything twice; settings created afresh after destroy() need a
    // connection of their own.
    if (followedSettings_ == settings)
        return;
    followedSettings_ = settings;
    connect(settings, &GlobalSettings::oscSenderDidChange, this, &Simulation::senderDidChange);
}

void Simulation::senderDidChange()
{
    const QString info = followedSettings_ ? followedSettings_->oscSenderInfoString() : QString();
    for (const auto& swarm : swarmsArray_) {
        // Each swarm resends its state because the new sender has not had it, and then shows the
        // new address.
        swarm->sendStatusForAllParameters();
        swarm->setOscSenderInfoString(info);
    }
}
