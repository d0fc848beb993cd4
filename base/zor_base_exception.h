#ifndef ZOR_BASE_EXCEPTION_H
#define ZOR_BASE_EXCEPTION_H

#include <QHash>
#include <QString>

#include "zor_base_export.h"

namespace zor
{
namespace base
{

// The one exception type of all libraries. A root class: it does
// not derive from std::exception and is polymorphic only through its virtual
// destructor. Thrown by value, caught by reference.
//
// The type text is resolved from an error code through the process-wide
// registry sExceptionTypes, which every exception class of every library
// writes its own codes into (once per class and process).
class ZOR_BASE_EXPORT Exception
{
public:
    // Four empty texts, line 0; registers nothing.
    Exception();
    // Copies all five fields as they are, then registers the base codes if
    // that has not happened yet.
    Exception(const Exception& pOther);
    // message, source file, function, line: type text becomes the
    // description of "ERROR" ("Generic Error"); empty if that entry is gone.
    Exception(QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber);
    // code, message, source file, function, line: type text becomes the
    // registered description of the code, or "Custom Exception: <code>".
    Exception(QString pType, QString pMessage, QString pSourceFile, QString pFunction, int pLineNumber);
    virtual ~Exception();

    Exception& operator=(const Exception& pOther) = default;

    const QString& type() const;
    const QString& message() const;

    // "type: %1\nmessage: %2\nsourcefile: %3\nfunction: %4\nlinenumber: %5\n",
    // the five values filled in one pass (a value that itself holds "%3"
    // comes out as given).
    QString info() const;

    // Writes the base codes into sExceptionTypes (insert or overwrite, in
    // table order) and sets sExceptionTypesInitialized. Like any write of the
    // registry it must not run alongside readers on other threads; the
    // constructors call it at most once per process, guarded by a once-only
    // initialisation.
    static void initExceptionTypes();

    // Error code -> description, one table for the whole process.
    static QHash<QString, QString> sExceptionTypes;
    // True once the base codes are registered.
    static bool sExceptionTypesInitialized;

protected:
    // Registers the base codes unless already done; safe when several threads
    // build their first exception at the same time.
    static void ensureExceptionTypes();

    QString mType;
    QString mMessage;
    QString mSourceFile;
    QString mFunction;
    int mLineNumber;
};

} // namespace base
} // namespace zor

#endif
