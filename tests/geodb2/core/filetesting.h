// A temporary folder for the file-object tests, written to and read through
// std::filesystem and named to the plug-in in Windows form.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace geodb::test {

class TemporaryTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/geodb-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The Windows form ('\' separators) of a path below the root.
    std::string windows(const std::string& relative = {}) const
    {
        std::string text = (relative.empty() ? root : root / relative).string();
        for (char& c : text)
            if (c == '/')
                c = '\\';
        return text;
    }
    std::filesystem::path at(const std::string& relative) const { return root / relative; }

    static void write(const std::filesystem::path& path, const std::string& contents)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << contents;
    }
    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path root;
};

}  // namespace geodb::test
