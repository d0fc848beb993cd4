/*
 * Turns typed command arguments into OSC messages and sends them. sendCommand flattens each
 * argument into wire values, hands the message to the current transport and raises the count. The
 * transport is either the sender's own UDP output or a borrowed one, and both liblo paths, sending
 * and encoding to bytes, build their message through the same helper.
 */
#include "OSCSender.h"

#include "VisualisationIdentity.h"

#include <lo/lo.h>

#include <cstdlib>

namespace {

// The caller owns the result and frees it with lo_message_free. liblo copies string arguments, so
// the temporary UTF-8 buffer need only last for the call.
lo_message toLoMessage(const OSCMessage& message)
{
    lo_message m = lo_message_new();
    for (const OSCValue& value : message.arguments) {
        if (const int32_t* integer = std::get_if<int32_t>(&value))
            lo_message_add_int32(m, *integer);
        else if (const float* real = std::get_if<float>(&value))
            lo_message_add_float(m, *real);
        else
            lo_message_add_string(m, std::get<QString>(value).toUtf8().constData());
    }
    return m;
}

}  // namespace

QByteArray OSCMessage::typeTags() const
{
    QByteArray tags;
    for (const OSCValue& value : arguments)
        tags.append(std::holds_alternative<int32_t>(value) ? 'i' : std::holds_alternative<float>(value) ? 'f' : 's');
    return tags;
}

QByteArray OSCMessage::encode() const
{
    lo_message m = toLoMessage(*this);
    size_t size = 0;
    // Given no buffer, liblo allocates one with malloc and reports its size. The packet copies it,
    // hence the separate free.
    void* bytes = lo_message_serialise(m, address.toUtf8().constData(), nullptr, &size);
    QByteArray packet(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
    std::free(bytes);
    lo_message_free(m);
    return packet;
}

QString OSCMessage::toString() const
{
    QString text = address + QLatin1Char(' ') + QString::fromLatin1(typeTags());
    for (const OSCValue& value : arguments) {
        text += QLatin1Char(' ');
        if (const int32_t* integer = std::get_if<int32_t>(&value))
            text += QString::number(*integer);
        else if (const float* real = std::get_if<float>(&value))
            text += QString::number(double(*real), 'g', 9);
        else
            text += QLatin1Char('"') + std::get<QString>(value) + QLatin1Char('"');
    }
    return text;
}

// Appends nothing, one value or a bracketed group, so the wire list can be shorter or longer than
// the command's own.
void OSCArgument::encode(QList<OSCValue>& arguments) const
{
    const QString open = QStringLiteral("["), close = QStringLiteral("]");
    switch (kind_) {
    case Kind::None:
        break;
    case Kind::Text:
        arguments.append(text_);
        break;
    case Kind::Integer:
        arguments.append(integer_);
        break;
    case Kind::Real:
    case Kind::Flag:
        // A flag was stored as 1.0 or 0.0 and so travels as a float, not as an integer or an OSC
        // boolean.
        arguments.append(static_cast<float>(real_));
        break;
    case Kind::Colour:
        // The brackets are ordinary string arguments, not OSC array tags: a colour becomes six
        // values with the tags "sffffs".
        arguments.append(open);
        arguments.append(colour_.red);
        arguments.append(colour_.green);
        arguments.append(colour_.blue);
        arguments.append(colour_.alpha);
        arguments.append(close);
        break;
    case Kind::Vector:
        arguments.append(open);
        for (double component : vector_)
            arguments.append(static_cast<float>(component));
        arguments.append(close);
        break;
    }
}

UdpTransport::UdpTransport(const QString& host, int port)
    : address_(lo_address_new_with_proto(LO_UDP, host.toUtf8().constData(), QByteArray::number(port).constData()))
{
}

UdpTransport::~UdpTransport()
{
    if (address_)
        lo_address_free(static_cast<lo_address>(address_));
}

void UdpTransport::send(const OSCMessage& message)
{
    // With no address the message is dropped silently; sendCommand counts it all the same.
    if (!address_)
        return;
    lo_message m = toLoMessage(message);
    lo_send_message(static_cast<lo_address>(address_), message.address.toUtf8().constData(), m);
    lo_message_free(m);
}

OSCSender::OSCSender()
    : output_(std::make_unique<UdpTransport>(QString::fromLatin1(murmel_visualisation::kHost),
                                             murmel_visualisation::kPort)),
      transport_(output_.get())
{
}

OSCSender* OSCSender::sharedOSCSender()
{
    static OSCSender* sender = new OSCSender;  // lives to the end of the program
    return sender;
}

QList<OSCValue> OSCSender::encode(const QList<OSCArgument>& message)
{
    QList<OSCValue> arguments;
    for (const OSCArgument& argument : message)
        argument.encode(arguments);
    return arguments;
}

void OSCSender::sendCommand(const QString& address, const QList<OSCArgument>& message)
{
    transport_->send(OSCMessage{address, encode(message)});
    setMessageCount(messageCount_ + 1);  // wraps at 2^32
}

void OSCSender::setOutputToAddress(const QString& host, int port)
{
    // Asked before the replacement, which destroys the old output and would leave transport_
    // dangling. A borrowed transport stays in use.
    const bool usingOwnOutput = transport_ == output_.get();
    output_ = std::make_unique<UdpTransport>(host, port);
    if (usingOwnOutput)
        transport_ = output_.get();
}

void OSCSender::setMessageCount(quint32 count)
{
    messageCount_ = count;
    emit messageCountChanged(count);
}
