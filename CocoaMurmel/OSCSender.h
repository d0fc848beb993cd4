// The single sender through which every model tells the visualisation of a change: one OSC
// message per command, one UDP datagram per message (never a bundle), to 127.0.0.1 port 7400.
// It counts the messages it sends; a count that is not 0 marks the simulation as modified.
//
// A model sends with
//     OSCSender::sharedOSCSender()->sendCommand("/SetAgentScale", {swarmName, agentScale});
// where each argument names its kind by its C++ type: a QString or text literal is text, an
// int32_t an integer, a float or double a real, a bool a flag, a Color a colour, a Vector a
// bracketed vector; OSCArgument::single(x) is a one-component vector. Other types do not compile,
// so an unsigned count must say how it goes (OSCArgument::integer). A default OSCArgument, or an
// empty std::optional<Color>, is a value of no known kind and leaves no trace in the message.
//
// Tests replace the transport (setTransport) with a recording sink or a socket of their own.
#pragma once

#include "Color.h"
#include "Vector.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

// One argument as it goes on the wire: OSC int32, float32 or string.
using OSCValue = std::variant<int32_t, float, QString>;

struct OSCMessage {
    QString address;
    QList<OSCValue> arguments;

    QByteArray typeTags() const;  // one letter per argument: 'i', 'f' or 's'
    QByteArray encode() const;    // the OSC 1.0 packet
    QString toString() const;     // address, tags and arguments, for logs and test failures

    friend bool operator==(const OSCMessage& a, const OSCMessage& b)
    {
        return a.address == b.address && a.arguments == b.arguments;
    }
    friend bool operator!=(const OSCMessage& a, const OSCMessage& b) { return !(a == b); }
};

// One value of a command's argument list, of the kind the table of commands names for it.
class OSCArgument {
public:
    enum class Kind { None, Text, Integer, Real, Flag, Colour, Vector };

    OSCArgument() = default;
    OSCArgument(const QString& text) : kind_(Kind::Text), text_(text) {}
    OSCArgument(const char* text) : kind_(Kind::Text), text_(QString::fromUtf8(text)) {}
    OSCArgument(int32_t integer) : kind_(Kind::Integer), integer_(integer) {}
    OSCArgument(float real) : kind_(Kind::Real), real_(real) {}
    OSCArgument(double real) : kind_(Kind::Real), real_(real) {}
    OSCArgument(bool flag) : kind_(Kind::Flag), real_(flag ? 1.0 : 0.0) {}
    OSCArgument(const Color& colour) : kind_(Kind::Colour), colour_(colour) {}
    OSCArgument(const std::optional<Color>& colour)
        : kind_(colour ? Kind::Colour : Kind::None), colour_(colour.value_or(Color{})) {}
    OSCArgument(const ::Vector& vector) : kind_(Kind::Vector), vector_(vector.values()) {}
    // Every other type (unsigned, long, ...) must pick its kind explicitly.
    template <typename T>
    OSCArgument(T) = delete;

    static OSCArgument text(const QString& text) { return OSCArgument(text); }
    static OSCArgument integer(int32_t integer) { return OSCArgument(integer); }
    static OSCArgument real(double real) { return OSCArgument(real); }
    static OSCArgument flag(bool flag) { return OSCArgument(flag); }
    static OSCArgument single(double value) { return OSCArgument(::Vector::vector1dWithValue(value)); }

    Kind kind() const { return kind_; }
    // Appends this value's wire arguments.
    void encode(QList<OSCValue>& arguments) const;

private:
    Kind kind_ = Kind::None;
    QString text_;
    int32_t integer_ = 0;
    double real_ = 0.0;
    Color colour_;
    QList<double> vector_;
};

// Where the sender's messages go.
class OSCTransport {
public:
    virtual ~OSCTransport() = default;
    virtual void send(const OSCMessage& message) = 0;
};

// One UDP datagram per message to a host and port, through liblo. Sending reports nothing.
class UdpTransport : public OSCTransport {
public:
    UdpTransport(const QString& host, int port);
    ~UdpTransport() override;
    UdpTransport(const UdpTransport&) = delete;
    UdpTransport& operator=(const UdpTransport&) = delete;

    void send(const OSCMessage& message) override;

private:
    void* address_;  // lo_address, kept out of this header
};

class OSCSender : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint32 messageCount READ messageCount WRITE setMessageCount NOTIFY messageCountChanged)
public:
    static OSCSender* sharedOSCSender();

    // Builds one message from the address and the encoded arguments, sends it, counts it.
    void sendCommand(const QString& address, const QList<OSCArgument>& message = {});
    // Replaces the output by one to `host` and `port` (no operation of the application calls it).
    void setOutputToAddress(const QString& host, int port);

    quint32 messageCount() const { return messageCount_; }
    void setMessageCount(quint32 count);

    // Sends through `transport` (borrowed) from now on; nullptr goes back to the sender's own output.
    void setTransport(OSCTransport* transport) { transport_ = transport ? transport : output_.get(); }
    OSCTransport* transport() const { return transport_; }

    static QList<OSCValue> encode(const QList<OSCArgument>& message);

signals:
    void messageCountChanged(quint32 count);

private:
    OSCSender();

    std::unique_ptr<UdpTransport> output_;
    OSCTransport* transport_;
    quint32 messageCount_ = 0;
};
