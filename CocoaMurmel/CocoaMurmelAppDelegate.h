// The delegate of the control application: it starts the visualisation, sets up the default
// simulation once the visualisation's launch is seen, carries out the menu commands save, save as,
// open and new, asks before a modified simulation is lost, and stops the visualisation at the end.
// The simulation counts as modified while the OSC sender's message count is not 0.
//
// The delegate owns the simulation (and with it the simulation window, which carries the menu).
// It never ends the program itself: it emits terminateApplication(), which main connects to the
// application object's quit.
#pragma once

#include "ProcessWatcher.h"
#include "SimulationLoader.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QAction;
class QWidget;
class Simulation;

class CocoaMurmelAppDelegate : public QObject {
    Q_OBJECT
public:
    enum class TerminateReply { TerminateNow, TerminateCancel, TerminateLater };

    CocoaMurmelAppDelegate();
    ~CocoaMurmelAppDelegate() override;

    // Platform callbacks.
    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();

    // Launch and end of a program, by its identifier; only the visualisation's are acted on.
    void didLaunchApplication(const QString& bundleIdentifier);
    void didTerminateApplication(const QString& bundleIdentifier);

    void launchVisualisation();
    std::optional<cocoa::RunningApplication> runningVisualisation() const;
    // The quit timer has fired: the application may end.
    void terminateLater();

    // The menu's quit: asks applicationShouldTerminate() and ends, waits or stays accordingly.
    void requestQuit();

    // Menu commands. save() and saveAs() answer whether "/SaveSimulation" was sent.
    bool save();
    bool saveAs();
    void open();
    void newDocument();
    void showGlobalSettingsPanel();
    void showSimulationSettingsPanel();

    // Clearing the modified state sets the message count to 0; setting it does nothing.
    void setDirty(bool dirty);
    bool dirty() const;

    Simulation* simulation() const { return simulation_.get(); }
    QWidget* simulationWindow() const;
    bool visualisationIsRunning() const { return visualisationIsRunning_; }
    const std::optional<QString>& simulationFileName() const { return simulationFileName_; }
    const QTimer& quitTimer() const { return quitTimer_; }

    QAction* newAction() const { return newAction_; }
    QAction* openAction() const { return openAction_; }
    QAction* saveAction() const { return saveAction_; }
    QAction* saveAsAction() const { return saveAsAction_; }
    QAction* quitAction() const { return quitAction_; }

signals:
    // The application should end now (applicationWillTerminate() has run).
    void terminateApplication();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A command waiting for the visualisation's launch, in place of the default set-up.
    struct Pending {
        enum class Kind { None, Open, New } kind = Kind::None;
        std::optional<SimulationFile> file;
        bool useSender = true;
    };

    bool canSave() const;
    bool saveAs(const QString& proposedName);
    // "Save", "Don't save", "Cancel" with `text`; answers whether the command goes on.
    bool offerToSave(const QString& text);
    // Asks before a file's sender that is not on this machine is used; nothing when the user cancels.
    std::optional<bool> confirmSender(const SimulationFile& file);
    void restore(const SimulationFile& file, bool useSender);
    void startNewSimulation();
    void showWindows();
    void placeSettingsPanelOnce();
    void refuseFile(const QString& path, const QString& problem);
    void terminate();
    void buildMenu();

    std::unique_ptr<Simulation> simulation_;
    bool visualisationIsRunning_ = false;
    bool launchPending_ = false;
    std::optional<QString> simulationFileName_;
    Pending pending_;
    QTimer quitTimer_;
    bool quitting_ = false;
    bool terminated_ = false;
    bool settingsPanelPlaced_ = false;
    static constexpr int kWindowGap = 8;
    QAction* newAction_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* quitAction_ = nullptr;
};
