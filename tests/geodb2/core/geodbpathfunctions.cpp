// Path functions: texts with both separators and network paths, and the
// questions and deletions on a temporary tree.
#include "core/geodbpathfunctions.h"

#include "filetesting.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using wyn::ex::UString;

TEST(PathTexts, LastComponentExtensionAndParent)
{
    struct Case {
        const char* path;
        const char* last;
        const char* withoutExtension;
        const char* extension;
        const char* parent;
    } cases[] = {
        {"C:\\gdb\\My.gdb", "My.gdb", "My", "gdb", "C:\\gdb"},
        {"C:/data/My.gdb/", "My.gdb", "My", "gdb", "C:\\data"},
        {"C:\\data\\\\My.GDB", "My.GDB", "My", "GDB", "C:\\data"},
        {"\\\\server\\share\\x.gdb", "x.gdb", "x", "gdb", "\\\\server\\share"},
        {"//server/share/x.gdb", "x.gdb", "x", "gdb", "\\\\server\\share"},
        {"C:\\My.gdb", "My.gdb", "My", "gdb", "C:\\"},
        {"My.gdb", "My.gdb", "My", "gdb", ""},
        {"archive.tar.gz", "archive.tar.gz", "archive.tar", "gz", ""},
        {"C:\\a.b\\c", "c", "c", "", "C:\\a.b"},
        {"noext", "noext", "noext", "", ""},
        {"/tmp/data/x.geodatabase", "x.geodatabase", "x", "geodatabase", "\\tmp\\data"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizedPath(c.path), c.last) << c.path;
        EXPECT_EQ(pathWithoutExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(fileExtension(std::string(c.path)), c.extension) << c.path;
        EXPECT_EQ(fileExtension(UString(c.path)), UString(c.extension)) << c.path;
        EXPECT_EQ(parentDirectoryPath(c.path, false), c.parent) << c.path;
        std::string withSeparator = c.parent;
        if (!withSeparator.empty() && withSeparator.back() != '\\')
            withSeparator += '\\';
        EXPECT_EQ(parentDirectoryPath(c.path, true), withSeparator) << c.path;
    }
    // The bytes after an embedded NUL are not part of the path.
    EXPECT_EQ(pathWithoutExtension(std::string("C:\\a\\b.gdb\0.x", 13)), "b");
}

TEST(PathTexts, NormalizedDatasetPaths)
{
    struct Case {
        const char* path;
        bool keep;
        int32_t style;
        const char* result;
    } cases[] = {
        {"C:/a//b/", true, 2, "C:\\a\\b\\"},
        {"C:/a//b/", false, 2, "C:\\a\\b"},
        {"C:\\a\\b", true, 1, "C:/a/b"},
        {"C:\\a\\b\\", true, 1, "C:/a/b/"},
        {"\\\\server\\share\\conn.sde", true, 2, "\\\\server\\share\\conn.sde"},
        {"rel/x.sde", true, 0, "rel\\x.sde"},
        {"sde://x/y", true, 2, "sde://x/y"},
        {"https://host/arcgis", true, 2, "https://host/arcgis"},
        {"abcde://x", true, 2, "abcde://x"},
        {"ImageService://abc", true, 2, "ImageService://abc"},
        {"imageservice://abc", true, 2, "imageservice://abc"},
        {"a@//b", true, 2, "a@//b"},
        {"", true, 2, ""},
        {"ab://x", true, 2, "AB:\\x"},  // a two-letter scheme is a device name, not a URL
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeDatasetPath(UString(c.path), c.keep, false, c.style).toUtf8(), c.result) << c.path;
}

class PathTree : public geodb::test::TemporaryTree {};

TEST_F(PathTree, ExistenceQuestions)
{
    write(at("f.txt"), "x");
    fs::create_directory(at("d"));
    EXPECT_TRUE(isExistingFile(windows("f.txt")));
    EXPECT_FALSE(isExistingFile(windows("d")));
    EXPECT_FALSE(isExistingFile(windows("missing")));
    EXPECT_TRUE(directoryExists(windows("d")));
    EXPECT_TRUE(directoryExists(root.string() + "/d/"));
    EXPECT_FALSE(directoryExists(windows("f.txt")));
    EXPECT_FALSE(directoryExists(windows("missing")));
}

TEST_F(PathTree, EnsureDirectory)
{
    EXPECT_TRUE(ensureDirectory(UString(windows("a\\b\\c").c_str())));
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    EXPECT_TRUE(ensureDirectory(UString(windows("a").c_str())));
    write(at("file"), "");
    EXPECT_FALSE(ensureDirectory(UString(windows("file\\sub").c_str())));
    // Shares cannot be made; a network path counts as there.
    EXPECT_TRUE(ensureDirectory(UString("\\\\no-such-server\\share\\cache")));
}

TEST_F(PathTree, RemoveFileIfPresent)
{
    write(at("f.txt"), "x");
    EXPECT_TRUE(removeFileIfPresent(windows("f.txt")));
    EXPECT_FALSE(fs::exists(at("f.txt")));
    EXPECT_TRUE(removeFileIfPresent(windows("f.txt")));
    write(at("ro.txt"), "x");
    chmod(at("ro.txt").c_str(), 0444);
    EXPECT_FALSE(removeFileIfPresent(windows("ro.txt")));
    fs::create_directory(at("d"));
    EXPECT_FALSE(removeFileIfPresent(windows("d")));
}

TEST_F(PathTree, ListEntries)
{
    std::vector<std::string> names{"untouched"};
    EXPECT_FALSE(listDirectoryEntries("", windows("missing"), names, false));
    EXPECT_EQ(names, std::vector<std::string>{"untouched"});

    fs::create_directory(at("empty"));
    names.clear();
    EXPECT_TRUE(listDirectoryEntries("", windows("empty"), names, false));
    EXPECT_TRUE(names.empty());

    write(at("gdb/_gdb.host.1.sr.LOCK"), "");
    write(at("gdb/a00000001.gdbtable"), "");
    write(at("gdb/xlock"), "");
    names.clear();
    EXPECT_TRUE(listDirectoryEntries(".lock", windows("gdb"), names, false));
    std::sort(names.begin(), names.end());
    // "xlock" ends in a match of ".lock" and is one, so both passes take it.
    EXPECT_EQ(names, (std::vector<std::string>{"_gdb.host.1.sr.LOCK", "xlock", "xlock"}));

    names.clear();
    EXPECT_TRUE(listDirectoryEntries(".lock", windows("gdb"), names, true));
    EXPECT_TRUE(std::find(names.begin(), names.end(), windows("gdb\\_gdb.host.1.sr.LOCK")) != names.end());

    names.clear();
    EXPECT_TRUE(listDirectoryEntries("", windows("gdb"), names, false));
    EXPECT_EQ(names.size(), 3u);
}

TEST_F(PathTree, DeleteTreeKeepsTheOutsideFolderOfALink)
{
    write(at("outside/keep.txt"), "keep");
    write(at("outside/sub/also.txt"), "also");
    write(at("my.gdb/a.gdbtable"), "a");
    write(at("my.gdb/.hidden"), "h");
    write(at("my.gdb/sub/b.txt"), "b");
    fs::create_directory_symlink(at("outside"), at("my.gdb/link"));
    fs::create_directory_symlink(at("outside"), at("my.gdb/sub/link2"));
    fs::create_symlink(at("outside/keep.txt"), at("my.gdb/filelink"));

    deleteDirectoryTree(windows("my.gdb"));
    EXPECT_TRUE(fs::is_empty(at("my.gdb")));  // the folder itself stays, emptied
    EXPECT_EQ(read(at("outside/keep.txt")), "keep");
    EXPECT_EQ(read(at("outside/sub/also.txt")), "also");

    // With a trailing separator of either kind.
    write(at("t/x.txt"), "x");
    deleteDirectoryTree(root.string() + "/t/");
    EXPECT_TRUE(fs::is_empty(at("t")));
}

TEST_F(PathTree, DeleteTreeTakesNamesWithBackslashesAsNames)
{
    // Entries whose names would climb out if their '\\' were separators.
    for (const char* outside : {"keep.txt", "sub/keep.txt", "my.gdb.txt"})
        write(at(outside), "keep");
    write(at("my.gdb/..\\keep.txt"), "x");
    write(at("my.gdb/..\\sub\\keep.txt"), "x");
    write(at("my.gdb/in\\..\\..\\keep.txt/inner.txt"), "x");
    write(at("my.gdb/..\\my.gdb.txt"), "x");

    deleteDirectoryTree(windows("my.gdb"));
    EXPECT_TRUE(fs::is_empty(at("my.gdb")));
    for (const char* outside : {"keep.txt", "sub/keep.txt", "my.gdb.txt"})
        EXPECT_EQ(read(at(outside)), "keep") << outside;
}

TEST_F(PathTree, DeleteTreeLeavesAFolderThatIsALink)
{
    write(at("outside/keep.txt"), "keep");
    fs::create_directory_symlink(at("outside"), at("link.gdb"));
    deleteDirectoryTree(windows("link.gdb"));
    EXPECT_TRUE(fs::exists(at("outside/keep.txt")));
    deleteDirectoryTree(windows("missing"));  // nothing to do, nothing thrown
}

TEST(PathFunctions, AddressesAreShownWithoutTheirUserAndPassword)
{
    struct Case {
        const char* address;
        const char* shown;
    } cases[] = {
        {"https://analyst:s3cret@graph.example/server/rest", "https://graph.example/server/rest"},
        {"https://analyst@graph.example:6443/a?b=c", "https://graph.example:6443/a?b=c"},
        {"https://a:b@c@graph.example", "https://graph.example"},
        {"https://graph.example/x@y", "https://graph.example/x@y"},  // an @ in the path is no user
        {"https://graph.example", "https://graph.example"},
        {"C:\\data\\a@b.gdb", "C:\\data\\a@b.gdb"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(addressWithoutUserInfo(c.address), c.shown) << c.address;
}

// One file seen through another name is still that file.
TEST(PathFunctions, PathsShareFilesByIdentity)
{
    testsupport::TempDir dir;
    const fs::path root(dir.path());
    fs::create_directories(root / "a.gdb");
    std::ofstream(root / "a.gdb" / "geodatabase.sqlite") << "db";
    fs::create_directory_symlink(root / "a.gdb", root / "link.gdb");
    fs::create_hard_link(root / "a.gdb" / "geodatabase.sqlite", root / "hard");
    const std::string a = (root / "a.gdb").string();
    struct Case {
        fs::path other;
        bool shares;
    } cases[] = {
        {root / "a.gdb", true},
        {root / "a.gdb" / ".." / "a.gdb", true},
        {root / "link.gdb", true},
        {root / "a.gdb" / "new.gdb", true},
        {root, true},
        {root / "hard", true},
        {root / "b.gdb", false},
        {root / "a.gdbx", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathsShareFiles(c.other.string(), a), c.shares) << c.other;
    EXPECT_FALSE(pathsShareFiles("", a));
}

}  // namespace
