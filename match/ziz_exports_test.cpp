// libziz.so's dynamic symbol table holds the six matching functions and nothing else of ours
// or of the C++ runtime linked into it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// Runs a shell command and returns its standard output. If the pipe cannot be opened the result is
// empty, which fails each test here, since all of them look for some text that must be present.
std::string run(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // The exit status arrives only here; a missing tool or library shows up as non-zero.
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return out;
}

TEST(ZizExports, ExactlyTheSixFunctions) {
    // "nm -D --defined-only" lines: address, type, name.
    std::istringstream lines(run(std::string(ZIZ_NM) + " -D --defined-only " + ZIZ_LIBRARY));
    std::set<std::string> names;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, name;
        // Lines with fewer than three fields are skipped.
        if (fields >> address >> type >> name) names.insert(name);
    }
    const std::set<std::string> expected = {"ZIZ_CompareTwo",    "ZIZ_FakeTest",
                                            "ZIZ_GetMatVersion", "ZIZ_GetMinVersion",
                                            "ZIZ_Verify",        "ZIZ_VerifyOne2One"};
    // Comparing whole sets catches a leaked extra symbol as well as a missing function.
    EXPECT_EQ(names, expected);
}

TEST(ZizExports, FunctionsAreCodeWithPlainNames) {
    const std::string table = run(std::string(ZIZ_NM) + " -D --defined-only " + ZIZ_LIBRARY);
    // "T" marks a global symbol in the code section. The newline keeps ZIZ_Verify from being found
    // inside ZIZ_VerifyOne2One, and the space before the name rules out a mangled one.
    for (const char* name : {"ZIZ_CompareTwo", "ZIZ_FakeTest", "ZIZ_GetMatVersion",
                             "ZIZ_GetMinVersion", "ZIZ_Verify", "ZIZ_VerifyOne2One"})
        EXPECT_NE(table.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
}

TEST(ZizExports, NeedsNoCxxRuntime) {
    if (!ZIZ_STATIC_RUNTIME) GTEST_SKIP() << "sanitizer builds link the shared C++ runtime";
    const std::string dynamic = run(std::string(ZIZ_READELF) + " -d " + ZIZ_LIBRARY);
    EXPECT_EQ(dynamic.find("libstdc++"), std::string::npos) << dynamic;
    // Also guards the check above, which empty output would pass.
    EXPECT_NE(dynamic.find("libziz.so.1"), std::string::npos) << "soname missing:\n" << dynamic;
}

}  // namespace
