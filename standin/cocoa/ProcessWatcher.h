// Starts programs and tells when they have launched and when they have ended: the stand-in for
// the workspace's running applications and its launch and terminate notifications. A child counts
// as launched when it prints its ready line (the prefix of VisualisationIdentity.h and its
// identifier) and as terminated when it ends or fails to start. Only children it started itself
// are listed as running and only they can be sent the hang-up signal.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

namespace cocoa {

struct RunningApplication {
    QString bundleIdentifier;
    qint64 processIdentifier = 0;
};

class ProcessWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts `program` and does not wait; `bundleIdentifier` names it until it prints its own.
    virtual void launchApplication(const QString& program, const QStringList& arguments,
                                   const QString& bundleIdentifier) = 0;
    virtual QList<RunningApplication> runningApplications() const = 0;
    // Sends the hang-up signal to a running child; any other process id is ignored.
    virtual void sendHangUp(qint64 processIdentifier) = 0;

signals:
    void didLaunchApplication(const QString& bundleIdentifier);
    void didTerminateApplication(const QString& bundleIdentifier);
};

// The real watcher, over QProcess. The children's standard error is passed through to ours. A
// child still running when the watcher goes is neither killed nor waited for; it is sent the
// hang-up signal when this process ends in any way.
class ChildProcessWatcher : public ProcessWatcher {
    Q_OBJECT
public:
    using ProcessWatcher::ProcessWatcher;
    ~ChildProcessWatcher() override;

    void launchApplication(const QString& program, const QStringList& arguments,
                           const QString& bundleIdentifier) override;
    QList<RunningApplication> runningApplications() const override;
    void sendHangUp(qint64 processIdentifier) override;

private:
    struct Child {
        QProcess* process;
        QString bundleIdentifier;
        bool launched;
    };
    void readOutput(QProcess* process);
    void ended(QProcess* process);

    QList<Child> children_;
};

// The installed watcher; without one installed, a ChildProcessWatcher owned by the application
// object (created on first use, so a QCoreApplication must exist).
ProcessWatcher& processWatcher();
void installProcessWatcher(ProcessWatcher* watcher);

}  // namespace cocoa
