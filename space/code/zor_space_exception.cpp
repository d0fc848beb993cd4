/*
 * Gives space errors a readable type text, looked up by error code in the registry inherited from
 * the base exception. The constructors that take a base exception or a message first make sure the
 * space codes are registered, and the ones taking a message then set the type text from the
 * registry.
 */
#include "zor_space_exception.h"

using namespace zor::space;

bool SpaceException::sExceptionTypesInitialized = false;

SpaceException::SpaceException()
    : zor::base::Exception()
{}

// The type text is whatever the base copy carries; no code is looked up here.
SpaceException::SpaceException(const zor::base::Exception& pException)
    : zor::base::Exception(pException)
{
    if (sExceptionTypesInitialized == false) initExceptionTypes();
}

SpaceException::SpaceException(QString pMessage, QString pSourceFile, QString pFunctionName, int pLineNumber)
    : zor::base::Exception(pMessage, pSourceFile, pFunctionName, pLineNumber)
{
    if (sExceptionTypesInitialized == false) initExceptionTypes();
    mType = sExceptionTypes.value("ERROR");
}

SpaceException::SpaceException(QString pCode, QString pMessage, QString pSourceFile, QString pFunctionName, int pLineNumber)
    : zor::base::Exception(pCode, pMessage, pSourceFile, pFunctionName, pLineNumber)
{
    // Registration has to precede the lookup: otherwise a first error with "ERR_SPACE_DIM" would
    // miss its entry and not read "Space Dimension Error".
    if (sExceptionTypesInitialized == false) initExceptionTypes();
    // unlike the base, an unregistered code reads as the description of the empty code
    if (sExceptionTypes.contains(pCode)) mType = sExceptionTypes.value(pCode);
    else mType = sExceptionTypes.value("");
}

SpaceException::~SpaceException()
{}

void SpaceException::initExceptionTypes()
{
    sExceptionTypes.insert("ERR_SPACE_SIZE", "Space Size Error");
    sExceptionTypes.insert("ERR_SPACE_DIM", "Space Dimension Error");
    sExceptionTypes.insert("ERR_UNKNOWN_SPACE", "Space Not Found Error");
    sExceptionTypes.insert("ERR_DUPLICATE_SPACE", "Space Already Exists Error");
    sExceptionTypes.insert("ERR_SPACE_OBJECT_STORE", "Space Object Store Error");
    sExceptionTypes.insert("ERR_SPACE", "Generic Space Error");
    sExceptionTypesInitialized = true;
}
