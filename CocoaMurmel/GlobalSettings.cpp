/*
 * Keeps the global settings of the simulation (window colour, rate, display rotation, OSC sender,
 * recording options) and the list of spaces in one shared object, together with the panel that
 * edits them. An edit in the panel goes through a setter, which stores the value, sends an OSC
 * command where the visualisation has to know, and emits a change signal that the panel's bindings
 * are connected to. The rotation takes another path: its components are observed, and the observer
 * sends the command and emits the signal. Creation has a fixed order: the defaults come first,
 * then the rotation and its observers, then the bindings that read it.
 */
#include "GlobalSettings.h"

#include "Binding.h"
#include "MultipleView.h"
#include "OSCSender.h"
#include "Platform.h"
#include "Space.h"
#include "degreesToRadians.h"
#include "ui_GlobalSettings.h"

#include <QCoreApplication>
#include <QScrollArea>

#include <arpa/inet.h>

#include <algorithm>

namespace {

// Set by sharedGlobalSettings() on first use and deleted by destroy(); the rotation observers also
// reach the object through it, since they capture nothing.
GlobalSettings* instance = nullptr;

// Numbers new spaces; back to 1 when the space list has been emptied.
unsigned spaceCounter = 1;

// The order matters: bindPanel() pairs these keys by index with the three rotation spin boxes.
const QString kRotationKeys[] = {QStringLiteral("dim1"), QStringLiteral("dim2"), QStringLiteral("dim3")};

// Tests one dot-separated part of a host name. An empty label fails, so names with a leading,
// trailing or doubled dot are refused: "host." splits into "host" and "".
bool isHostLabel(const QString& label)
{
    if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
        return false;
    for (QChar c : label) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-')))
            return false;
    }
    return true;
}

}  // namespace

GlobalSettings* GlobalSettings::sharedGlobalSettings()
{
    if (!instance) {
        // The pointer is set before awakeFromNib() runs, so a call to sharedGlobalSettings() made
        // during the set-up gets this object and does not start a second one.
        instance = new GlobalSettings;
        instance->awakeFromNib();
        // Only now do the space list and the rotation exist.
        instance->rotation_ = std::make_unique<Vector>(Vector::vector3dWithValues(0.0, 0.0, 0.0));
        for (const QString& key : kRotationKeys) {
            // Any component's change sends the whole vector, not just the component that changed.
            instance->rotation_->addObserver(key, instance, [](const QString&) {
                OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/AnimateDisplayOrientation"),
                                                          {*instance->rotation_});
                emit instance->rotationChanged();
            });
        }
        // Has to come after the rotation is made, because the spin boxes' getters dereference
        // rotation_.
        instance->bindPanel();
    }
    return instance;
}

// Resets the space numbering as well, so a later sharedGlobalSettings() starts from the same state
// as the first one. References and pointers to the old object are invalid afterwards.
void GlobalSettings::destroy()
{
    delete instance;
    instance = nullptr;
    spaceCounter = 1;
}

GlobalSettings::GlobalSettings()
    : ui_(std::make_unique<Ui::GlobalSettings>()), globalSettingsPanel_(std::make_unique<QWidget>())
{
    // setupUi() creates the widgets, so spacesView_ can be taken from ui_ only after it.
    ui_->setupUi(globalSettingsPanel_.get());
    globalSettingsPanel_->setWindowFlag(Qt::Tool);
    spacesView_ = ui_->spacesView;
}

GlobalSettings::~GlobalSettings()
{
    // Cancelled here because a space can outlive this object through other shared owners, and its
    // delayed show would then still be waiting.
    for (const std::shared_ptr<Space>& space : spacesArray_)
        space->cancelShowAgain();
    // The space rows belong to their spaces, which neighbourhoods may keep beyond the panel.
    spacesView_->setSubviews({});
}

// Runs before rotation_ exists, so nothing called from here may use it without a check. The
// defaults are also sent to the visualisation, since resetSettings() goes through the sending
// setters.
void GlobalSettings::awakeFromNib()
{
    resetSettings();
    setImageDirectory(QCoreApplication::applicationDirPath());
    setNumOfFrames(1);
}

