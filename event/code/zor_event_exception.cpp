/*
 * Adds the event codes to the shared code table and builds exceptions whose type text comes from
 * it. Registration has to precede the base constructor, so it sits inside the base initializer,
 * and the two message constructors then look up the type text again in their bodies.
 */
#include "zor_event_exception.h"

#include <mutex>

namespace zor
{
namespace event
{

bool EventException::sExceptionTypesInitialized = false;

namespace
{
std::once_flag sEventRegistrationOnce;
}

// Threads arriving during the first registration wait in call_once until it is complete. The
// return value exists so the call can stand in an expression.
bool EventException::ensureRegistered()
{
    std::call_once(sEventRegistrationOnce, [] {
        // The base codes go into the table before the event codes.
        ensureExceptionTypes();
        // Skips the work when initExceptionTypes() was already called directly.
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

// The comma operator finishes the registration first and then yields pException itself as the
// base's argument.
EventException::EventException(const zor::base::Exception& pException)
    : zor::base::Exception((ensureRegistered(), pException))
{
}

EventException::EventException(const EventException& pException)
    : zor::base::Exception((ensureRegistered(), static_cast<const zor::base::Exception&>(pException)))
{
}

EventException::EventException(QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber)
    : zor::base::Exception((ensureRegistered(), std::move(pMessage)), std::move(pSourceFile), std::move(pFunction),
                           pLineNumber)
{
    const QHash<QString, QString>& table = sExceptionTypes;
    mType = table.value(QStringLiteral("ERROR"));
}

// The code is copied rather than moved into the base, because the body still needs it for the
// lookup.
EventException::EventException(QString pCode, QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber)
    : zor::base::Exception((ensureRegistered(), pCode), std::move(pMessage), std::move(pSourceFile),
                           std::move(pFunction), pLineNumber)
{
    const QHash<QString, QString>& table = sExceptionTypes;
    auto found = table.constFind(pCode.isNull() ? QString(QLatin1String("")) : pCode);
    mType = found != table.constEnd() ? found.value() : table.value(QString(QLatin1String("")));
}

EventException::~EventException() = default;

} // namespace event
} // namespace zor
