#include "livecheck.h"

#include <gtest/gtest.h>

// The image library keeps a copy of the reasons its format readers give
// while it tries them on a file they cannot read, and never frees it; that
// leak is the library's, not the code under test's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:ImageInput::geterror\n";
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new geodb::test::LiveObjectCheck);
    return RUN_ALL_TESTS();
}