void GlobalSettings::bindPanel()
{
    Ui::GlobalSettings& ui = *ui_;
    binding::bindColorButton(ui.displayColorButton, this, &GlobalSettings::windowColorDataChanged,
                             [this] { return windowColorData_; }, [this](const Color& c) { setWindowColorData(c); });
    binding::bindDoubleSpinBox(ui.simulationRateSpinBox, this, &GlobalSettings::simulationRateChanged,
                               [this] { return simulationRate_; },
                               [this](double rate) { setSimulationRate(static_cast<float>(rate)); });
    QDoubleSpinBox* rotationBoxes[] = {ui.rotation1SpinBox, ui.rotation2SpinBox, ui.rotation3SpinBox};
    for (int i = 0; i < 3; ++i) {
        // A copy for each pass of the loop, captured by value, because the lambdas are called long
        // after the loop has ended.
        const QString key = kRotationKeys[i];
        // The box shows the transformed value while rotation_ keeps the untransformed one; the
        // setter applies the reverse transform. Writing to rotation_ is enough, as its observer
        // sends the command and emits rotationChanged().
        binding::bindDoubleSpinBox(
            rotationBoxes[i], this, &GlobalSettings::rotationChanged,
            [this, key] { return degreesToRadians::transformedValue(float(rotation_->valueForKey(key).value_or(0.0))); },
            [this, key](double degrees) {
                rotation_->setValue(degreesToRadians::reverseTransformedValue(static_cast<float>(degrees)), key);
            });
    }
    connect(ui.resetRotationButton, &QPushButton::clicked, this, &GlobalSettings::resetRotation);
    connect(ui.addSpaceButton, &QPushButton::clicked, this, [this] { addDefaultSpace(); });
    spacesView_->followWidthOf(ui.spacesScrollArea->viewport());

    binding::bindLabel(ui.senderNameLabel, this, &GlobalSettings::oscSenderChanged, [this] { return oscSenderName_; });
    binding::bindLineEdit(ui.senderAddressEdit, this, &GlobalSettings::oscSenderChanged,
                          [this] { return oscSenderAddress_; },
                          [this](const QString& address) { setOscSenderAddress(address.trimmed()); });
    binding::bindSpinBox(ui.senderPortSpinBox, this, &GlobalSettings::oscSenderChanged,
                         [this] { return oscSenderPort_; }, [this](int port) { setOscSenderPort(port); });

    binding::bindLabel(ui.imageDirectoryLabel, this, &GlobalSettings::imageDirectoryChanged,
                       [this] { return imageDirectory_; });
    connect(ui.chooseDirectoryButton, &QPushButton::clicked, this, &GlobalSettings::openRecordingDirectory);
    binding::bindSpinBox(ui.numOfFramesSpinBox, this, &GlobalSettings::numOfFramesChanged,
                         [this] { return numOfFrames_; }, [this](int frames) { setNumOfFrames(frames); });
    connect(ui.grabImagesButton, &QPushButton::clicked, this, &GlobalSettings::grabImages);
    // The recording state is an integer flag; the box maps it to on or off and writes back 1 or 0.
    binding::bindCheckBox(ui.recordingCheckBox, this, &GlobalSettings::recordingChanged,
                          [this] { return recording_ != 0; }, [this](bool on) { setRecording(on ? 1 : 0); });
}

// Sends the colour and rate even when they already have these values, because their setters do not
// compare. That lets a reset bring the visualisation to the defaults too.
void GlobalSettings::resetSettings()
{
    setWindowColorData({1.0f, 1.0f, 1.0f, 1.0f});
    setSimulationRate(10.0f);
    // Null during the first call, which awakeFromNib() makes before the rotation is created.
    if (rotation_) {
        for (const QString& key : kRotationKeys)
            rotation_->setValue(0.0, key);
    }
    // Stored directly, not through the setters: those return early on an equal value and would
    // then send no "/AddSender", and on a different one they would first send "/RemoveSender".
    oscSenderName_ = QStringLiteral("sender");
    oscSenderAddress_ = QStringLiteral("127.0.0.1");
    oscSenderPort_ = 7500;
    sendAddSender();
    emit oscSenderChanged();
    // Both equal the values just stored, so they send nothing.
    setOscSenderAddress(QStringLiteral("127.0.0.1"));
    setOscSenderPort(7500);
}

void GlobalSettings::showPanel()
{
    globalSettingsPanel_->show();
    globalSettingsPanel_->raise();
    globalSettingsPanel_->activateWindow();
}

void GlobalSettings::resetRotation()
{
    for (const QString& key : kRotationKeys)
        rotation_->setValue(0.0, key);
    // Sent in addition to what the observers send with "/AnimateDisplayOrientation" while the
    // components are set, and after it, so the zero orientation is the last command.
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/SetDisplayOrientation"),
                                              {Vector::vector3dWithValues(0.0, 0.0, 0.0)});
}

QString GlobalSettings::imagePath() const
{
    // Both values go into one arg() call, which replaces the markers in a single pass; with two
    // chained calls, a "%2" inside the directory name would be taken for the second marker.
    return QStringLiteral("%1/image%2").arg(imageDirectory_, dateString());
}

