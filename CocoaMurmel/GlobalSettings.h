// What belongs to the whole simulation rather than to one swarm: display colour, simulation rate,
// display rotation, the spaces, the output sender and the requests for images and movies. One
// instance, created on first use; it owns the settings panel (GlobalSettings.ui) and holds the
// spaces, which neighbourhoods may share. Every setter that the visualisation must hear of sends
// its command at once.
//
// Seams for the simulation and the application delegate:
//  - spacesDidChange("add" or "remove", space) tells the swarms of a new or removed space; it is
//    emitted before the adding or removing operation returns.
//  - oscSenderDidChange() follows a new sender address or port, after its "/AddSender": the
//    simulation then lets each swarm, in list order, resend its registrations and show the new
//    oscSenderInfoString().
//  - cancelDelayedSpaceShows() is for the simulation's reset: no space comes back visible after it.
#pragma once

#include "Color.h"
#include "Vector.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class MultipleView;
class QWidget;
class Space;
namespace Ui { class GlobalSettings; }

class GlobalSettings : public QObject {
    Q_OBJECT
public:
    // The settings, created on first use: the first reset sends the display colour, the rate and
    // the sender (no rotation exists yet, so no rotation message).
    static GlobalSettings* sharedGlobalSettings();
    // Ends the settings and the space numbering with them (at the program's end and between
    // tests; the next sharedGlobalSettings() creates them afresh). Call before the application
    // object goes, since the settings own widgets.
    static void destroy();

    ~GlobalSettings() override;

    QWidget* globalSettingsPanel() const { return globalSettingsPanel_.get(); }
    MultipleView* spacesView() const { return spacesView_; }

    void resetSettings();
    void showPanel();
    void resetRotation();
    void grabImages();
    void openRecordingDirectory();

    // Spaces. addDefaultSpace() sends "/AddSpace" and skips default names already in use;
    // addSpaceWithName() is for spaces that the visualisation restored itself from a file and
    // sends no "/AddSpace" (only the new space's colour, under the name given).
    std::shared_ptr<Space> addSpaceWithName(const QString& name);
    std::shared_ptr<Space> addDefaultSpace();
    // Sends "/RemoveSpace" and posts the removal; a space not in the list is left alone.
    void removeSpace(Space* space);
    void removeAllSpaces();
    void updateSpacesView();
    // While held, the spaces' rows are not rebuilt; releasing rebuilds them once.
    void setSpacesViewHeld(bool held);
    void cancelDelayedSpaceShows();
    const QList<std::shared_ptr<Space>>& spacesArray() const { return spacesArray_; }
    bool hasSpaces() const { return hasSpaces_; }
    void setHasSpaces(bool hasSpaces);

    const Color& windowColorData() const { return windowColorData_; }
    void setWindowColorData(const Color& colour);  // sends "/SetDisplayColor"
    float simulationRate() const { return simulationRate_; }
    void setSimulationRate(float rate);  // sends "/SetSimulationRate"

    // In radians; each component written through "dim1".."dim3" sends "/AnimateDisplayOrientation".
    Vector* rotation() const { return rotation_.get(); }

    const QString& oscSenderName() const { return oscSenderName_; }
    void setOscSenderName(const QString& name);  // stores only
    const QString& oscSenderAddress() const { return oscSenderAddress_; }
    int32_t oscSenderPort() const { return oscSenderPort_; }
    // A new value replaces the sender ("/RemoveSender", "/AddSender", then oscSenderDidChange);
    // the same value does nothing; a host that is not valid or a port outside 1 to 65535 is
    // refused with a beep and nothing is sent.
    void setOscSenderAddress(const QString& address);
    void setOscSenderPort(int32_t port);
    // Replaces the visualisation's sender of this name by the address and port stored here.
    void resendSender();
    QString oscSenderInfoString() const;
    static bool isValidSenderAddress(const QString& address);
    static bool isValidSenderPort(int64_t port);

    const QString& imageDirectory() const { return imageDirectory_; }
    void setImageDirectory(const QString& directory);
    int32_t recording() const { return recording_; }
    void setRecording(int32_t recording);  // on: "/StartRecordMovie" with the path; off: "/StopRecordMovie"
    int32_t numOfFrames() const { return numOfFrames_; }
    void setNumOfFrames(int32_t frames);

    // The current local time as "_yyyyMMdd_HH:mm:ss", from the clock (the system's unless replaced).
    QString dateString() const;
    void setClock(std::function<QDateTime()> clock);

signals:
    void spacesDidChange(const QString& key, const std::shared_ptr<Space>& space);
    void oscSenderDidChange();

    void windowColorDataChanged();
    void simulationRateChanged();
    void rotationChanged();
    void hasSpacesChanged();
    void oscSenderChanged();
    void imageDirectoryChanged();
    void recordingChanged();
    void numOfFramesChanged();

private:
    GlobalSettings();
    void awakeFromNib();
    void bindPanel();
    void sendAddSender();
    void replaceSender(const std::function<void()>& store);
    QString imagePath() const;

    std::unique_ptr<Ui::GlobalSettings> ui_;
    std::unique_ptr<QWidget> globalSettingsPanel_;
    Color windowColorData_;
    float simulationRate_ = 0.0f;
    std::unique_ptr<Vector> rotation_;
    MultipleView* spacesView_ = nullptr;  // part of the panel
    QList<std::shared_ptr<Space>> spacesArray_;
    bool hasSpaces_ = false;
    bool spacesViewHeld_ = false;
    QString oscSenderName_;
    QString oscSenderAddress_;
    int32_t oscSenderPort_ = 0;
    QString imageDirectory_;
    int32_t recording_ = 0;
    int32_t numOfFrames_ = 0;
    std::function<QDateTime()> clock_;
};
