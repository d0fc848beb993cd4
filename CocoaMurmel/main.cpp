// Starts the control application: the delegate starts the visualisation and sets up the default
// simulation once it has launched. The end of the program goes through the delegate, which may ask
// to save first and stops the visualisation; so does a termination or interrupt signal, so that
// the visualisation is never left running without its controller.
#include "CocoaMurmelAppDelegate.h"
#include "GlobalSettings.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void forwardSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void watchQuitSignals(CocoaMurmelAppDelegate& delegate)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &delegate);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        delegate.requestQuit();
    });
    struct sigaction action = {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The simulation window's close asks the delegate; nothing else ends the program.
    app.setQuitOnLastWindowClosed(false);
    int status = 0;
    {
        CocoaMurmelAppDelegate delegate;
        QObject::connect(&delegate, &CocoaMurmelAppDelegate::terminateApplication, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        watchQuitSignals(delegate);
        QTimer::singleShot(0, &delegate, &CocoaMurmelAppDelegate::applicationDidFinishLaunching);
        status = app.exec();
    }
    GlobalSettings::destroy();  // its widgets must go before the application object
    return status;
}
