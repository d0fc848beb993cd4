#include "zor_event_exception.h"

#include <mutex>

namespace zor {
namespace event {

bool EventException::sExceptionTypesInitialized = false;

namespace {
std::once_flag sEventRegistrationOnce;
}

bool EventException::ensureRegistered()
{
    std::call_once(sEventRegistrationOnce, [] {
        // The base codes go into the table before the event codes.
        ensureExceptionTypes();
        if (!sExceptionTypesInitialized)
            initExceptionTypes();
    });
    return true;
}

void EventException::initExceptionTypes()
{
    sExceptionTypes[QStringLiteral("ERR_TARGET_RESIZE_NOT_ALLOWED")] = QStringLiteral("EventTarget Cannot Be Resized");
    sExceptionTypes[QStringLiteral("ERR_EVENT")] = QStringLiteral("Event Error");
    sExceptionTypesInitialized = true;
}

EventException::EventException()
    : zor::base::Exception()
{
}

EventException::EventException(const zor::base::Exception& exception)
    : zor::base::Exception((ensureRegistered(), exception))
{
}

EventException::EventException(const EventException& exception)
    : zor::base::Exception((ensureRegistered(), static_cast<const zor::base::Exception&>(exception)))
{
}

EventException::EventException(QString message, QString sourceFile, QString function, int lineNumber)
    : zor::base::Exception((ensureRegistered(), std::move(message)), std::move(sourceFile), std::move(function),
                           lineNumber)
{
    const QHash<QString, QString>& table = sExceptionTypes;
    mType = table.value(QStringLiteral("ERROR"));
}

EventException::EventException(QString code, QString message, QString sourceFile, QString function, int lineNumber)
    : zor::base::Exception((ensureRegistered(), code), std::move(message), std::move(sourceFile),
                           std::move(function), lineNumber)
{
    const QHash<QString, QString>& table = sExceptionTypes;
    auto found = table.constFind(code.isNull() ? QString(QLatin1String("")) : code);
    mType = found != table.constEnd() ? found.value() : table.value(QString(QLatin1String("")));
}

EventException::~EventException() = default;

} // namespace event
} // namespace zor
