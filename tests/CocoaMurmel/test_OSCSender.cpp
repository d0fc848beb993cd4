/*
 * Checks the sender in two halves: the bytes that arguments become, and what sendCommand does with
 * a finished message. The encoder tests compare against packets that Packet assembles without the
 * code under test, so an encoding mistake cannot cancel itself out. The sender tests record
 * messages in a sink instead of sending them, and watch the message count. They share one
 * OSCSender for the whole process, so count and transport carry over from test to test and have to
 * be set or restored where they matter.
 */
#include "Fakes.h"
#include "OSCSender.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

// An OSC 1.0 packet written out by hand: padded strings, big-endian int32 and float32.
class Packet {
public:
    // The terminating zero is added before padding, so a text whose length is already a multiple
    // of four gains four zeros: "abcd" takes 8 bytes, while "/X" takes 4.
    Packet& string(const char* text)
    {
        bytes_.append(text);
        bytes_.append('\0');
        while (bytes_.size() % 4)
            bytes_.append('\0');
        return *this;
    }
    // Shifting from the top byte down gives big-endian order whatever the machine's own order:
    // 0xfffffffe goes out as ff ff ff fe.
    Packet& int32(uint32_t bits)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes_.append(static_cast<char>((bits >> shift) & 0xff));
        return *this;
    }
    // Copies the bit pattern rather than converting the number, so 12.5 goes out as 0x41480000 and
    // not as the integer 12.
    Packet& float32(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return int32(bits);
    }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Takes the same two steps as a real command, arguments to values and then values to bytes,
// without needing a transport.
QByteArray encoded(const QString& address, const QList<OSCArgument>& arguments)
{
    return OSCMessage{address, OSCSender::encode(arguments)}.encode();
}

TEST(OSCEncoder, AddressOnlyMessageByteForByte)
{
    // "/ClearSimulation" is 16 bytes, so four zero bytes end it; the tag string is "," alone.
    const QByteArray expected = QByteArray::fromHex("2f436c65617253696d756c6174696f6e00000000"
                                                    "2c000000");
    EXPECT_EQ(encoded(QStringLiteral("/ClearSimulation"), {}).toHex(), expected.toHex());
}

TEST(OSCEncoder, EveryArgumentKindByteForByte)
{
    struct Case {
        const char* name;
        QList<OSCArgument> arguments;
        QByteArray expected;
    };
    // Flags go out as the floats 1 and 0. Colours, vectors and single values are framed by the
    // strings "[" and "]", which have type tags of their own: three components give ",sfffs", and
    // none gives ",ss". An empty argument or an empty optional adds neither tag nor data, so the
    // arguments around it close up.
    const Case cases[] = {
        {"text", {QStringLiteral("swarm2")}, Packet().string("/X").string(",s").string("swarm2").bytes()},
        {"text literal", {"abcd"}, Packet().string("/X").string(",s").string("abcd").bytes()},
        {"integer", {int32_t(-2)}, Packet().string("/X").string(",i").int32(0xfffffffe).bytes()},
        {"integer from a count", {OSCArgument::integer(50)}, Packet().string("/X").string(",i").int32(50).bytes()},
        {"real from double", {0.1}, Packet().string("/X").string(",f").float32(0.1f).bytes()},
        {"real from float", {12.5f}, Packet().string("/X").string(",f").int32(0x41480000).bytes()},
        {"flag yes", {true}, Packet().string("/X").string(",f").int32(0x3f800000).bytes()},
        {"flag no", {false}, Packet().string("/X").string(",f").int32(0).bytes()},
        {"colour, alpha included",
         {Color{0.5f, 0.25f, 1.0f, 0.75f}},
         Packet().string("/X").string(",sffffs").string("[").float32(0.5f).float32(0.25f).float32(1.0f)
             .float32(0.75f).string("]").bytes()},
        {"vector",
         {Vector::vector3dWithValues(1, -2, 0.1)},
         Packet().string("/X").string(",sfffs").string("[").float32(1).float32(-2).float32(0.1f).string("]").bytes()},
        {"vector of one component", {Vector::vector1dWithValue(3)},
         Packet().string("/X").string(",sfs").string("[").float32(3).string("]").bytes()},
        {"vector without components", {Vector()}, Packet().string("/X").string(",ss").string("[").string("]").bytes()},
        {"single", {OSCArgument::single(0.02)},
         Packet().string("/X").string(",sfs").string("[").float32(0.02f).string("]").bytes()},
        {"unknown kinds leave no trace",
         {"a", OSCArgument(), std::optional<Color>(), int32_t(3)},
         Packet().string("/X").string(",si").string("a").int32(3).bytes()},
    };
    // Comparing as hex makes a mismatch readable, and the name tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(encoded(QStringLiteral("/X"), c.arguments).toHex(), c.expected.toHex()) << c.name;
}

