/*
 * Splits a packet into its messages and turns each message into a command or a log line.
 * forEachMessage() descends through nested bundles and hands out byte ranges without looking
 * inside them. decodeMessage() and describeMessage() each parse such a range afresh through a
 * temporary that owns a copy of the bytes and the liblo message. They are independent of each
 * other, so a message that decoding refuses can still be described.
 */
#include "OscPackets.h"

#include <lo/lo.h>

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace murmel_visualisation {

namespace {

constexpr char kBundleTag[] = "#bundle";  // with its terminating zero: 8 bytes
constexpr size_t kBundleHeader = 16;      // the tag and the time tag
constexpr int kDeepestBundle = 16;

bool isBundle(const char* data, size_t size)
{
    // The size is tested before the bytes are compared. The terminating zero takes part, so
    // "#bundles" does not pass as a bundle.
    return size >= sizeof kBundleTag && std::memcmp(data, kBundleTag, sizeof kBundleTag) == 0;
}

bool walk(const char* data, size_t size, int depth, const std::function<void(const char*, size_t)>& message)
{
    // Anything that is not a bundle is passed on unchecked, even an empty range; whether it is a
    // valid message shows only when it is decoded.
    if (!isBundle(data, size)) {
        message(data, size);
        return true;
    }
    // The outermost bundle has depth 0, so sixteen nested levels are accepted and a seventeenth is
    // refused. This bounds the recursion, whose depth the packet decides.
    if (depth >= kDeepestBundle || size < kBundleHeader)
        return false;
    // The time tag is skipped unread: elements are handed out at once, whatever time it names.
    size_t at = kBundleHeader;
    while (at < size) {
        // One to three leftover bytes cannot hold a length and make the bundle malformed.
        if (size - at < 4)
            return false;
        uint32_t length = 0;
        // Copied because the position may be unaligned; the length is in network byte order.
        std::memcpy(&length, data + at, 4);
        length = ntohl(length);
        at += 4;
        // The length is compared with what is left, not added to the position, so a huge value
        // cannot wrap around. In a 36-byte bundle with one 16-byte element, the position goes from
        // 16 to 20, 16 bytes are left, and the walk ends at 36.
        if (length == 0 || length % 4 != 0 || length > size - at)
            return false;
        if (!walk(data + at, length, depth + 1, message))
            return false;
        at += length;
    }
    // A bundle of just its 16-byte header is well formed and yields no message.
    return true;
}

// liblo packs the arguments at 4-byte steps, while its lo_arg union asks for 8-byte alignment:
// each value is copied out of the packed bytes instead of being read through the union.
template <typename T>
T argumentValue(const lo_arg* argument)
{
    T value;
    std::memcpy(&value, argument, sizeof value);
    return value;
}

// A copy at liblo's own alignment; the packet's bytes may start anywhere.
struct Deserialised {
    Deserialised(const char* data, size_t size) : bytes(data, data + size)
    {
        message = lo_message_deserialise(bytes.data(), bytes.size(), &result);
        // The path points into the copied bytes, so it is valid only as long as this object lives.
        if (message)
            path = lo_get_path(bytes.data(), static_cast<ssize_t>(bytes.size()));
    }
    ~Deserialised()
    {
        if (message)
            lo_message_free(message);
    }
    // A copy would free the same message twice and keep a path into the other object's bytes.
    Deserialised(const Deserialised&) = delete;
    Deserialised& operator=(const Deserialised&) = delete;

    std::vector<char> bytes;
    int result = 0;
    lo_message message = nullptr;
    const char* path = nullptr;
};

}  // namespace

bool forEachMessage(const char* data, size_t size, const std::function<void(const char*, size_t)>& message)
{
    return walk(data, size, 0, message);
}

// When this returns false, the command may already hold the address and the arguments before the
// refused one, so callers must not use it.
bool decodeMessage(const char* data, size_t size, Command& command, std::string& problem)
{
    const Deserialised in(data, size);
    if (!in.message || !in.path) {
        problem = "malformed message of " + std::to_string(size) + " bytes";
        return false;
    }
    command.address = in.path;
    command.arguments.clear();
    // liblo returns the type tags without the leading comma, so types[i] belongs to argv[i].
    const char* types = lo_message_get_types(in.message);
    lo_arg** argv = lo_message_get_argv(in.message);
    const int argc = lo_message_get_argc(in.message);
    for (int i = 0; i < argc; ++i) {
        switch (types[i]) {
        case LO_STRING:
        case LO_SYMBOL: command.arguments.emplace_back(std::string(reinterpret_cast<const char*>(argv[i]))); break;
        case LO_INT32: command.arguments.emplace_back(argumentValue<int32_t>(argv[i])); break;
        case LO_FLOAT: command.arguments.emplace_back(argumentValue<float>(argv[i])); break;
        default:
            problem = std::string("argument of type ") + types[i] + " is not used here";
            return false;
        }
    }
    return true;
}

std::string describeMessage(const char* data, size_t size)
{
    const Deserialised in(data, size);
    if (!in.message || !in.path)
        return "malformed message of " + std::to_string(size) + " bytes";
    std::string line = in.path;
    const char* types = lo_message_get_types(in.message);
    line += ' ';
    line += types ? types : "";
    lo_arg** argv = lo_message_get_argv(in.message);
    const int argc = lo_message_get_argc(in.message);
    // Large enough for the longest number below: a double with 17 digits, sign and exponent takes
    // about 24 characters.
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
            // Nine digits show the stored value: the float nearest to 0.1 appears as 0.100000001.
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
        // True, false and nil have no argument bytes; the type tag alone is the value, so argv is
        // not read.
        case LO_TRUE: line += "true"; break;
        case LO_FALSE: line += "false"; break;
        case LO_NIL: line += "nil"; break;
        // An unhandled type still leaves a mark, which keeps the printed arguments in step with
        // the type tags.
        default: line += '?'; break;
        }
    }
    return line;
}

}  // namespace murmel_visualisation
