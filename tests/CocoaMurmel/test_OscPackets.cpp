// Taking OSC packets apart as the stand-in visualisation does: single messages, bundles, nested
// bundles and malformed ones.
#include "OscPackets.h"

#include <lo/lo.h>

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using murmel_visualisation::Command;

// Given no buffer, liblo allocates one with malloc and reports its length. Copying into a vector
// lets the buffer be freed here, so callers have nothing to release.
std::vector<char> serialised(lo_message message, const char* path)
{
    size_t size = 0;
    void* bytes = lo_message_serialise(message, path, nullptr, &size);
    std::vector<char> packet(static_cast<char*>(bytes), static_cast<char*>(bytes) + size);
    free(bytes);
    return packet;
}

std::vector<char> serialised(lo_bundle bundle)
{
    size_t size = 0;
    void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
    std::vector<char> packet(static_cast<char*>(bytes), static_cast<char*>(bytes) + size);
    free(bytes);
    return packet;
}

// The addresses of the messages found, in order, and whether the packet was well formed.
std::pair<std::vector<std::string>, bool> addresses(const std::vector<char>& packet)
{
    // Messages found before a fault stay in the list, so a test can tell how far the walk got as
    // well as that it failed.
    std::vector<std::string> found;
    const bool wellFormed =
        murmel_visualisation::forEachMessage(packet.data(), packet.size(), [&](const char* data, size_t size) {
            Command command;
            std::string problem;
            // A message that cannot be decoded is listed with a leading "? ", which can never
            // equal an expected address and shows the reason in the failure output.
            found.push_back(murmel_visualisation::decodeMessage(data, size, command, problem) ? command.address
                                                                                               : "? " + problem);
        });
    return {found, wellFormed};
}

// Messages for bundles, which free what they hold (lo_bundle_free_recursive).
lo_message nameMessage()
{
    lo_message message = lo_message_new();
    lo_message_add_string(message, "swarmA");
    return message;
}

lo_message numbersMessage()
{
    lo_message message = lo_message_new();
    lo_message_add_int32(message, 7);
    lo_message_add_float(message, 0.5f);
    return message;
}

class OscPacketsTest : public ::testing::Test {
protected:
    // These two belong to the fixture, so they must not be put into a bundle that is freed
    // recursively, or they would be freed twice. Bundles get new messages from the functions above
    // instead.
    void TearDown() override
    {
        lo_message_free(first);
        lo_message_free(second);
    }
    lo_message first = nameMessage();
    lo_message second = numbersMessage();
};

TEST_F(OscPacketsTest, MessagesOfBundlesComeOutInOrderNestedOnesToo)
{
    EXPECT_EQ(addresses(serialised(first, "/AddSwarm")), std::make_pair(std::vector<std::string>{"/AddSwarm"}, true));

    lo_bundle inner = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_bundle_add_message(inner, "/SetTrailLength", numbersMessage());
    lo_bundle outer = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_bundle_add_message(outer, "/AddSwarm", nameMessage());
    // From here the outer bundle's recursive free also releases the inner one, which is why inner
    // is not freed by itself.
    lo_bundle_add_bundle(outer, inner);
    lo_bundle_add_message(outer, "/ShowSwarm", nameMessage());
    EXPECT_EQ(addresses(serialised(outer)),
              std::make_pair(std::vector<std::string>{"/AddSwarm", "/SetTrailLength", "/ShowSwarm"}, true));

    // A bundle with a header and no elements is well formed: an empty list with true, unlike the
    // header cut short in the next test.
    lo_bundle empty = lo_bundle_new(LO_TT_IMMEDIATE);
    EXPECT_EQ(addresses(serialised(empty)), std::make_pair(std::vector<std::string>{}, true));
    lo_bundle_free_recursive(outer);
    lo_bundle_free(empty);
}

