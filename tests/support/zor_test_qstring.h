// Qt texts written out readably in failure messages.
#ifndef ZOR_TEST_QSTRING_H
#define ZOR_TEST_QSTRING_H

#include <ostream>

#include <QString>

inline void PrintTo(const QString& pText, std::ostream* pStream)
{
    *pStream << '"' << pText.toStdString() << '"';
}

#endif
