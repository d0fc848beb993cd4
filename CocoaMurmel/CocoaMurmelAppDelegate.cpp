/*
 * Steers the program around a second process, the visualisation, which does the drawing and writes
 * the files. Start-up launches it and waits; when its launch is reported, the waiting request
 * (open, new or, failing both, a default set-up) is carried out. Open and new go straight ahead
 * while it runs, otherwise they are stored and it is launched again. Unsaved work is judged by the
 * number of OSC messages since the last reset of the counter, so each set-up or save ends by
 * clearing it. All ways of quitting meet in terminate(), which acts once.
 */
#include "CocoaMurmelAppDelegate.h"

#include "GlobalSettings.h"
#include "OSCSender.h"
#include "Platform.h"
#include "Simulation.h"
#include "Visualisation.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

namespace {

// The labels' order must match SaveAnswer below, because the alert answers with the position of
// the chosen button.
const QString kSaveTitle = QStringLiteral("Save simulation");
const QStringList kSaveButtons = {QStringLiteral("Save"), QStringLiteral("Don't save"), QStringLiteral("Cancel")};
enum SaveAnswer { kSave = 0, kDontSave = 1, kCancel = 2 };

void send(const QString& address, const QList<OSCArgument>& arguments = {})
{
    OSCSender::sharedOSCSender()->sendCommand(address, arguments);
}

}  // namespace

// The simulation is created first, since the menu and the event filter below both need its window.
CocoaMurmelAppDelegate::CocoaMurmelAppDelegate() : simulation_(std::make_unique<Simulation>())
{
    // Fires once per start, 1000 ms after a save made on quitting, and then ends the program.
    quitTimer_.setSingleShot(true);
    quitTimer_.setInterval(1000);
    connect(&quitTimer_, &QTimer::timeout, this, &CocoaMurmelAppDelegate::terminateLater);
    buildMenu();
    // Closing the simulation window is a request to quit, which may ask first.
    simulationWindow()->installEventFilter(this);
}

CocoaMurmelAppDelegate::~CocoaMurmelAppDelegate()
{
    // simulation_ is destroyed only after this body, so its window could otherwise still pass
    // events to a delegate that is being taken apart.
    simulationWindow()->removeEventFilter(this);
}

QWidget* CocoaMurmelAppDelegate::simulationWindow() const { return simulation_->simulationWindow(); }

void CocoaMurmelAppDelegate::buildMenu()
{
    QWidget* window = simulationWindow();
    auto* bar = new QMenuBar(window);
    // The window must already have a layout, which places the bar above its contents.
    window->layout()->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    newAction_ = file->addAction(QStringLiteral("&New"), this, &CocoaMurmelAppDelegate::newDocument);
    newAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    openAction_ = file->addAction(QStringLiteral("&Open..."), this, &CocoaMurmelAppDelegate::open);
    openAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    file->addSeparator();
    saveAction_ = file->addAction(QStringLiteral("&Save"), this, [this] { save(); });
    saveAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // saveAs() is overloaded; the lambda picks the form without an argument, which works out the
    // proposed name itself.
    saveAsAction_ = file->addAction(QStringLiteral("Save &As..."), this, [this] { saveAs(); });
    saveAsAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    file->addSeparator();
    quitAction_ = file->addAction(QStringLiteral("&Quit"), this, &CocoaMurmelAppDelegate::requestQuit);
    quitAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QMenu* windows = bar->addMenu(QStringLiteral("&Window"));
    windows->addAction(QStringLiteral("Simulation"), this, &CocoaMurmelAppDelegate::showSimulationSettingsPanel);
    windows->addAction(QStringLiteral("Settings"), this, &CocoaMurmelAppDelegate::showGlobalSettingsPanel);
    // The menu lives in the simulation window, but its keys serve every window of the program.
    // They are spelled out: a platform without a key theme (offscreen) has no standard keys.
    for (QAction* action : {newAction_, openAction_, saveAction_, saveAsAction_, quitAction_})
        action->setShortcutContext(Qt::ApplicationShortcut);
}