// Unsigned and wider integers must say which kind they go as.
static_assert(!std::is_convertible_v<unsigned, OSCArgument>);
static_assert(!std::is_convertible_v<long, OSCArgument>);
static_assert(!std::is_convertible_v<uint64_t, OSCArgument>);
// int32_t is the integer that needs no wrapping; a count goes through OSCArgument::integer, as in
// the table above.
static_assert(std::is_convertible_v<int32_t, OSCArgument>);

TEST(OSCSender, SendsEachCommandAsOneMessageInOrderAndCountsIt)
{
    PlatformFakes fakes;
    OSCSender* sender = OSCSender::sharedOSCSender();
    // The count is left over from earlier tests, and resetting it before the spy is attached keeps
    // this change out of the signals counted below.
    sender->setMessageCount(0);
    QSignalSpy counted(sender, &OSCSender::messageCountChanged);

    sender->sendCommand(QStringLiteral("/ClearSimulation"));
    sender->sendCommand(QStringLiteral("/AddSpace"), {QStringLiteral("Neighborhood_1"), "NTree", int32_t(3)});
    sender->sendCommand(QStringLiteral("/SetDisplayColor"), {Color{1, 1, 1, 1}});

    const QList<OSCMessage> expected = {
        message("/ClearSimulation"),
        message("/AddSpace", {QString("Neighborhood_1"), QString("NTree"), 3}),
        message("/SetDisplayColor", bracketed({1, 1, 1, 1})),
    };
    EXPECT_EQ(fakes.sink.messages, expected);
    EXPECT_EQ(sender->messageCount(), 3u);
    ASSERT_EQ(counted.size(), 3);
    // The signal carries the new count as its argument, so the last one has to agree with
    // messageCount().
    EXPECT_EQ(counted.last().at(0).toUInt(), 3u);
}

TEST(OSCSender, MessageCountThroughItsKeyAndItsWrap)
{
    PlatformFakes fakes;
    OSCSender* sender = OSCSender::sharedOSCSender();
    sender->sendCommand(QStringLiteral("/A"));
    EXPECT_NE(sender->property("messageCount").toUInt(), 0u);  // modified

    // QObject::setProperty returns true only for a declared, writable property; a mistyped key
    // would become a dynamic property and return false.
    EXPECT_TRUE(sender->setProperty("messageCount", 0u));  // the modified state is cleared
    EXPECT_EQ(sender->messageCount(), 0u);
    sender->sendCommand(QStringLiteral("/A"));
    EXPECT_EQ(sender->messageCount(), 1u);

    // The largest 32-bit value plus one wraps to 0, so a count of 0 can also follow a sent
    // message.
    sender->setMessageCount(0xffffffffu);
    sender->sendCommand(QStringLiteral("/A"));
    EXPECT_EQ(sender->messageCount(), 0u);
}

TEST(OSCSender, ReplacedTransportAndBack)
{
    OSCSender* sender = OSCSender::sharedOSCSender();
    OSCTransport* own = sender->transport();
    {
        RecordingSink sink;
        sender->setTransport(&sink);
        sender->sendCommand(QStringLiteral("/StopRecordMovie"));
        EXPECT_EQ(sink.addresses(), QStringList({"/StopRecordMovie"}));
        // The sink dies at the end of this block, so the shared sender has to let go of it first;
        // null brings back the sender's own transport.
        sender->setTransport(nullptr);
    }
    EXPECT_EQ(sender->transport(), own);
}

}  // namespace
