#include "TestPaths.h"

namespace velquin::test
{

const char* SourceFolder()
{
    return VELQUIN_TEST_SOURCE_DIR;
}

const char* FixturesFolder()
{
    return VELQUIN_TEST_SOURCE_DIR "/tests/fixtures";
}

const char* BinaryFolder()
{
    return VELQUIN_TEST_BINARY_DIR;
}

} // namespace velquin::test