bool CocoaMurmelAppDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // Ignoring the event keeps the window open and returning true stops it from going further; the
    // quit logic decides instead. Once terminated_ is set, close events pass, or the window could
    // not be closed at the end.
    if (watched == simulationWindow() && event->type() == QEvent::Close && !terminated_) {
        event->ignore();
        requestQuit();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// --- start and the visualisation's life cycle

void CocoaMurmelAppDelegate::applicationDidFinishLaunching()
{
    // Connected before the launch, so that neither a quick start nor an immediate failure goes
    // unnoticed.
    cocoa::ProcessWatcher& watcher = cocoa::processWatcher();
    connect(&watcher, &cocoa::ProcessWatcher::didLaunchApplication, this,
            &CocoaMurmelAppDelegate::didLaunchApplication);
    connect(&watcher, &cocoa::ProcessWatcher::didTerminateApplication, this,
            &CocoaMurmelAppDelegate::didTerminateApplication);
    launchVisualisation();
    // The colour panel always offers opacity (the platform's panel shows the alpha channel).
}

void CocoaMurmelAppDelegate::launchVisualisation()
{
    // Two flags describe a start: visualisationIsRunning_ is false until the launch is reported,
    // and launchPending_ keeps open() and newDocument() from launching a second process in the
    // meantime.
    visualisationIsRunning_ = false;
    launchPending_ = true;
    cocoa::startVisualisation();
}

std::optional<cocoa::RunningApplication> CocoaMurmelAppDelegate::runningVisualisation() const
{
    // Asks about the process as it is now. visualisationIsRunning_ only records that a launch was
    // seen and stays true after the process ends, until the next launch clears it; callers
    // therefore test both.
    return cocoa::findRunningVisualisation();
}

void CocoaMurmelAppDelegate::didLaunchApplication(const QString& bundleIdentifier)
{
    // The watcher's reports are filtered by identifier, so other applications have no effect.
    if (!cocoa::isVisualisation(bundleIdentifier))
        return;
    visualisationIsRunning_ = true;
    launchPending_ = false;
    // Takes the request and empties the slot in one step, so a later launch does not carry it out
    // again.
    const Pending pending = std::exchange(pending_, Pending{});
    if (pending.kind == Pending::Kind::Open) {
        // For this kind the file is present: open() stores the request only after the reading has
        // succeeded.
        restore(*pending.file, pending.useSender);
    } else if (pending.kind == Pending::Kind::New) {
        startNewSimulation();
    } else {
        // The space comes before the swarm, in the same order as in startNewSimulation().
        send(QStringLiteral("/ClearSimulation"));
        GlobalSettings::sharedGlobalSettings()->addDefaultSpace();
        simulation_->addDefaultSwarm();
    }
    showWindows();
    // Comes last, because the commands of the set-up count as messages too and would make an
    // untouched simulation look modified.
    setDirty(false);
}

void CocoaMurmelAppDelegate::didTerminateApplication(const QString& bundleIdentifier)
{
    // After terminate() the end of the visualisation is our own doing and needs no alert.
    if (!cocoa::isVisualisation(bundleIdentifier) || terminated_)
        return;
    // It ended before its launch was seen, so the start itself failed. This holds for a relaunch
    // as well, because launchVisualisation() clears the flag.
    if (!visualisationIsRunning_) {
        launchPending_ = false;
        cocoa::runAlert(QStringLiteral("Startup Error"),
                        QStringLiteral("The swarm visualisation could not be started. Quit any other zor-murmel "
                                       "application first"),
                        {QStringLiteral("Hm, well...")});
        // Goes past the question about saving, as there is no visualisation to write a file.
        terminate();
        return;
    }
    // The program goes on in this case; the next open or new finds no running process and launches
    // one.
    cocoa::runAlert(QStringLiteral("Visualisation ended"),
                    QStringLiteral("The swarm visualisation has ended. Open a simulation or start a new one to start "
                                   "it again."),
                    {QStringLiteral("OK")});
}

void CocoaMurmelAppDelegate::showWindows()
{
    // The simulation window is shown first because the panel's place is worked out from its frame,
    // and the panel is moved before it appears. Showing the panel may take the focus, so the
    // simulation window is activated again at the end.
    showSimulationSettingsPanel();
    placeSettingsPanelOnce();
    showGlobalSettingsPanel();
    if (QWidget* window = simulationWindow())
        QApplication::setActiveWindow(window);
}

// The first time, the panel goes beside the simulation window when the screen has room for both,
// so that neither hides the other (without a window manager both would open at the same place).
void CocoaMurmelAppDelegate::placeSettingsPanelOnce()
{
    if (settingsPanelPlaced_)
        return;
    // Set before the tests below: the placing is tried once, whatever comes of it, and a panel the
    // user has moved is not moved back later.
    settingsPanelPlaced_ = true;
    QWidget* window = simulationWindow();
    QWidget* panel = GlobalSettings::sharedGlobalSettings()->globalSettingsPanel();
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    // right() is the last column inside the frame, hence the + 1: a frame starting at 100 and 400
    // wide has right() = 499, so the panel starts at 500 plus the gap. Its top lines up with the
    // window's.
    const QRect beside(QPoint(window->frameGeometry().right() + 1 + kWindowGap, window->frameGeometry().top()),
                       panel->frameGeometry().size());
    // The panel has to fit completely, otherwise it stays where it is.
    if (room.contains(beside))
        panel->move(beside.topLeft());
}

void CocoaMurmelAppDelegate::showGlobalSettingsPanel() { GlobalSettings::sharedGlobalSettings()->showPanel(); }

void CocoaMurmelAppDelegate::showSimulationSettingsPanel()
{
    QWidget* window = simulationWindow();
    window->show();
    // show() alone does not bring forward a window that is already open behind others.
    window->raise();
    window->activateWindow();
}

// --- quit

CocoaMurmelAppDelegate::TerminateReply CocoaMurmelAppDelegate::applicationShouldTerminate()
{
    // Without a visualisation nobody could write the file, so there is no point in asking.
    if (!runningVisualisation() || !visualisationIsRunning_)
        return TerminateReply::TerminateNow;
    if (!dirty())
        return TerminateReply::TerminateNow;
    switch (cocoa::runAlert(kSaveTitle,
                            QStringLiteral("Do you want to save the running simulation before terminating the "
                                           "application?"),
                            kSaveButtons)) {
    case kSave:
        // A cancelled save panel keeps the simulation, and the program with it.
        if (!save())
            return TerminateReply::TerminateCancel;
        // The visualisation writes the file; it is given 1.0 second before it is stopped.
        quitTimer_.start();
        // The timer ends the program later; requestQuit() records the wait in quitting_.
        return TerminateReply::TerminateLater;
    case kDontSave:
        return TerminateReply::TerminateNow;
    // Every answer other than the first two buttons counts as cancel, so the program keeps
    // running.
    default:
        return TerminateReply::TerminateCancel;
    }
}

void CocoaMurmelAppDelegate::requestQuit()
{
    // During the second of waiting after a save, another close or quit command must not ask again.
    if (quitting_ || terminated_)
        return;
    switch (applicationShouldTerminate()) {
    case TerminateReply::TerminateNow:
        terminate();
        break;
    case TerminateReply::TerminateLater:
        quitting_ = true;
        break;
    case TerminateReply::TerminateCancel:
        break;
    }
}

void CocoaMurmelAppDelegate::terminateLater()
{
    quitting_ = false;
    terminate();
}

void CocoaMurmelAppDelegate::terminate()
{
    if (terminated_)
        return;
    // Set before the visualisation is stopped, so that the report of its end is ignored and close
    // events are let through. It also makes a second call do nothing.
    terminated_ = true;
    applicationWillTerminate();
    emit terminateApplication();
}

void CocoaMurmelAppDelegate::applicationWillTerminate()
{
    // Only our own child is signalled (the watcher knows no other process).
    cocoa::hangUpVisualisation();
}

// --- save

bool CocoaMurmelAppDelegate::canSave() const
{
    // Until the launch is seen nobody would receive the save.
    return visualisationIsRunning_ && runningVisualisation();
}

bool CocoaMurmelAppDelegate::save()
{
    // The callers read false as "not saved": a quit or an open that depended on the save is then
    // given up.
    if (!canSave()) {
        cocoa::beep();
        return false;
    }
    // The first save of a simulation has no file yet and goes through the panel; its answer,
    // including a cancel, is passed on.
    if (!simulationFileName_)
        return saveAs(QStringLiteral("Untitled"));
    // Only the path is sent. A result of true means that the command went out, not that the file
    // is already complete.
    send(QStringLiteral("/SaveSimulation"), {*simulationFileName_});
    // Follows the send, so that the save command itself does not count as a change.
    setDirty(false);
    return true;
}

bool CocoaMurmelAppDelegate::saveAs()
{
    // Proposes the bare file name, for example "flock.xml" for "/data/flock.xml"; the folder is
    // set separately in the request.
    return saveAs(simulationFileName_ ? QFileInfo(*simulationFileName_).fileName() : QStringLiteral("Untitled"));
}

bool CocoaMurmelAppDelegate::saveAs(const QString& proposedName)
{
    if (!canSave()) {
        cocoa::beep();
        return false;
    }
    cocoa::SavePanelRequest request;
    request.allowedFileTypes = {QStringLiteral("xml")};
    if (simulationFileName_)
        request.directory = QFileInfo(*simulationFileName_).absolutePath();
    request.proposedName = proposedName;
    const std::optional<QString> path = cocoa::runSavePanel(request);
    // A cancel leaves the current file name and the modified state untouched.
    if (!path)
        return false;
    // Kept from now on, so the next plain save goes to this file without asking.
    simulationFileName_ = *path;
    send(QStringLiteral("/SaveSimulation"), {*simulationFileName_});
    setDirty(false);
    return true;
}

// True means that the calling command may go on, either saved or knowingly unsaved; false means it
// must stop without changing anything.
bool CocoaMurmelAppDelegate::offerToSave(const QString& text)
{
    switch (cocoa::runAlert(kSaveTitle, text, kSaveButtons)) {
    case kSave:
        return save();  // a cancelled save panel ends the command
    case kDontSave:
        return true;
    default:
        return false;
    }
}

// --- open and new

void CocoaMurmelAppDelegate::refuseFile(const QString& path, const QString& problem)
{
    cocoa::runAlert(QStringLiteral("Open Error"),
                    QStringLiteral("The simulation file %1 cannot be opened: %2.").arg(path, problem),
                    {QStringLiteral("OK")});
}

std::optional<bool> CocoaMurmelAppDelegate::confirmSender(const SimulationFile& file)
{
    // A file without a sender leaves nothing to decide, so no question is asked.
    if (!file.sender)
        return true;
    const GlobalSettings* settings = GlobalSettings::sharedGlobalSettings();
    if (file.sender->ip == settings->oscSenderAddress() || SimulationLoader::isLocalAddress(file.sender->ip))
        return true;
    const int answer = cocoa::runAlert(
        QStringLiteral("Output sender"),
        QStringLiteral("The simulation file passes swarm data on to %1 port %2, which is not this machine. "
                       "Send swarm data there?")
            .arg(file.sender->ip)
            .arg(file.sender->port),
        {QStringLiteral("Keep current sender"), QStringLiteral("Use this sender"), QStringLiteral("Cancel")});
    // The positions differ in meaning from those of the save alert: 0 keeps the current sender, 1
    // takes the file's, and any other answer gives an empty result, which makes open() stop.
    if (answer == 0)
        return false;
    if (answer == 1)
        return true;
    return std::nullopt;
}

void CocoaMurmelAppDelegate::open()
{
    // Worked out once, before the dialogs, and used again below to choose between restoring now
    // and waiting for a launch.
    const bool running = visualisationIsRunning_ && runningVisualisation();
    if (running && dirty()
        && !offerToSave(QStringLiteral("Do you want to save the running simulation before opening a new one?")))
        return;

    cocoa::OpenPanelRequest request;
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowedFileTypes = {QStringLiteral("xml")};
    const std::optional<QString> path = cocoa::runOpenPanel(request);
    if (!path)
        return;

    // The whole file is read and checked before anything is reset or sent.
    const SimulationFileReading reading = SimulationLoader::read(*path);
    if (!reading.file) {
        refuseFile(*path, reading.problem);
        return;
    }
    // Asked while the old simulation is still intact, so a cancel here loses nothing.
    const std::optional<bool> useSender = confirmSender(*reading.file);
    if (!useSender)
        return;

    if (!running) {
        // Restored once the visualisation listens, in place of the default set-up.
        pending_ = {Pending::Kind::Open, reading.file, *useSender};
        // If a launch is already under way, the request just stored replaces the earlier one, and
        // the last command wins.
        if (!launchPending_)
            launchVisualisation();
        return;
    }
    restore(*reading.file, *useSender);
}

void CocoaMurmelAppDelegate::restore(const SimulationFile& file, bool useSender)
{
    // Becomes the target of the next plain save.
    simulationFileName_ = file.path;
    simulation_->resetSimulation();
    // The simulation is rebuilt on both sides: the visualisation restores from the path it is
    // sent, while the loader builds the settings and then the swarms here from the data already
    // read.
    send(QStringLiteral("/ClearSimulation"));
    send(QStringLiteral("/RestoreSimulation"), {file.path});
    SimulationLoader::buildSettingsFromXML(file, *GlobalSettings::sharedGlobalSettings(), useSender);
    const QStringList skipped = SimulationLoader::buildSimulationFromXML(file, *simulation_);
    setDirty(false);
    // Loading goes on without the swarms beyond the limit; the alert names them, and the rest is
    // in place by then.
    if (!skipped.isEmpty()) {
        const QString names = skipped.join(QStringLiteral(", "));
        cocoa::runAlert(QStringLiteral("Too many swarms"),
                        QStringLiteral("A simulation holds at most %1 swarms. These swarms of %2 were not loaded: %3.")
                            .arg(Simulation::kMaxSwarms)
                            .arg(file.path, names),
                        {QStringLiteral("OK")});
    }
}

void CocoaMurmelAppDelegate::newDocument()
{
    // The question about saving is put only when the visualisation runs, since a save could not be
    // carried out otherwise.
    const bool running = visualisationIsRunning_ && runningVisualisation();
    if (!running) {
        // Set up once the visualisation listens, in place of the default set-up.
        pending_ = {Pending::Kind::New, std::nullopt, true};
        if (!launchPending_)
            launchVisualisation();
        return;
    }
    if (dirty() && !offerToSave(QStringLiteral("Do you want to save the running simulation?")))
        return;
    startNewSimulation();
}

void CocoaMurmelAppDelegate::startNewSimulation()
{
    // Without a name the next save opens the panel, so the new simulation does not overwrite the
    // file of the previous one.
    simulationFileName_.reset();
    send(QStringLiteral("/ClearSimulation"));
    GlobalSettings* settings = GlobalSettings::sharedGlobalSettings();
    settings->resetSettings();
    // Behaviours dropped by the reset still lower the counts of their spaces, so the spaces are
    // removed only afterwards. The default space then exists before the default swarm is added.
    simulation_->resetSimulation();
    settings->removeAllSpaces();
    settings->addDefaultSpace();
    simulation_->addDefaultSwarm();
    setDirty(false);
}

// --- modified state

void CocoaMurmelAppDelegate::setDirty(bool dirty)
{
    // There is no stored flag: clearing resets the message counter, while passing true changes
    // nothing, because the state becomes modified by messages being sent.
    if (!dirty)
        OSCSender::sharedOSCSender()->setMessageCount(0);
}

bool CocoaMurmelAppDelegate::dirty() const { return OSCSender::sharedOSCSender()->messageCount() != 0; }
