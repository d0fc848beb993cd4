#ifndef ZOR_EVENT_EXCEPTION_H
#define ZOR_EVENT_EXCEPTION_H

#include <QString>

#include "zor_base_exception.h"
#include "zor_event_export.h"

namespace zor
{
namespace event
{

// The event library's exception: a zor::base::Exception without
// fields of its own, with the codes "ERR_TARGET_RESIZE_NOT_ALLOWED" and
// "ERR_EVENT" in the shared registry. The library itself never throws it.
class ZOR_EVENT_EXPORT EventException : public zor::base::Exception
{
public:
    // The base's empty exception; registers nothing.
    EventException();
    // Copy of the base exception's five fields (type text kept), then the
    // registration.
    EventException(const zor::base::Exception& pException);
    EventException(const EventException& pException);
    // Type text: the description of "ERROR".
    EventException(QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber);
    // Type text: the description of the code when it is registered, else the
    // description of the empty code.
    EventException(QString pCode, QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber);
    ~EventException() override;

    EventException& operator=(const EventException&) = default;

    // Writes the two event codes into the shared registry and sets the flag.
    static void initExceptionTypes();

    static bool sExceptionTypesInitialized;

private:
    // Registers the base codes, then the event codes, once per process; every
    // constructor except the default one passes through it before the base
    // constructor reads the registry, so concurrent constructions of event
    // exceptions never write the table while another one reads it.
    static bool ensureRegistered();
};

} // namespace event
} // namespace zor

#endif
