// The file-system calls on a temporary tree: listing, attributes, removal,
// copying and moving as Windows does them, with '\' paths.
#include "win/filesystem.h"

#include "com/fault.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Widens each char by itself, which is right for ASCII only: the two UTF-8 bytes of an accented
// letter would become two wrong units.
std::u16string wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// Keeps the low byte of each unit, so it suits only the ASCII names these tests create. The text
// must end in a NUL.
std::string narrow(const WCHAR* text)
{
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

// The Windows form of a POSIX path.
std::u16string windowsPath(const fs::path& path)
{
    // Only the separators change and no drive is added: "/tmp/x" becomes "\tmp\x". A backslash
    // already in a name stays, and can then no longer be told from a separator.
    std::string text = path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return wide(text);
}

void writeFile(const fs::path& path, const std::string& contents)
{
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // next call finds the contents on disk.
    std::ofstream(path) << contents;
}

std::string readFile(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string, so comparing with "" does not prove
    // that the file exists.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a new directory of its own under /tmp. Tests create and check entries through
// root with POSIX calls, and hand the calls under test the Windows form made by path().
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/win-filesystem-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The owner's rights on root are restored first, as removal needs them. Errors go into a
        // variable so that cleaning up neither throws nor fails the test.
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    // The relative part may use backslashes or wildcards: "sub\*" is appended to root as it
    // stands, and then the slashes of root are turned.
    std::u16string path(const std::string& relative) const { return windowsPath(root / relative); }

    // Names and attributes of a listing.
    std::map<std::string, DWORD> list(const std::string& pattern) const
    {
        std::map<std::string, DWORD> entries;
        WIN32_FIND_DATAW data;
        // The first match comes with the handle, so the loop records an entry before it asks for
        // the next. No match gives an empty map, and a name listed twice would show up once.
        HANDLE find = FindFirstFileW(path(pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return entries;
        do
            entries[narrow(data.cFileName)] = data.dwFileAttributes;
        while (FindNextFileW(find, &data));
        EXPECT_TRUE(FindClose(find));
        return entries;
    }

    fs::path root;
};

TEST(PosixPath, MapsWindowsPaths)
{
    // A drive letter and its colon are dropped in either case, and "C:" alone is the root. "COM:"
    // stays, having more than one letter before the colon. Two leading backslashes remain two
    // slashes. The result is UTF-8, so U+00E9 becomes C3 A9.
    struct Case {
        std::u16string windows;
        std::string posix;
    } cases[] = {
        {u"C:\\data\\My.gdb", "/data/My.gdb"},
        {u"c:/data", "/data"},
        {u"C:", "/"},
        {u"C:\\", "/"},
        {u"relative\\name.txt", "relative/name.txt"},
        {u"\\tmp\\x", "/tmp/x"},
        {u"\\\\server\\share\\x", "//server/share/x"},
        {u"COM:", "COM:"},
        {u"caf\u00e9\\\u65e5", "caf\xc3\xa9/\xe6\x97\xa5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::posixPath(c.windows), c.posix);
}

TEST_F(FileSystemTest, ABackslashInAnExistingNameIsACharacter)
{
    // The file "a\b.txt" and the folder "a" exist side by side, so "\a\" can mean either. An
    // existing name that contains the backslash wins; otherwise the backslash separates levels, as
    // for c.txt inside "a" and for the name that does not exist.
    writeFile(root / "a\\b.txt", "one name");
    fs::create_directory(root / "dir\\x");
    writeFile(root / "dir\\x" / "in.txt", "in");
    fs::create_directory(root / "a");
    writeFile(root / "a" / "c.txt", "two levels");
    struct Case {
        std::string windows;
        std::string posix;
    } cases[] = {
        {"\\a\\b.txt", "/a\\b.txt"},  // the existing name
        {"\\a\\c.txt", "/a/c.txt"},   // a folder level
        {"\\dir\\x\\in.txt", "/dir\\x/in.txt"},
        {"\\a\\new.txt", "/a/new.txt"},  // not there yet: the Windows form
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::posixPath(wide(root.string()) + wide(c.windows)), root.string() + c.posix)
            << c.windows;
    // The converted path is opened as well, so it is shown to reach the real file.
    EXPECT_EQ(readFile(win::posixPath(path("a\\b.txt"))), "one name");
}

TEST_F(FileSystemTest, ListingGivesAttributesAndMatchesWithoutCase)
{
    writeFile(root / "a.TXT", "1");
    writeFile(root / "b.txt", "22");
    writeFile(root / ".hidden", "");
    fs::create_directory(root / "sub");
    fs::create_directory_symlink(root / "sub", root / "dirlink");
    fs::create_symlink(root / "b.txt", root / "filelink");

    // Six entries were made above, and "." and ".." bring the count to 8.
    auto all = list("*");
    EXPECT_EQ(all.size(), 8u);  // with "." and ".."
    EXPECT_TRUE(all.count(".") && all.count(".."));
    // A leading dot is what makes a name hidden. Only that bit is compared, while the lines below
    // compare the whole value.
    EXPECT_EQ(all[".hidden"] & FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(all["sub"], FILE_ATTRIBUTE_DIRECTORY);
    // A link is described itself, not through its target: both kinds carry the reparse bit, and
    // the directory bit is added only when the target is a directory.
    EXPECT_EQ(all["dirlink"], FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(all["filelink"], FILE_ATTRIBUTE_REPARSE_POINT);
    // FILE_ATTRIBUTE_NORMAL stands for a file with no other attribute, so it is never combined
    // with one.
    EXPECT_EQ(all["a.TXT"], FILE_ATTRIBUTE_NORMAL);

    auto texts = list("*.txt");
    // "*.txt" takes a.TXT as well, and "filelink" is left out because its own name counts, not
    // that of its target b.txt.
    EXPECT_EQ(texts.size(), 2u);
    EXPECT_TRUE(texts.count("a.TXT") && texts.count("b.txt"));
    EXPECT_EQ(list("?.txt").size(), 2u);

    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(path("*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(path("missing\\*").c_str(), &data), INVALID_HANDLE_VALUE);
    // Neither failed search leaves a handle open, and list() closed the ones it opened.
    EXPECT_EQ(win::openFindHandles(), 0);
}

TEST_F(FileSystemTest, ListingReportsFileSizes)
{
    writeFile(root / "five", "12345");
    WIN32_FIND_DATAW data;
    // A pattern without wildcards finds just the file of that name, so the next step already
    // reports the end.
    HANDLE find = FindFirstFileW(path("five").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    // The size is split into two 32-bit halves; 5 bytes fit in the low one and leave the high one
    // 0.
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.nFileSizeHigh, 0u);
    EXPECT_FALSE(FindNextFileW(find, &data));
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find));  // a handle closes once
}

TEST_F(FileSystemTest, StatusFollowsLinksButAttributesDoNot)
{
    fs::create_directory(root / "sub");
    fs::create_directory_symlink(root / "sub", root / "link");
    struct _stat64 status {};
    // The status call goes through the link and sees the folder "sub", while the attributes below
    // describe the link.
    ASSERT_EQ(_wstat64(path("link").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & _S_IFMT, _S_IFDIR);
    EXPECT_EQ(GetFileAttributesW(path("link").c_str()),
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);

    writeFile(root / "f", "abc");
    ASSERT_EQ(_wstat64(path("f").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & _S_IFMT, _S_IFREG);
    EXPECT_EQ(status.st_size, 3);
    EXPECT_NE(_wstat64(path("missing").c_str(), &status), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(GetFileAttributesW(path("missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSystemTest, RemovingALinkKeepsItsTarget)
{
    // The target lies outside "tree" but still under root, so the test can see whether it survives
    // and TearDown still removes it.
    const fs::path outside = root / "outside";
    fs::create_directory(outside);
    writeFile(outside / "keep.txt", "x");
    fs::create_directory(root / "tree");
    fs::create_directory_symlink(outside, root / "tree" / "dirlink");
    fs::create_symlink(outside / "keep.txt", root / "tree" / "filelink");

    // A directory link is removed as a directory, never by remove.
    EXPECT_NE(_wremove(path("tree\\dirlink").c_str()), 0);
    // This works although the target holds keep.txt: the link goes, and whether the target is
    // empty does not matter.
    EXPECT_TRUE(RemoveDirectoryW(path("tree\\dirlink").c_str()));
    // A link to a file counts as a file, so the directory call refuses it and _wremove takes it.
    EXPECT_FALSE(RemoveDirectoryW(path("tree\\filelink").c_str()));
    EXPECT_EQ(_wremove(path("tree\\filelink").c_str()), 0);

    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::is_empty(root / "tree"));
}

TEST_F(FileSystemTest, RemoveRefusesDirectoriesAndReadOnlyFiles)
{
    fs::create_directory(root / "dir");
    writeFile(root / "dir" / "inner", "");
    writeFile(root / "readonly", "");
    // Clearing the write bits is what makes the file read-only here. POSIX unlink looks at the
    // folder's permissions and not the file's, so the refusal below has to come from a check of
    // the file itself.
    chmod((root / "readonly").c_str(), 0444);

    EXPECT_NE(_wremove(path("dir").c_str()), 0);
    EXPECT_FALSE(RemoveDirectoryW(path("dir").c_str()));  // not empty
    EXPECT_NE(_wremove(path("readonly").c_str()), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(GetFileAttributesW(path("readonly").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFileW(path("missing").c_str()));
    // Once its only entry is deleted, the folder that was refused above can be removed.
    EXPECT_TRUE(DeleteFileW(path("dir\\inner").c_str()));
    EXPECT_EQ(_wrmdir(path("dir").c_str()), 0);
    EXPECT_FALSE(fs::exists(root / "dir"));
}

TEST_F(FileSystemTest, CreatesDirectoriesOneLevelAtATime)
{
    EXPECT_EQ(_wmkdir(path("a").c_str()), 0);
    EXPECT_NE(_wmkdir(path("a").c_str()), 0);
    EXPECT_EQ(errno, EEXIST);
    // The parent "x" does not exist, and it is not created on the way to "y".
    EXPECT_NE(_wmkdir(path("x\\y").c_str()), 0);
    EXPECT_TRUE(CreateDirectoryW(path("a\\b").c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(root / "a" / "b"));
}

TEST_F(FileSystemTest, CopyKeepsAnExistingTargetUnlessAskedToReplace)
{
    writeFile(root / "from", "new");
    writeFile(root / "to", "old");
    // TRUE as the last argument means fail if the target exists. It changes nothing for a free
    // name, as the copy to "fresh" shows.
    EXPECT_FALSE(CopyFileW(path("from").c_str(), path("to").c_str(), TRUE));
    EXPECT_EQ(readFile(root / "to"), "old");
    EXPECT_TRUE(CopyFileW(path("from").c_str(), path("to").c_str(), FALSE));
    EXPECT_EQ(readFile(root / "to"), "new");
    EXPECT_TRUE(CopyFileW(path("from").c_str(), path("fresh").c_str(), TRUE));
    EXPECT_EQ(readFile(root / "fresh"), "new");

    // Opening the target for writing would empty the source, so a copy onto itself has to be
    // refused before that; the next line checks that the text is still there.
    EXPECT_FALSE(CopyFileW(path("from").c_str(), path("from").c_str(), FALSE));
    EXPECT_EQ(readFile(root / "from"), "new");
    fs::create_directory(root / "dir");
    EXPECT_FALSE(CopyFileW(path("dir").c_str(), path("dir2").c_str(), FALSE));
    EXPECT_FALSE(CopyFileW(path("missing").c_str(), path("x").c_str(), FALSE));

    // The copy would succeed without the armed fault, as the one to "fresh" did. After the failure
    // no target may be left.
    com::faults().arm("CopyFileW", E_FAIL);
    EXPECT_FALSE(CopyFileW(path("from").c_str(), path("other").c_str(), FALSE));
    EXPECT_FALSE(fs::exists(root / "other"));
}

TEST_F(FileSystemTest, MoveReplacesOnlyFilesAndOnlyWhenAsked)
{
    writeFile(root / "a", "A");
    writeFile(root / "b", "B");
    fs::create_directory(root / "dir");
    // Without the replace flag an existing file stops the move. This refusal and the next must
    // leave "a" where it is, because the third call moves it.
    EXPECT_FALSE(MoveFileExW(path("a").c_str(), path("b").c_str(), 0));
    // The replace flag covers files only: a directory in the way still stops the move.
    EXPECT_FALSE(MoveFileExW(path("a").c_str(), path("dir").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_TRUE(MoveFileExW(path("a").c_str(), path("b").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(root / "a"));
    EXPECT_EQ(readFile(root / "b"), "A");
    // A directory can be moved too, as long as the new name is free.
    EXPECT_TRUE(MoveFileExW(path("dir").c_str(), path("moved").c_str(), 0));
    EXPECT_TRUE(fs::is_directory(root / "moved"));
    EXPECT_FALSE(MoveFileExW(path("missing").c_str(), path("c").c_str(), 0));
}

TEST_F(FileSystemTest, DriveRootHasClusters)
{
    // The zeros make sure that a total above 0 was written by the call.
    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    EXPECT_TRUE(GetDiskFreeSpaceW(u"C:\\", &sectors, &bytes, &freeClusters, &total));
    EXPECT_GT(total, 0u);
    EXPECT_FALSE(GetDiskFreeSpaceW(path("missing\\").c_str(), &sectors, &bytes, &freeClusters, &total));
}

}  // namespace
