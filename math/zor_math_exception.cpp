#include "zor_math_exception.h"

#include <mutex>

namespace zor
{
namespace math
{

bool MathException::sExceptionTypesInitialized = false;

namespace
{
std::once_flag sMathRegistrationOnce;
}

MathException::MathException(QString pType, QString pMessage, QString pSourceFile, QString pFunction,
                             int pLineNumber)
    : zor::base::Exception(pType, std::move(pMessage), std::move(pSourceFile), std::move(pFunction),
                           pLineNumber)
{
    ensureExceptionTypes();
    // Read through a const reference: a lookup never detaches the shared table.
    const QHash<QString, QString>& table = sExceptionTypes;
    const QString code = pType.isNull() ? QString(QLatin1String("")) : pType;
    auto found = table.constFind(code);
    if (found == table.constEnd())
        found = table.constFind(QString(QLatin1String("")));
    mType = found != table.constEnd() ? found.value() : QString();
}

MathException::~MathException() = default;

void MathException::initExceptionTypes()
{
    static const char* const table[][2] = {
        {"ERR_DIMENSION_MISMATCH", "Dimension Mismatch"},
        {"ERR_VECTOR_ERROR", "Vector Error"},
        {"ERR_VECTOR_VECTOR_MISMATCH", "Vector Vector Mismatch"},
        {"ERR_VECTOR_MATRIX_MISMATCH", "Vector Matrix Mismatch"},
        {"ERR_MATRIX_MATRIX_MISMATCH", "Matrix Matrix Mismatch"},
        {"ERR_MATRIX_ERROR", "Matrix Error"},
    };
    for (const auto& row : table)
        sExceptionTypes[QString::fromLatin1(row[0])] = QString::fromLatin1(row[1]);
    sExceptionTypesInitialized = true;
}

void MathException::ensureExceptionTypes()
{
    // Once per process, safe when several threads build their first math
    // exception together; an explicit earlier initExceptionTypes() is kept.
    std::call_once(sMathRegistrationOnce, [] {
        if (!sExceptionTypesInitialized)
            initExceptionTypes();
    });
}

} // namespace math
} // namespace zor
