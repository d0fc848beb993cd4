/*
 * Hands the error's details to the base exception, then stores the thrower's type text itself.
 */
#include "zor_serialize_exception.h"

namespace zor
{
namespace serialize
{

SerializeException::SerializeException(QString pType, QString pMessage, QString pSourceFile, QString pFunction,
                                       int pLineNumber)
    : zor::base::Exception(pType, std::move(pMessage), std::move(pSourceFile), std::move(pFunction), pLineNumber)
{
    // Moved only here; the base constructor got a copy because the text is still needed.
    mType = std::move(pType);
}

SerializeException::~SerializeException() = default;

} // namespace serialize
} // namespace zor
