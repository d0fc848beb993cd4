#include "ProcessWatcher.h"

#include "VisualisationIdentity.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace cocoa {

namespace {
// Process objects of children that were still running when their watcher went. Destroying one
// would kill its child and wait for it; the child (told to hang up) ends in its own time instead.
QList<QProcess*>& abandonedProcesses()
{
    static QList<QProcess*>* processes = new QList<QProcess*>;  // lives to the end of the program
    return *processes;
}
}  // namespace

ChildProcessWatcher::~ChildProcessWatcher()
{
    // No notifications from here on.
    for (const Child& child : children_) {
        child.process->disconnect(this);
        if (child.process->state() == QProcess::NotRunning) {
            delete child.process;
            continue;
        }
        child.process->setParent(nullptr);
        abandonedProcesses().append(child.process);
    }
}

void ChildProcessWatcher::launchApplication(const QString& program, const QStringList& arguments,
                                            const QString& bundleIdentifier)
{
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    children_.append({process, bundleIdentifier, false});
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readOutput(process); });
    connect(process, &QProcess::finished, this, [this, process] { ended(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended(process);
    });
    // The child ends with us however we end (a crash, a kill, a lost display): the hang-up
    // signal reaches it when the thread that starts it goes, so children start from the main
    // thread. A parent already gone before the request took hold is caught by its pid.
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGHUP);
        if (::getppid() != parent)
            ::_exit(1);
    });
    process->start(program, arguments);
}

QList<RunningApplication> ChildProcessWatcher::runningApplications() const
{
    QList<RunningApplication> running;
    for (const Child& child : children_) {
        if (child.process->state() == QProcess::Running)
            running.append({child.bundleIdentifier, child.process->processId()});
    }
    return running;
}

void ChildProcessWatcher::sendHangUp(qint64 processIdentifier)
{
    for (const Child& child : children_) {
        if (child.process->state() == QProcess::Running && child.process->processId() == processIdentifier) {
            ::kill(static_cast<pid_t>(processIdentifier), SIGHUP);
            return;
        }
    }
}

void ChildProcessWatcher::readOutput(QProcess* process)
{
    const QByteArray prefix(murmel_visualisation::kReadyPrefix);
    while (process->canReadLine()) {
        const QByteArray line = process->readLine().trimmed();
        for (Child& child : children_) {
            if (child.process != process || child.launched || !line.startsWith(prefix))
                continue;
            child.launched = true;
            child.bundleIdentifier = QString::fromUtf8(line.mid(prefix.size()));
            emit didLaunchApplication(child.bundleIdentifier);
        }
    }
}

void ChildProcessWatcher::ended(QProcess* process)
{
    for (qsizetype i = 0; i < children_.size(); ++i) {
        if (children_[i].process != process)
            continue;
        const QString identifier = children_[i].bundleIdentifier;
        children_.removeAt(i);
        process->disconnect(this);
        process->deleteLater();
        emit didTerminateApplication(identifier);
        return;
    }
}

namespace {
ProcessWatcher* installedWatcher = nullptr;
QPointer<ChildProcessWatcher> realWatcher;
}  // namespace

ProcessWatcher& processWatcher()
{
    if (installedWatcher)
        return *installedWatcher;
    if (!realWatcher)
        realWatcher = new ChildProcessWatcher(QCoreApplication::instance());
    return *realWatcher;
}

void installProcessWatcher(ProcessWatcher* watcher) { installedWatcher = watcher; }

}  // namespace cocoa
