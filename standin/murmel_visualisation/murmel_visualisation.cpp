// Stand-in for the visualisation program: listens for OSC on UDP 127.0.0.1:7400, announces itself
// with one ready line on standard output, and writes every command it receives to standard error
// (the messages of a bundle one by one). It draws nothing, but keeps the simulation the commands
// describe: "/SaveSimulation" writes it as a simulation file, "/RestoreSimulation" replaces it by
// a file's. A command it cannot carry out is logged with the reason on the line after it. It ends
// on the hang-up signal; it fails when its port is taken.
//
//   murmel_visualisation [ignored] [--port N]
//
// The control application starts it with one empty argument; tests pick a free port with --port.
#include "OscPackets.h"
#include "VisualisationIdentity.h"
#include "VisualisationState.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int portFromArguments(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0) {
            char* end = nullptr;
            const long port = std::strtol(argv[i + 1], &end, 10);
            if (*end != '\0' || port < 1 || port > 65535) {
                std::fprintf(stderr, "murmel_visualisation: bad port %s\n", argv[i + 1]);
                std::exit(2);
            }
            return static_cast<int>(port);
        }
    }
    return murmel_visualisation::kPort;
}

}  // namespace

int main(int argc, char** argv)
{
    const int port = portFromArguments(argc, argv);

    // The hang-up signal is read from a descriptor, so it cannot slip in between two waits.
    sigset_t hangUp;
    sigemptyset(&hangUp);
    sigaddset(&hangUp, SIGHUP);
    sigprocmask(SIG_BLOCK, &hangUp, nullptr);
    const int signalFd = signalfd(-1, &hangUp, SFD_CLOEXEC);

    const int socketFd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, murmel_visualisation::kHost, &address.sin_addr);
    if (signalFd < 0 || socketFd < 0
        || bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "murmel_visualisation: cannot listen on %s:%d: %s\n",
                     murmel_visualisation::kHost, port, std::strerror(errno));
        return 1;
    }

    std::printf("%s%s\n", murmel_visualisation::kReadyPrefix, murmel_visualisation::kBundleIdentifier);
    std::fflush(stdout);

    murmel_visualisation::VisualisationState state;
    std::vector<char> datagram(65536);
    pollfd waits[2] = {{socketFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
    for (;;) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::fprintf(stderr, "murmel_visualisation: poll: %s\n", std::strerror(errno));
            return 1;
        }
        if (waits[1].revents & POLLIN)
            break;
        if (!(waits[0].revents & POLLIN))
            continue;
        const ssize_t size = recv(socketFd, datagram.data(), datagram.size(), 0);
        if (size <= 0)
            continue;
        const bool wellFormed = murmel_visualisation::forEachMessage(
            datagram.data(), static_cast<size_t>(size), [&](const char* data, size_t length) {
                std::fprintf(stderr, "%s\n", murmel_visualisation::describeMessage(data, length).c_str());
                murmel_visualisation::Command command;
                std::string problem;
                if (!murmel_visualisation::decodeMessage(data, length, command, problem)
                    || !state.apply(command, problem))
                    std::fprintf(stderr, "murmel_visualisation: not carried out: %s\n", problem.c_str());
            });
        if (!wellFormed)
            std::fprintf(stderr, "murmel_visualisation: dropped the rest of a malformed packet of %zd bytes\n", size);
    }
    close(socketFd);
    close(signalFd);
    return 0;
}
