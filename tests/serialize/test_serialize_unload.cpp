#include <gtest/gtest.h>

#include <dlfcn.h>

#include "zor_serialize_manager.h"

using zor::serialize::SerializeManager;

namespace
{

// A library enters its factories while it is loaded and takes them out when it is unloaded, so
// the table never points into unloaded code. The space library, loaded here at run time, shows
// it with "SpaceGrid".
TEST(SerializeUnloadTest, FactoryEntryLeavesWithItsLibrary)
{
    ASSERT_FALSE(SerializeManager::get()->contains("SpaceGrid")) << "the space library is linked in";
    void* library = dlopen(ZOR_SPACE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_TRUE(SerializeManager::get()->contains("SpaceGrid"));
    ASSERT_EQ(dlclose(library), 0) << dlerror();

    void* still = dlopen(ZOR_SPACE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (still != nullptr)
    {
        dlclose(still);
        // g++ marks template statics unique, which keeps a library loaded for the process's life
        GTEST_SKIP() << "the loader keeps the library loaded; its entry goes at exit";
    }
    EXPECT_FALSE(SerializeManager::get()->contains("SpaceGrid"));
}

} // namespace