void GlobalSettings::grabImages()
{
    cocoa::log(QStringLiteral("grab %1 images").arg(numOfFrames_));
    // More than one frame is recorded as a movie with a frame count. A count of 1 or less asks for
    // a single image.
    if (numOfFrames_ > 1)
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/StartRecordMovie"), {imagePath(), numOfFrames_});
    else
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/SaveImage"), {imagePath()});
}

void GlobalSettings::openRecordingDirectory()
{
    cocoa::OpenPanelRequest request;
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.directory = imageDirectory_;
    // No folder in the answer leaves the current directory as it is.
    if (const std::optional<QString> folder = cocoa::runOpenPanel(request))
        setImageDirectory(*folder);
}

// Sends no "/AddSpace", unlike addDefaultSpace(), because the space already exists on the
// visualisation's side.
std::shared_ptr<Space> GlobalSettings::addSpaceWithName(const QString& name)
{
    // Named at once, so that its colour goes to the space the visualisation restored, not to a
    // default name that may belong to no space or to another one.
    auto space = std::make_shared<Space>(spaceCounter++, name);
    space->fixName();  // the visualisation restored it under this name
    spacesArray_.append(space);
    updateSpacesView();
    emit spacesDidChange(QStringLiteral("add"), space);
    return space;
}

std::shared_ptr<Space> GlobalSettings::addDefaultSpace()
{
    // Spaces restored from a file may already carry default names: skip those, since two spaces
    // of one name would be one space to the visualisation.
    const auto nameInUse = [this](const QString& name) {
        return std::any_of(spacesArray_.begin(), spacesArray_.end(),
                           [&](const std::shared_ptr<Space>& s) { return s->spaceName() == name; });
    };
    // If spaceCounter is 1 and a restored space is called "Neighborhood_1", the loop moves on to
    // 2; the new space then takes 2 and leaves the counter at 3.
    while (nameInUse(QStringLiteral("Neighborhood_%1").arg(spaceCounter)))
        ++spaceCounter;
    auto space = std::make_shared<Space>(spaceCounter++);
    spacesArray_.append(space);
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/AddSpace"),
                                              {space->spaceName(), space->spaceType(), int32_t(3)});
    // The name is fixed only after "/AddSpace" has carried it to the visualisation.
    space->fixName();
    updateSpacesView();
    emit spacesDidChange(QStringLiteral("add"), space);
    return space;
}

// The pointer serves only to find the entry, so one that is not in the list is ignored. A space
// that still has behaviours stays, with a beep.
void GlobalSettings::removeSpace(Space* space)
{
    const auto found = std::find_if(spacesArray_.begin(), spacesArray_.end(),
                                    [space](const std::shared_ptr<Space>& s) { return s.get() == space; });
    if (found == spacesArray_.end())
        return;
    // Behaviours would be left pointing at a neighbourhood that is gone.
    if ((*found)->behaviorCount() > 0) {
        cocoa::beep();
        return;
    }
    const std::shared_ptr<Space> removed = *found;  // alive until the swarms have been told
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/RemoveSpace"), {removed->spaceName()});
    removed->setRemoved();
    spacesArray_.erase(found);
    updateSpacesView();
    if (spacesArray_.isEmpty())
        spaceCounter = 1;
    emit spacesDidChange(QStringLiteral("remove"), removed);
}

// Clears the list without the checks and notices of removeSpace(): behaviours do not stop it, no
// "/RemoveSpace" is sent here and no spacesDidChange() is emitted.
void GlobalSettings::removeAllSpaces()
{
    for (const std::shared_ptr<Space>& space : spacesArray_)
        space->setRemoved();
    spacesArray_.clear();
    updateSpacesView();
    spaceCounter = 1;
}

// Lets a caller add or remove several spaces and have the rows rebuilt once, on release. It is a
// flag, not a count, so the first call with false ends the hold however often it was set.
void GlobalSettings::setSpacesViewHeld(bool held)
{
    spacesViewHeld_ = held;
    if (!held)
        updateSpacesView();
}

void GlobalSettings::updateSpacesView()
{
    if (spacesViewHeld_) {
        // The rows wait, but whether there are spaces is still reported at once.
        setHasSpaces(!spacesArray_.isEmpty());
        return;
    }
    QList<QWidget*> views;
    for (const std::shared_ptr<Space>& space : spacesArray_)
        views.append(space->guiView());
    spacesView_->setSubviews(views);
    setHasSpaces(!spacesArray_.isEmpty());
}

void GlobalSettings::cancelDelayedSpaceShows()
{
    for (const std::shared_ptr<Space>& space : spacesArray_)
        space->cancelShowAgain();
}

