#ifndef ZOR_SERIALIZE_EXCEPTION_H
#define ZOR_SERIALIZE_EXCEPTION_H

#include <QString>

#include "zor_base_exception.h"
#include "zor_serialize_export.h"

namespace zor
{
namespace serialize
{

// The error of the serialization layer: a base exception whose type text is given by the
// thrower as it is ("ERR_DESERIALIZE", "ERR_NAME_UNKNOWN", ...), not looked up in the
// shared registry. Thrown by value.
class ZOR_SERIALIZE_EXPORT SerializeException : public zor::base::Exception
{
public:
    // type text, message, source file, function, line
    SerializeException(QString pType, QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber);
    ~SerializeException() override;
};

} // namespace serialize
} // namespace zor

#endif
