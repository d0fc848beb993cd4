// What code under test writes to standard output.
#ifndef ZOR_TEST_OUTPUT_H
#define ZOR_TEST_OUTPUT_H

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace zortest
{

/// What the call writes to standard output; the capture ends also when the call throws.
inline std::string printedBy(const std::function<void()>& pCall)
{
    testing::internal::CaptureStdout();
    try
    {
        pCall();
    }
    catch (...)
    {
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

} // namespace zortest

#endif
