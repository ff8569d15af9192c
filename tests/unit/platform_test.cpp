// The platform layer's answers the rest of the viewer builds on.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

TEST(CommandLine, TailIsTheArgumentsAfterTheProgramJoinedBySpaces) {
    char program[] = "kinetto", a[] = "/my", b[] = "shots/a\"b\" 0001.png", c[] = "";
    char* none[] = {program, nullptr};
    EXPECT_EQ(commandLineTail(1, none), "");
    char* split[] = {program, a, b, nullptr};
    EXPECT_EQ(commandLineTail(3, split), "/my shots/a\"b\" 0001.png");
    char* empty[] = {program, c, nullptr};
    EXPECT_EQ(commandLineTail(2, empty), "");
}

TEST(Memory, TotalPhysicalMemoryIsReported) {
    EXPECT_GT(totalPhysicalMemoryBytes(), 64ull << 20);
}

TEST(Files, OpensUtf8PathsAndFailsAsNull) {
    TempDir dir;
    std::string path = dir.file("pl\xC3\xA5te 0001.png");  // "plåte 0001.png"
    writeFile(path, "abc");
    std::FILE* f = openFileForReading(path);
    ASSERT_NE(f, nullptr);
    char buffer[4] = {};
    EXPECT_EQ(std::fread(buffer, 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(openFileForReading(dir.file("missing.png")), nullptr);
}
