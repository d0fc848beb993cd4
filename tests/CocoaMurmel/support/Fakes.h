// Fakes of the platform layer and the recording sink of the OSC sender, for the control
// application's tests. PlatformFakes installs all of them at once and puts the real ones back
// when it goes; tests read what was asked and script the answers.
#pragma once

#include "OSCSender.h"
#include "Platform.h"
#include "ProcessWatcher.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <ostream>

// Readable messages in test failures.
void PrintTo(const OSCMessage& message, std::ostream* out);

// Keeps every message the sender sends, in order, instead of sending it.
class RecordingSink : public OSCTransport {
public:
    void send(const OSCMessage& message) override { messages.append(message); }
    QStringList addresses() const;
    void clear() { messages.clear(); }

    QList<OSCMessage> messages;
};

// The wire arguments of a colour or a vector: "[", the floats, "]".
QList<OSCValue> bracketed(const QList<float>& values);
// Shorthand for expected messages: message("/AddSpace", {QString("Neighborhood_1"), QString("NTree"), 3}).
OSCMessage message(const QString& address, const QList<OSCValue>& arguments = {});
// (QList's own operator+ joins argument lists around bracketed groups.)

class FakeAlerts : public cocoa::Alerts {
public:
    struct Request {
        QString title;
        QString text;
        QStringList buttons;
    };
    // Answers the next scripted button position; 0 (the default button) when none is left.
    int runAlert(const QString& title, const QString& text, const QStringList& buttons) override;

    std::deque<int> answers;
    QList<Request> requests;
};

class FakePanels : public cocoa::Panels {
public:
    // Each answers the next scripted result; nothing (cancel) when none is left.
    std::optional<QString> runOpenPanel(const cocoa::OpenPanelRequest& request) override;
    std::optional<QString> runSavePanel(const cocoa::SavePanelRequest& request) override;
    std::optional<QColor> runColorPanel(const QColor& initial) override;

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QColor>> colorAnswers;
    QList<cocoa::OpenPanelRequest> openRequests;
    QList<cocoa::SavePanelRequest> saveRequests;
    QList<QColor> colorRequests;
};

class FakeBeeper : public cocoa::Beeper {
public:
    void beep() override { ++beeps; }
    int beeps = 0;
};

class FakeSystemLog : public cocoa::SystemLog {
public:
    void log(const QString& line) override { lines.append(line); }
    QStringList lines;
};

// Starts nothing: records launches and hang-ups; the test announces launch and end itself.
class FakeProcessWatcher : public cocoa::ProcessWatcher {
    Q_OBJECT
public:
    struct Launch {
        QString program;
        QStringList arguments;
        QString bundleIdentifier;
    };
    void launchApplication(const QString& program, const QStringList& arguments,
                           const QString& bundleIdentifier) override;
    QList<cocoa::RunningApplication> runningApplications() const override { return running; }
    void sendHangUp(qint64 processIdentifier) override { hangUps.append(processIdentifier); }

    // The launched child has printed its ready line / has ended.
    void announceLaunch(const QString& bundleIdentifier, qint64 processIdentifier = 4242);
    void announceTermination(const QString& bundleIdentifier);

    QList<Launch> launches;
    QList<cocoa::RunningApplication> running;
    QList<qint64> hangUps;
};

// Installs every fake and a recording sink for the shared sender; restores all on destruction.
struct PlatformFakes {
    PlatformFakes();
    ~PlatformFakes();
    PlatformFakes(const PlatformFakes&) = delete;
    PlatformFakes& operator=(const PlatformFakes&) = delete;

    RecordingSink sink;
    FakeAlerts alerts;
    FakePanels panels;
    FakeBeeper beeper;
    FakeSystemLog log;
    FakeProcessWatcher watcher;
};