TEST_F(OscPacketsTest, MalformedBundleElementsEndTheWalkThere)
{
    lo_bundle bundle = lo_bundle_new(LO_TT_IMMEDIATE);
    lo_bundle_add_message(bundle, "/AddSwarm", nameMessage());
    lo_bundle_add_message(bundle, "/RemoveSwarm", nameMessage());
    const std::vector<char> good = serialised(bundle);
    lo_bundle_free_recursive(bundle);
    // Where the second element's size is: after the header, the first size and the first element.
    uint32_t firstLength = 0;
    // The bundle header is 16 bytes, the text "#bundle" with its zero and an 8-byte time tag, so
    // the first element's size stands at offset 16. It is big-endian, hence the ntohl below.
    std::memcpy(&firstLength, good.data() + 16, 4);
    // The first element is 24 bytes: 12 for "/AddSwarm", 4 for ",s" and 8 for "swarmA". That makes
    // this 16 + 4 + 24 + 4 = 48, with the second size in bytes 44 to 47.
    const size_t secondSize = 16 + 4 + ntohl(firstLength) + 4;  // one past its last byte

    struct Case {
        const char* what;
        std::vector<char> packet;
        std::vector<std::string> found;
    };
    std::vector<char> tooLong = good;
    // Only the lowest byte of the size changes, from 28 to 127, while 28 bytes remain.
    tooLong[secondSize - 4 + 3] = char(0x7f);  // the second element claims more than is there
    // The second size still says 28, but only 26 bytes are left for it.
    std::vector<char> cut(good.begin(), good.end() - 2);
    // Twelve bytes hold "#bundle" and half of the time tag.
    std::vector<char> headerOnly(good.begin(), good.begin() + 12);
    std::vector<char> unaligned = good;
    // 28 becomes 27, which fits into the packet but breaks the alignment, so this row tests that
    // rule apart from the length.
    unaligned[secondSize - 4 + 3] = char(unaligned[secondSize - 4 + 3] - 1);
    const Case cases[] = {
        {"element longer than the packet", tooLong, {"/AddSwarm"}},
        {"packet cut short", cut, {"/AddSwarm"}},
        {"no room for the time tag", headerOnly, {}},
        {"element size not a multiple of four", unaligned, {"/AddSwarm"}},
    };
    // The first element is intact in the rows that have one, so it is still reported although the
    // packet as a whole is refused.
    for (const Case& c : cases)
        EXPECT_EQ(addresses(c.packet), std::make_pair(c.found, false)) << c.what;

    // Bundles within bundles, deeper than any sender goes, are refused rather than followed.
    std::vector<char> deep = serialised(first, "/AddSwarm");
    // Each round puts a header and a size, 20 bytes, around the packet so far, growing it from 24
    // to 824 bytes. Every size is correct, so the depth alone is the reason for refusing it.
    for (int i = 0; i < 40; ++i) {
        // Borrows the 16-byte header of the good bundle, time tag included.
        std::vector<char> wrapped(good.begin(), good.begin() + 16);
        const uint32_t size = htonl(static_cast<uint32_t>(deep.size()));
        wrapped.insert(wrapped.end(), reinterpret_cast<const char*>(&size), reinterpret_cast<const char*>(&size) + 4);
        wrapped.insert(wrapped.end(), deep.begin(), deep.end());
        deep = wrapped;
    }
    EXPECT_FALSE(addresses(deep).second);
}

TEST_F(OscPacketsTest, DecodingKeepsStringsIntegersAndFloatsAndRefusesOtherTypes)
{
    const std::vector<char> packet = serialised(second, "/AddAgents");
    Command command;
    std::string problem;
    ASSERT_TRUE(murmel_visualisation::decodeMessage(packet.data(), packet.size(), command, problem)) << problem;
    EXPECT_EQ(command.address, "/AddAgents");
    ASSERT_EQ(command.arguments.size(), 2u);
    // std::get throws when the argument holds another type, so these lines check the kind as well
    // as the value; 0.5 is exact in binary and can be compared directly.
    EXPECT_EQ(std::get<int32_t>(command.arguments[0]), 7);
    EXPECT_EQ(std::get<float>(command.arguments[1]), 0.5f);
    // The description gives the type tags without their comma, then the values.
    EXPECT_EQ(murmel_visualisation::describeMessage(packet.data(), packet.size()), "/AddAgents if 7 0.5");

    // A double has the tag "d", a valid OSC type that the decoder does not take; the problem text
    // has to name it.
    lo_message other = lo_message_new();
    lo_message_add_double(other, 0.5);
    const std::vector<char> doubles = serialised(other, "/SetSimulationRate");
    lo_message_free(other);
    EXPECT_FALSE(murmel_visualisation::decodeMessage(doubles.data(), doubles.size(), command, problem));
    EXPECT_NE(problem.find("type d"), std::string::npos) << problem;

    // The address "/x" is properly padded, but the next four bytes neither start with the comma of
    // a type tag string nor end in a zero.
    const std::vector<char> garbage = {'/', 'x', 0, 0, 'q', 'q', 'q', 'q'};
    EXPECT_FALSE(murmel_visualisation::decodeMessage(garbage.data(), garbage.size(), command, problem));
}

}  // namespace