void GlobalSettings::setHasSpaces(bool hasSpaces)
{
    hasSpaces_ = hasSpaces;
    emit hasSpacesChanged();
}

void GlobalSettings::setWindowColorData(const Color& colour)
{
    windowColorData_ = colour;
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/SetDisplayColor"), {windowColorData_});
    emit windowColorDataChanged();
}

void GlobalSettings::setSimulationRate(float rate)
{
    simulationRate_ = rate;
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/SetSimulationRate"), {simulationRate_});
    emit simulationRateChanged();
}

void GlobalSettings::setOscSenderName(const QString& name)
{
    oscSenderName_ = name;
    emit oscSenderChanged();
}

void GlobalSettings::sendAddSender()
{
    OSCSender::sharedOSCSender()->sendCommand(
        QStringLiteral("/AddSender"),
        {oscSenderName_, oscSenderAddress_, oscSenderPort_, QStringLiteral("UDP"), QStringLiteral("OSC")});
}

// Changes the sender by removing it and adding it again. The order matters: "/RemoveSender" must
// go out before store() runs, and "/AddSender" after it, so that it carries the new values.
// oscSenderDidChange() is emitted from here alone, so a reset does not raise it.
void GlobalSettings::replaceSender(const std::function<void()>& store)
{
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/RemoveSender"), {oscSenderName_});
    store();
    sendAddSender();
    emit oscSenderChanged();
    emit oscSenderDidChange();
}

void GlobalSettings::setOscSenderAddress(const QString& address)
{
    // Besides avoiding needless traffic, this keeps the sender from being removed and added again
    // when the panel writes back the value it shows.
    if (address == oscSenderAddress_)
        return;
    if (!isValidSenderAddress(address)) {
        cocoa::beep();
        emit oscSenderChanged();  // the panel shows the address that stays
        return;
    }
    replaceSender([&] { oscSenderAddress_ = address; });
}

void GlobalSettings::setOscSenderPort(int32_t port)
{
    if (port == oscSenderPort_)
        return;
    if (!isValidSenderPort(port)) {
        cocoa::beep();
        // Makes the panel show the port that stays, as for a refused address.
        emit oscSenderChanged();
        return;
    }
    replaceSender([&] { oscSenderPort_ = port; });
}

// Stores nothing new, but still removes and adds the sender. The setters cannot do this, since
// they return early on an unchanged value.
void GlobalSettings::resendSender()
{
    replaceSender([] {});
}

QString GlobalSettings::oscSenderInfoString() const
{
    return QStringLiteral("IP : %1 / Port : %2").arg(oscSenderAddress_, QString::number(oscSenderPort_));
}

bool GlobalSettings::isValidSenderPort(int64_t port) { return port >= 1 && port <= 65535; }

// An IPv4 or IPv6 address, or a host name of letters, digits and hyphens in dot-separated labels
// whose last label is not all digits (so "300.1.2.3" is no host name either). Nothing is looked up.
bool GlobalSettings::isValidSenderAddress(const QString& address)
{
    const QByteArray bytes = address.toUtf8();
    in_addr v4;
    in6_addr v6;
    // Numeric addresses are tried first, because an IPv4 address would fail the digit test on its
    // last label and the colons of an IPv6 address would fail the label test.
    if (inet_pton(AF_INET, bytes.constData(), &v4) == 1 || inet_pton(AF_INET6, bytes.constData(), &v6) == 1)
        return true;
    if (address.isEmpty() || address.size() > 253)
        return false;
    const QStringList labels = address.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (!isHostLabel(label))
            return false;
    }
    bool allDigits = true;
    for (QChar c : labels.last())
        allDigits = allDigits && c.isDigit();
    return !allDigits;
}

void GlobalSettings::setImageDirectory(const QString& directory)
{
    imageDirectory_ = directory;
    emit imageDirectoryChanged();
}

// Sends a command on every call, even when the state stays the same. Here "/StartRecordMovie"
// carries no frame count, unlike in grabImages(), and the recording is ended by
// "/StopRecordMovie".
void GlobalSettings::setRecording(int32_t recording)
{
    recording_ = recording;
    if (recording_ != 0)
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/StartRecordMovie"), {imagePath()});
    else
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/StopRecordMovie"));
    emit recordingChanged();
}

void GlobalSettings::setNumOfFrames(int32_t frames)
{
    numOfFrames_ = frames;
    emit numOfFramesChanged();
}

// The text starts with an underscore, which separates it from "image" in imagePath().
QString GlobalSettings::dateString() const
{
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("_yyyyMMdd_HH:mm:ss"));
}

// Replaces the time source of dateString(); an empty function brings back the system time.
void GlobalSettings::setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
