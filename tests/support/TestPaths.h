// Where a test finds the checkout, its fixtures and the build tree. The paths are compiled into one small
// file of their own (TestPaths.cpp): no other test object holds the location of the clone, so the compiler
// cache can hand the same objects to a build in another clone of the project.
#pragma once

namespace velquin::test
{

const char* SourceFolder();
const char* FixturesFolder();
const char* BinaryFolder();

} // namespace velquin::test

#define VELQUIN_SOURCE_DIR (::velquin::test::SourceFolder())
#define VELQUIN_FIXTURES (::velquin::test::FixturesFolder())
#define VELQUIN_BINARY_DIR (::velquin::test::BinaryFolder())
