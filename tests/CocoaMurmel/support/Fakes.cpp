/*
 * Records what the application asks of the platform and answers from queues that a test fills
 * beforehand. Each request is stored before its answer is looked up, so it can be checked even
 * when nothing was scripted. PlatformFakes connects the fakes to the program-wide install points
 * for as long as it lives.
 */
#include "Fakes.h"

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OSCMessage.
void PrintTo(const OSCMessage& message, std::ostream* out) { *out << message.toString().toStdString(); }

QStringList RecordingSink::addresses() const
{
    QStringList addresses;
    for (const OSCMessage& m : messages)
        addresses.append(m.address);
    return addresses;
}

// One float 0.5 becomes three arguments: "[", 0.5, "]". An empty list still gives both brackets.
QList<OSCValue> bracketed(const QList<float>& values)
{
    QList<OSCValue> arguments{QStringLiteral("[")};
    for (float value : values)
        arguments.append(value);
    arguments.append(QStringLiteral("]"));
    return arguments;
}

OSCMessage message(const QString& address, const QList<OSCValue>& arguments) { return {address, arguments}; }

int FakeAlerts::runAlert(const QString& title, const QString& text, const QStringList& buttons)
{
    requests.append({title, text, buttons});
    if (answers.empty())
        return 0;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

namespace {
// Takes one answer off the queue. A scripted nullopt is a cancel that uses up its place: with
// {"a", nullopt} the calls give "a", then a cancel, then nothing because the queue is empty.
template <class T>
std::optional<T> next(std::deque<std::optional<T>>& answers)
{
    if (answers.empty())
        return std::nullopt;
    const bool cancelled = !answers.front().has_value();
    // Copied out before pop_front() destroys the element.
    const T value = cancelled ? T() : *answers.front();
    answers.pop_front();
    if (cancelled)
        return std::nullopt;
    return value;
}
}  // namespace

std::optional<QString> FakePanels::runOpenPanel(const cocoa::OpenPanelRequest& request)
{
    openRequests.append(request);
    return next(openAnswers);
}

std::optional<QString> FakePanels::runSavePanel(const cocoa::SavePanelRequest& request)
{
    saveRequests.append(request);
    return next(saveAnswers);
}

std::optional<QColor> FakePanels::runColorPanel(const QColor& initial)
{
    colorRequests.append(initial);
    return next(colorAnswers);
}

void FakeProcessWatcher::launchApplication(const QString& program, const QStringList& arguments,
                                           const QString& bundleIdentifier)
{
    launches.append({program, arguments, bundleIdentifier});
}

void FakeProcessWatcher::announceLaunch(const QString& bundleIdentifier, qint64 processIdentifier)
{
    // Listed before the signal, so a slot that asks for runningApplications() already finds it.
    running.append({bundleIdentifier, processIdentifier});
    emit didLaunchApplication(bundleIdentifier);
}

void FakeProcessWatcher::announceTermination(const QString& bundleIdentifier)
{
    // Drops every entry with this identifier before the signal; the signal is sent even if none
    // matched.
    running.removeIf([&](const cocoa::RunningApplication& a) { return a.bundleIdentifier == bundleIdentifier; });
    emit didTerminateApplication(bundleIdentifier);
}

PlatformFakes::PlatformFakes()
{
    // The members are fully built before this body runs, so the addresses handed out are those of
    // live objects.
    OSCSender::sharedOSCSender()->setTransport(&sink);
    cocoa::installAlerts(&alerts);
    cocoa::installPanels(&panels);
    cocoa::installBeeper(&beeper);
    cocoa::installSystemLog(&log);
    cocoa::installProcessWatcher(&watcher);
}

PlatformFakes::~PlatformFakes()
{
    // Members are destroyed only after this body, so each pointer is withdrawn while its fake
    // still exists.
    OSCSender::sharedOSCSender()->setTransport(nullptr);
    cocoa::installAlerts(nullptr);
    cocoa::installPanels(nullptr);
    cocoa::installBeeper(nullptr);
    cocoa::installSystemLog(nullptr);
    cocoa::installProcessWatcher(nullptr);
}
