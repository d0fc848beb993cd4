// Stand-in for the visualisation program: listens for OSC on UDP 127.0.0.1:7400, announces itself
// with one ready line on standard output, and writes every command it receives to standard error.
// It draws nothing. It ends on the hang-up signal; it fails when its port is taken.
//
//   murmel_visualisation [ignored] [--port N]
//
// The control application starts it with one empty argument; tests pick a free port with --port.
#include "VisualisationIdentity.h"

#include <lo/lo.h>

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

// liblo packs the arguments at 4-byte steps, while its lo_arg union asks for 8-byte alignment:
// each value is copied out of the packed bytes instead of being read through the union.
template <typename T>
T argumentValue(const lo_arg* argument)
{
    T value;
    std::memcpy(&value, argument, sizeof value);
    return value;
}

// One line per command: address, type tags, then the arguments (strings quoted, floats with
// 9 significant digits so that every float32 reads back exactly).
std::string describe(const char* address, lo_message message)
{
    std::string line = address;
    const char* types = lo_message_get_types(message);
    line += ' ';
    line += types ? types : "";
    lo_arg** argv = lo_message_get_argv(message);
    const int argc = lo_message_get_argc(message);
    char number[64];
    for (int i = 0; i < argc; ++i) {
        line += ' ';
        switch (types[i]) {
        case LO_STRING:
        case LO_SYMBOL:
            line += '"';
            line += reinterpret_cast<const char*>(argv[i]);
            line += '"';
            break;
        case LO_INT32:
            std::snprintf(number, sizeof number, "%d", argumentValue<int32_t>(argv[i]));
            line += number;
            break;
        case LO_FLOAT:
            std::snprintf(number, sizeof number, "%.9g", static_cast<double>(argumentValue<float>(argv[i])));
            line += number;
            break;
        case LO_DOUBLE:
            std::snprintf(number, sizeof number, "%.17g", argumentValue<double>(argv[i]));
            line += number;
            break;
        case LO_INT64:
            std::snprintf(number, sizeof number, "%lld", static_cast<long long>(argumentValue<int64_t>(argv[i])));
            line += number;
            break;
        case LO_TRUE: line += "true"; break;
        case LO_FALSE: line += "false"; break;
        case LO_NIL: line += "nil"; break;
        default: line += '?'; break;
        }
    }
    return line;
}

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
        int result = 0;
        lo_message message = lo_message_deserialise(datagram.data(), static_cast<size_t>(size), &result);
        if (!message) {
            std::fprintf(stderr, "murmel_visualisation: dropped a malformed packet of %zd bytes\n", size);
            continue;
        }
        const char* path = lo_get_path(datagram.data(), size);
        std::fprintf(stderr, "%s\n", describe(path ? path : "?", message).c_str());
        lo_message_free(message);
    }
    close(socketFd);
    close(signalFd);
    return 0;
}
