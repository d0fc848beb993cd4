#include "zor_base_exception.h"

#include <mutex>

namespace zor
{
namespace base
{

QHash<QString, QString> Exception::sExceptionTypes;
bool Exception::sExceptionTypesInitialized = false;

namespace
{
std::once_flag sBaseRegistrationOnce;
}

Exception::Exception()
    : mLineNumber(0)
{
}

Exception::Exception(const Exception& pOther)
    : mType(pOther.mType)
    , mMessage(pOther.mMessage)
    , mSourceFile(pOther.mSourceFile)
    , mFunction(pOther.mFunction)
    , mLineNumber(pOther.mLineNumber)
{
    ensureExceptionTypes();
}

Exception::Exception(QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber)
    : mMessage(std::move(pMessage))
    , mSourceFile(std::move(pSourceFile))
    , mFunction(std::move(pFunction))
    , mLineNumber(pLineNumber)
{
    ensureExceptionTypes();
    const QHash<QString, QString>& table = sExceptionTypes;
    mType = table.value(QStringLiteral("ERROR"));
}

Exception::Exception(QString pType, QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber)
    : mMessage(std::move(pMessage))
    , mSourceFile(std::move(pSourceFile))
    , mFunction(std::move(pFunction))
    , mLineNumber(pLineNumber)
{
    ensureExceptionTypes();
    // Read through a const reference: a lookup never detaches the shared table.
    const QHash<QString, QString>& table = sExceptionTypes;
    // A null and an empty code are the same key.
    const QString code = pType.isNull() ? QString(QLatin1String("")) : pType;
    auto found = table.constFind(code);
    if (found != table.constEnd())
        mType = found.value();
    else
        mType = QStringLiteral("Custom Exception: %1").arg(code);
}

Exception::~Exception() = default;

const QString& Exception::type() const
{
    return mType;
}

const QString& Exception::message() const
{
    return mMessage;
}

QString Exception::info() const
{
    // One pass: the values are not scanned for placeholders again.
    return QStringLiteral("type: %1\nmessage: %2\nsourcefile: %3\nfunction: %4\nlinenumber: %5\n")
        .arg(mType, mMessage, mSourceFile, mFunction, QString::number(static_cast<qint64>(mLineNumber)));
}

void Exception::initExceptionTypes()
{
    static const char* const table[][2] = {
        {"ERR_OUT_OF_BOUNDS", "Array Out Of Bounds"},
        {"ERR_FILE_OPEN_FAILED", "Failed To Open File"},
        {"ERR_FILE_CLOSE_FAILED", "Failed To Close File"},
        {"ERR_FILE_WRITE_FAILED", "Failed To Write to File"},
        {"ERR_UNKNOWN_FILE_FORMAT", "Unknown File Format"},
        {"ERR_CORRUPT_FILE_FORMAT", "Corrupt File Format"},
        {"ERR_NOT_A_NUMBER", "Not a Number"},
        {"ERR_NAME_CONFLICT", "Name Conflict"},
        {"ERR_NAME_UNKNOWN", "Name Unknown"},
        {"ERR_FUNCTION_UNKNOWN", "Function Unknown"},
        {"ERR_FUNCTION_MISMATCH", "Function Mismatch"},
        {"ERR_TYPE_MISMATCH", "Type Mismatch"},
        {"ERROR", "Generic Error"},
        {"", "Unknown Exception"},
    };
    for (const auto& row : table)
        sExceptionTypes[QString::fromLatin1(row[0])] = QString::fromLatin1(row[1]);
    sExceptionTypesInitialized = true;
}

void Exception::ensureExceptionTypes()
{
    // The flag is read only inside the once-only block, so concurrent first
    // constructions neither race nor register twice. An explicit earlier
    // initExceptionTypes() call is respected: the table is not written again.
    std::call_once(sBaseRegistrationOnce, [] {
        if (!sExceptionTypesInitialized)
            initExceptionTypes();
    });
}

} // namespace base
} // namespace zor
