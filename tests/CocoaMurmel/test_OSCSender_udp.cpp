/*
 * Sends real UDP datagrams over the loopback address and checks what arrives. One test reads the
 * raw bytes from a socket, the other has the separate program oscdump print them, so the encoding
 * is also judged by code that shares nothing with the sender. Both hold an OutputTo while sending,
 * and need the receiving port settled before they make one.
 */
#include "OSCSender.h"
#include "UdpPorts.h"
#include "VisualisationIdentity.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The sender's own output, aimed at the test's port for the test's length.
struct OutputTo {
    explicit OutputTo(int port)
    {
        // A replaced transport would keep the messages from the network, so the sender's own one
        // is put back before it is aimed.
        OSCSender::sharedOSCSender()->setTransport(nullptr);
        OSCSender::sharedOSCSender()->setOutputToAddress(QStringLiteral("127.0.0.1"), port);
    }
    // The sender is shared by the whole process, so the usual host and port are restored even when
    // a failed ASSERT leaves the test early.
    ~OutputTo()
    {
        OSCSender::sharedOSCSender()->setOutputToAddress(QString::fromLatin1(murmel_visualisation::kHost),
                                                         murmel_visualisation::kPort);
    }
};

TEST(OSCSenderOnTheWire, OneDatagramPerMessageNeverABundle)
{
    // The socket is bound before anything is sent, so the datagrams wait in its queue until
    // receive() is called.
    UdpSocket receiver;
    ASSERT_TRUE(receiver.ok());
    OutputTo output(receiver.port());
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/AddSwarm"), {"swarm"});
    OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/AddAgents"), {"swarm", int32_t(20)});

    const QByteArray first = receiver.receive();
    const QByteArray second = receiver.receive();
    EXPECT_EQ(first, (OSCMessage{QStringLiteral("/AddSwarm"), {QStringLiteral("swarm")}}.encode()));
    EXPECT_EQ(second, (OSCMessage{QStringLiteral("/AddAgents"), {QStringLiteral("swarm"), 20}}.encode()));
    EXPECT_FALSE(first.startsWith("#bundle"));
}

// An independent decoder, oscdump of liblo-tools, reads what the sender writes.
TEST(OSCSenderOnTheWire, OscdumpReadsEveryArgumentKind)
{
    const int port = freeUdpPort();
    QProcess dump;
    // With -L oscdump writes out each line as it is finished, although its output is a pipe;
    // otherwise lines could sit in its buffer past the time limits.
    dump.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QString::number(port)});
    ASSERT_TRUE(dump.waitForStarted(5000));
    OutputTo output(port);

    // oscdump says nothing when it listens: probe until a probe comes back.
    QByteArray lines;
    // A datagram sent before oscdump has bound the port is lost, so one probe would not be enough.
    const bool listening = QTest::qWaitFor([&] {
        OSCSender::sharedOSCSender()->sendCommand(QStringLiteral("/Probe"));
        dump.waitForReadyRead(100);
        lines += dump.readAllStandardOutput();
        return lines.contains("/Probe");
    }, 5000);
    ASSERT_TRUE(listening);

    OSCSender::sharedOSCSender()->sendCommand(
        QStringLiteral("/Kinds"),
        {"text", int32_t(-7), 0.25, true, false, Color{0.5f, 0.25f, 1, 0.75f}, Vector::vector3dWithValues(1, 2, 3),
         OSCArgument::single(0.5), OSCArgument(), Vector()});
    QByteArray kinds;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        dump.waitForReadyRead(100);
        lines += dump.readAllStandardOutput();
        // Late probes may precede the wanted line and a read may end in its middle, so it is cut
        // out only once its newline is there.
        const qsizetype at = lines.indexOf("/Kinds");
        if (at < 0 || lines.indexOf('\n', at) < 0)
            return false;
        kinds = lines.mid(at, lines.indexOf('\n', at) - at);
        return true;
    }, 5000));
    dump.kill();
    dump.waitForFinished(5000);

    // The empty OSCArgument leaves no trace: the tags go straight from the single value's "sfs" to
    // the empty vector's "ss".
    EXPECT_EQ(kinds.toStdString(),
              "/Kinds sifffsffffssfffssfsss \"text\" -7 0.250000 1.000000 0.000000 "
              "\"[\" 0.500000 0.250000 1.000000 0.750000 \"]\" \"[\" 1.000000 2.000000 3.000000 \"]\" "
              "\"[\" 0.500000 \"]\" \"[\" \"]\"");
}

}  // namespace
