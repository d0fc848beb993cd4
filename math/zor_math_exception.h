#ifndef ZOR_MATH_EXCEPTION_H
#define ZOR_MATH_EXCEPTION_H

#include <ostream>

#include <QHash>
#include <QString>

#include "zor_base_exception.h"
#include "zor_math_export.h"

namespace zor
{
namespace math
{

// The error of the math templates: a zor::base::Exception without fields of
// its own. It lives in the shared library zor_math so that every library that
// throws or catches it sees one type.
//
// Its codes ("ERR_DIMENSION_MISMATCH", "ERR_VECTOR_ERROR", ...) are written
// into the shared registry the first time one is built; a code that no class
// registered gives the type text "Unknown Exception".
class ZOR_MATH_EXPORT MathException : public zor::base::Exception
{
public:
    // code, message, source file (the throwing header), function (its bare
    // name), line of the throw site.
    MathException(QString pType, QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber);
    ~MathException() override;

    // Adds the math codes to zor::base::Exception::sExceptionTypes (insert or
    // overwrite) and sets sExceptionTypesInitialized. The constructor calls it
    // once per process.
    static void initExceptionTypes();

    // True once the math codes are registered.
    static bool sExceptionTypesInitialized;

    friend std::ostream& operator<<(std::ostream& pStream, const MathException& pException);

private:
    static void ensureExceptionTypes();
};

// "type: ...\nmessage: ...\nsourcefile: ...\nfunction: ...\nlinenumber: N",
// without a final newline.
inline std::ostream& operator<<(std::ostream& pStream, const MathException& pException)
{
    pStream << "type: " << pException.mType.toStdString()
            << "\nmessage: " << pException.mMessage.toStdString()
            << "\nsourcefile: " << pException.mSourceFile.toStdString()
            << "\nfunction: " << pException.mFunction.toStdString()
            << "\nlinenumber: " << pException.mLineNumber;
    return pStream;
}

} // namespace math
} // namespace zor

#endif
