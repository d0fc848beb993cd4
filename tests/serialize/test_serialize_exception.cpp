#include <gtest/gtest.h>

#include "zor_base_exception.h"
#include "zor_serialize_exception.h"

using zor::serialize::SerializeException;

namespace
{

// The type text is the one given, whether or not the shared registry knows it as a code; a
// handler of the base class catches the exception with every field.
TEST(SerializeExceptionTest, KeepsTheGivenTypeAndIsCaughtAsBaseException)
{
    const char* const types[] = {"ERR_DESERIALIZE", "ERR_OUT_OF_BOUNDS", "ERROR", ""};
    for (const char* type : types)
    {
        SCOPED_TRACE(type);
        try
        {
            throw SerializeException(type, "record refused", "reader.cpp", "read", 12);
        }
        catch (const zor::base::Exception& e)
        {
            EXPECT_EQ(e.type().toStdString(), type);
            EXPECT_EQ(e.message().toStdString(), "record refused");
            EXPECT_EQ(e.info().toStdString(), std::string("type: ") + type + "\nmessage: record refused\nsourcefile: reader.cpp\n"
                                                                             "function: read\nlinenumber: 12\n");
            continue;
        }
        ADD_FAILURE() << "not caught as base exception";
    }
}

// Copies (as throwing by value makes them) keep the given type text.
TEST(SerializeExceptionTest, CopyKeepsTheType)
{
    const SerializeException original("ERR_DESERIALIZE", "m", "f", "g", 1);
    const SerializeException copy(original);
    EXPECT_EQ(copy.type().toStdString(), "ERR_DESERIALIZE");
    EXPECT_EQ(copy.info(), original.info());
}

} // namespace
