// Catching the library exceptions in tests and checking what they carry.
#ifndef ZOR_TEST_EXCEPTIONS_H
#define ZOR_TEST_EXCEPTIONS_H

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace zortest {

/// The fields of a caught exception; file and function are read back from
/// info(), as the exception has no accessors for them.
struct Caught
{
    bool thrown = false;
    QString type;
    QString message;
    QString sourceFile;
    QString function;
};

/// Runs the operation and catches an ExceptionType; any other exception
/// passes through and fails the test.
template <typename ExceptionType>
Caught catchThrown(const std::function<void()>& pOperation)
{
    Caught caught;
    try
    {
        pOperation();
    }
    catch (const ExceptionType& e)
    {
        caught.thrown = true;
        caught.type = e.type();
        caught.message = e.message();
        const QStringList lines = e.info().split('\n');
        for (const QString& line : lines)
        {
            if (line.startsWith("sourcefile: "))
                caught.sourceFile = line.mid(12);
            else if (line.startsWith("function: "))
                caught.function = line.mid(10);
        }
    }
    return caught;
}

/// The type text that the exception class gives a code.
template <typename ExceptionType>
QString typeOf(const char* pCode)
{
    return ExceptionType(pCode, "", "", "", 0).type();
}

/// The operation throws an ExceptionType with this type text, message and
/// function, raised in a file whose path ends in pSourceFile.
template <typename ExceptionType>
void expectThrown(const std::function<void()>& pOperation, const QString& pType, const QString& pMessage,
                  const QString& pFunction, const QString& pSourceFile)
{
    const Caught caught = catchThrown<ExceptionType>(pOperation);
    ASSERT_TRUE(caught.thrown) << "expected: " << pMessage.toStdString();
    EXPECT_EQ(caught.type.toStdString(), pType.toStdString());
    EXPECT_EQ(caught.message.toStdString(), pMessage.toStdString());
    EXPECT_EQ(caught.function.toStdString(), pFunction.toStdString());
    EXPECT_TRUE(caught.sourceFile.endsWith(pSourceFile)) << caught.sourceFile.toStdString();
}

/// As expectThrown, with the type text that the exception class gives pCode.
template <typename ExceptionType>
void expectThrownCode(const std::function<void()>& pOperation, const char* pCode, const QString& pMessage,
                      const QString& pFunction, const QString& pSourceFile)
{
    expectThrown<ExceptionType>(pOperation, typeOf<ExceptionType>(pCode), pMessage, pFunction, pSourceFile);
}

/// One row of a table of failing operations: what it is, the operation, and the code, message,
/// function and (where the rows differ in it) source header of the exception it must raise.
struct ErrorCase
{
    const char* name;
    std::function<void()> operation;
    const char* code;
    QString message;
    const char* function;
    const char* header = nullptr;
};

/// Every row raises its ExceptionType; a row without its own header is raised in pSourceFile.
template <typename ExceptionType, typename Cases>
void expectErrorCases(const Cases& pCases, const QString& pSourceFile = QString())
{
    for (const ErrorCase& c : pCases)
    {
        SCOPED_TRACE(c.name);
        expectThrownCode<ExceptionType>(c.operation, c.code, c.message, c.function,
                                        c.header != nullptr ? QString(c.header) + ".h" : pSourceFile);
    }
}

/// Runs pBody(i) for i in [0, pThreads) on as many threads, all released at
/// once, so first uses of a shared registry race each other; returns after
/// every thread has ended.
inline void runAtOnce(int pThreads, const std::function<void(int)>& pBody)
{
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < pThreads; ++i)
    {
        threads.emplace_back([&go, &pBody, i] {
            while (!go.load())
                std::this_thread::yield();
            pBody(i);
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace zortest

#endif
