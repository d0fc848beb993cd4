#ifndef ZOR_SPACE_EXCEPTION_H
#define ZOR_SPACE_EXCEPTION_H

#include <QString>

#include "zor_base_exception.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

// The space library's error: a base exception whose type text comes from the space codes,
// which it adds to the shared registry on its first non-default construction.
class ZOR_SPACE_EXPORT SpaceException : public zor::base::Exception
{
public:
    SpaceException();
    SpaceException(const zor::base::Exception& pException);
    SpaceException(QString pMessage, QString pSourceFile, QString pFunctionName, int pLineNumber);
    SpaceException(QString pCode, QString pMessage, QString pSourceFile, QString pFunctionName, int pLineNumber);
    virtual ~SpaceException();

    static void initExceptionTypes();

    // true once the space codes are in the shared registry
    static bool sExceptionTypesInitialized;
};

}
}

#endif
