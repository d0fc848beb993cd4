/*
 * Turns changes of visibility and colour into commands for the visualisation, keeps the row view
 * in step through change signals and runs the delayed re-show. The row's check box and colour
 * button use the same setters as other callers: each stores the value, sends it under the space's
 * name and then emits. showAgainLater() starts a timer that ends in setSpaceVisibility(true), and
 * setRemoved() shuts that path for good.
 */
#include "Space.h"

#include "Binding.h"
#include "GlobalSettings.h"
#include "OSCSender.h"
#include "Platform.h"
#include "ui_SpaceView.h"

Space::Space(unsigned index, const QString& name)
    : ui_(std::make_unique<Ui::SpaceView>()),
      guiView_(std::make_unique<QWidget>()),
      spaceName_(name.isEmpty() ? QStringLiteral("Neighborhood_%1").arg(index) : name),
      spaceType_(QStringLiteral("NTree"))
{
    ui_->setupUi(guiView_.get());
    showAgainTimer_.setSingleShot(true);
    showAgainTimer_.setInterval(100);
    connect(&showAgainTimer_, &QTimer::timeout, this, [this] { setSpaceVisibility(true); });

    // Goes through the setter so that the colour is sent as well as stored; the name it is sent
    // under is already set by the initialiser list.
    setSpaceColorData({1.0f, 0.0f, 0.0f, 1.0f});

    // Shown, not edited: the visualisation knows the space by this name from "/AddSpace" on.
    binding::bindLabel(ui_->nameLabel, this, &Space::spaceNameChanged, [this] { return spaceName_; });
    binding::bindCheckBox(ui_->visibleCheckBox, this, &Space::spaceVisibilityChanged,
                          [this] { return spaceVisibility_; }, [this](bool visible) { setSpaceVisibility(visible); });
    binding::bindColorButton(ui_->colorButton, this, &Space::spaceColorDataChanged,
                             [this] { return spaceColorData_; }, [this](const Color& c) { setSpaceColorData(c); });
    connect(ui_->removeButton, &QPushButton::clicked, this, &Space::removeSpace);
}

Space::~Space() = default;

void Space::removeSpace() { GlobalSettings::sharedGlobalSettings()->removeSpace(this); }

void Space::setSpaceName(const QString& name)
{
    if (nameIsFixed_ && name != spaceName_) {
        cocoa::beep();
        emit spaceNameChanged();  // the row shows the name that stays
        return;
    }
    spaceName_ = name;
    emit spaceNameChanged();
}

void Space::setSpaceVisibility(bool visible)
{
    spaceVisibility_ = visible;
    if (visible)
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/ShowSpace"), {spaceName_, spaceColorData_});
    else
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/HideSpace"), {spaceName_});
    emit spaceVisibilityChanged();
}

void Space::setSpaceColorData(const Color& colour)
{
    spaceColorData_ = colour;
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/SetSpaceColor"), {spaceName_, spaceColorData_});
    emit spaceColorDataChanged();
}

void Space::setBehaviorCount(unsigned count)
{
    behaviorCount_ = count;
    emit behaviorCountChanged();
}

void Space::showAgainLater()
{
    // Starting a running timer restarts it, so repeated requests merge: asked for at 0 and 60 ms,
    // the space is shown once, at about 160 ms.
    if (!removed_)
        showAgainTimer_.start();
}

void Space::setRemoved()
{
    // The flag turns away later requests and the stop drops one already counting; either alone
    // would let a removed space reappear.
    removed_ = true;
    showAgainTimer_.stop();
}
