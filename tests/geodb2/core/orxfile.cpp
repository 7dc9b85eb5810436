// File and directory objects: path parsing and full paths, and what
// removal, copying and moving do on a temporary tree.
#include "core/orxdirectory.h"
#include "core/orxfile.h"

#include "com/fault.h"
#include "filetesting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

using wyn::ex::UString;

std::string text(const UString& s)
{
    return s.toUtf8();
}

// Component names from the root down.
std::vector<std::string> chain(const ORXFile& file)
{
    std::vector<std::string> names;
    // Walks from the last component up through the parents, so each name goes in at the front. A
    // file without a record gives an empty list.
    for (const utilgen::FileInfo* info = file.info().get(); info; info = info->parent.get())
        names.insert(names.begin(), text(info->name));
    return names;
}

TEST(OrxFilePaths, ParsingAndFullPaths)
{
    // Each path is split into a chain and joined again. Drive paths have root kind 3, network
    // paths 1, relative ones 2 and devices 0. Doubled and trailing separators vanish, except that
    // a bare "C:" gains its backslash. A single leading separator doesn't make a drive or network
    // root: "/tmp/x/" hangs under "." with an empty first component, which is what brings the
    // leading backslash back in the full path. Device names come out in upper case.
    struct Case {
        const char* path;
        std::vector<std::string> chain;
        const char* fullPath;
        int32_t rootKind;
    } cases[] = {
        {"C:/Data//My.gdb/", {"C:", "Data", "My.gdb"}, "C:\\Data\\My.gdb", 3},
        {"C:\\Data\\My.gdb", {"C:", "Data", "My.gdb"}, "C:\\Data\\My.gdb", 3},
        {"C:", {"C:"}, "C:\\", 3},
        {"\\\\server\\share\\x.gdb", {"\\", "server", "share", "x.gdb"}, "\\\\server\\share\\x.gdb", 1},
        {"//server/share", {"\\", "server", "share"}, "\\\\server\\share", 1},
        {"\\\\", {"\\"}, "\\", 1},
        {"file.txt", {".", "file.txt"}, "file.txt", 2},
        {"a\\b", {".", "a", "b"}, "a\\b", 2},
        {".", {"."}, ".", 2},
        {"\\tmp\\x", {".", "", "tmp", "x"}, "\\tmp\\x", 2},
        {"/tmp/x/", {".", "", "tmp", "x"}, "\\tmp\\x", 2},
        {"com:", {"COM:"}, "COM:", 0},
        {"LPT:", {"LPT:"}, "LPT:", 0},
    };
    for (const Case& c : cases) {
        ORXFile file{std::string(c.path)};
        EXPECT_EQ(chain(file), c.chain) << c.path;
        EXPECT_EQ(file.fullPathNarrow(), c.fullPath) << c.path;
        EXPECT_EQ(file.rootKind(), c.rootKind) << c.path;
    }
    EXPECT_EQ(ORXFile(std::string("C:\\Data\\My.gdb")).fullPathNarrow(utilgen::kStyleSlash),
              "C:/Data/My.gdb");
    // The style applies to the two leading separators of a network path as well as to those
    // between components.
    EXPECT_EQ(ORXFile(std::string("\\\\srv\\x")).fullPathNarrow(utilgen::kStyleSlash), "//srv/x");
    EXPECT_EQ(ORXFile(std::string("\\\\")).info()->kind, utilgen::kFileKindNetworkRoot);
    EXPECT_EQ(ORXFile(std::string("com:")).info()->kind, utilgen::kFileKindDevice);
}

TEST(OrxFilePaths, NamesAndExtensions)
{
    // The extension is whatever follows the last dot of the last component, so "archive.tar.gz"
    // splits into "archive.tar" and "gz", and the dot in the folder "a.b" doesn't count. A final
    // dot gives an empty extension and is dropped from the stem; a name that starts with its only
    // dot is all extension. The form without extension also loses the folders: "C:\gdb\My.GDB"
    // gives "My".
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* withoutExtension;
    } cases[] = {
        {"C:\\gdb\\My.GDB", "My.GDB", "GDB", "My"}, {"archive.tar.gz", "archive.tar.gz", "gz", "archive.tar"},
        {"C:\\a.b\\noext", "noext", "", "noext"},   {"trailing.", "trailing.", "", "trailing"},
        {".profile", ".profile", "profile", ""},
    };
    for (const Case& c : cases) {
        ORXFile file{std::string(c.path)};
        EXPECT_EQ(file.nameNarrow(), c.name);
        EXPECT_EQ(file.extensionNarrow(), c.extension);
        EXPECT_EQ(file.pathWithoutExtensionNarrow(), c.withoutExtension);
    }
}

TEST(OrxFilePaths, EmptyPathHasNoRecord)
{
    // Every query has to cope with a null info. Root kind 4 is then the answer, distinct from the
    // kinds 0 to 3 of parsed paths.
    ORXFile file{std::string()};
    EXPECT_FALSE(file.info());
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(file.kind(), 0);
    EXPECT_EQ(file.rootKind(), 4);
    EXPECT_EQ(file.parent(), nullptr);
    // The confirmation would agree, so the false comes from there being nothing to remove.
    EXPECT_FALSE(file.remove([](ORXFile&) { return true; }));
    EXPECT_EQ(ORXDirectory(std::string()).rootKind(), 4);
}

TEST(OrxFilePaths, EntryOfADirectoryIsRootedThere)
{
    ORXDirectory folder(std::string("C:\\data"));
    // A relative entry name may hold several components; they are added below the folder's record
    // without changing the folder.
    ORXFile entry(folder, UString("sub\\x.txt"));
    EXPECT_EQ(entry.fullPathNarrow(), "C:\\data\\sub\\x.txt");
    EXPECT_EQ(folder.fullPathNarrow(), "C:\\data");  // the folder keeps its own path
    // "." adds no component and ends up at the folder's own record, while a name with its own
    // drive ignores the folder altogether.
    EXPECT_EQ(ORXFile(folder, UString(".")).info(), folder.info());
    EXPECT_EQ(ORXFile(folder, UString("D:\\y")).fullPathNarrow(), "D:\\y");
}

// Tests hand windows() paths to the objects and look at the disk through at() paths with
// std::filesystem, so results are checked independently of the code under test.
class OrxFileTree : public geodb::test::TemporaryTree {
protected:
    // Agrees to every removal and counts the questions. The callback holds a reference to asked,
    // so the counter must outlive it.
    static ORXFile::Confirmation counting(int& asked)
    {
        return [&asked](ORXFile&) {
            ++asked;
            return true;
        };
    }
};

TEST_F(OrxFileTree, ExistenceAndKinds)
{
    write(at("f.txt"), "abc");
    fs::create_directory(at("dir"));
    ORXFile file(windows("f.txt"));
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.kind(), utilgen::kFileKindFile);
    EXPECT_EQ(file.size(), 3);
    EXPECT_GT(file.modificationTime(), 0);
    EXPECT_TRUE(ORXDirectory(windows("dir")).exists());
    // A directory object over a file does not exist.
    EXPECT_FALSE(ORXDirectory(windows("f.txt")).exists());
    // A missing file is an ordinary answer for these queries: it doesn't exist and its size is 0.
    EXPECT_FALSE(ORXFile(windows("missing")).exists());
    EXPECT_EQ(ORXFile(windows("missing")).size(), 0);
    // A bare drive counts as existing, although nothing in the temporary tree stands for it.
    EXPECT_TRUE(ORXFile(std::string("C:")).exists());
}

TEST_F(OrxFileTree, CreateMakesTheFoldersAbove)
{
    // Neither a nor a\b exists yet, so creating the file has to make both folders first.
    ORXFile file(windows("a\\b\\c.txt"));
    EXPECT_TRUE(file.create());
    EXPECT_TRUE(fs::is_regular_file(at("a/b/c.txt")));
    EXPECT_TRUE(file.exists());
    ORXDirectory folder(windows("x\\y\\z"));
    EXPECT_TRUE(folder.create());
    EXPECT_TRUE(fs::is_directory(at("x/y/z")));
    EXPECT_TRUE(folder.create());  // existing counts
    // A file stands where a folder is wanted.
    EXPECT_FALSE(ORXDirectory(windows("a\\b\\c.txt")).create());
}

TEST_F(OrxFileTree, RemovalAnswers)
{
    int asked = 0;
    // A missing file counts as removed, but a missing folder is a failure.
    EXPECT_TRUE(ORXFile(windows("missing.txt")).remove(counting(asked)));
    EXPECT_FALSE(ORXDirectory(windows("missing")).remove(counting(asked)));
    // Drive roots, "." and "/" are refused before the confirmation is asked, which is why the
    // counter must still be 0 below.
    EXPECT_FALSE(ORXDirectory(std::string("C:")).remove(counting(asked)));
    EXPECT_FALSE(ORXDirectory(std::string(".")).remove(counting(asked)));
    EXPECT_FALSE(ORXDirectory(std::string("C:\\")).remove(counting(asked)));
    EXPECT_FALSE(ORXDirectory(std::string("/")).remove(counting(asked)));
    EXPECT_EQ(asked, 0);

    write(at("keep/a.txt"), "a");
    // A single refusal stops the removal and is reported as false, with the contents untouched.
    EXPECT_FALSE(ORXDirectory(windows("keep")).remove([](ORXFile&) { return false; }));
    EXPECT_TRUE(fs::exists(at("keep/a.txt")));

    // Cached listings skip hidden entries, but removal must find this one, or the folder would not
    // be empty when its turn comes.
    write(at("tree/.hidden"), "h");
    write(at("tree/sub/b.txt"), "b");
    EXPECT_TRUE(ORXFile(windows("tree")).remove(counting(asked)));
    EXPECT_FALSE(fs::exists(at("tree")));
    EXPECT_EQ(asked, 6);  // tree and sub twice (as file, then as folder), .hidden, b.txt
}

TEST_F(OrxFileTree, FailedInnerRemovalIsNotSuccess)
{
    // The file lies two levels down, so its failure has to travel up through sub and tree to reach
    // the caller.
    write(at("tree/sub/locked.txt"), "x");
    // POSIX lets a file be unlinked whatever its own mode, as long as its folder is writable, so
    // the refusal has to come from the removal's own rule.
    chmod(at("tree/sub/locked.txt").c_str(), 0444);  // read-only files are not deleted
    EXPECT_FALSE(ORXFile(windows("tree")).remove([](ORXFile&) { return true; }));
    EXPECT_TRUE(fs::exists(at("tree/sub/locked.txt")));
}

TEST_F(OrxFileTree, RemovingATreeKeepsWhatItsLinksLeadTo)
{
    write(at("outside/keep.txt"), "keep");
    write(at("outside/deeper/also.txt"), "also");
    write(at("tree/own.txt"), "own");
    // Three kinds of link: to a folder, to a file and to nothing. Each must be removed as an entry
    // of its own, without entering the target.
    fs::create_directory_symlink(at("outside"), at("tree/dirlink"));
    fs::create_symlink(at("outside/keep.txt"), at("tree/filelink"));
    // A check that follows links would call this one missing and skip it, and the folder could
    // then not be emptied.
    fs::create_symlink(at("nowhere"), at("tree/dangling"));

    EXPECT_TRUE(ORXDirectory(windows("tree")).remove([](ORXFile&) { return true; }));
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("tree"))));
    EXPECT_EQ(read(at("outside/keep.txt")), "keep");
    EXPECT_EQ(read(at("outside/deeper/also.txt")), "also");
}

TEST_F(OrxFileTree, RemovingALinkedFolderRemovesTheLinkOnly)
{
    write(at("outside/keep.txt"), "keep");
    fs::create_directory_symlink(at("outside"), at("link"));
    EXPECT_TRUE(ORXDirectory(windows("link")).remove([](ORXFile&) { return true; }));
    // The target still exists, so fs::exists on the path would follow a remaining link and see the
    // folder; symlink_status looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("link"))));
    EXPECT_TRUE(fs::exists(at("outside/keep.txt")));
}

TEST_F(OrxFileTree, CopyKeepsAnExistingFileWithoutOverwrite)
{
    write(at("a.txt"), "new");
    write(at("b.txt"), "old");
    // Without overwrite an existing target makes the copy fail, and both files must keep their
    // contents.
    EXPECT_FALSE(ORXFile(windows("a.txt")).copyTo(windows("b.txt"), false));
    EXPECT_EQ(read(at("a.txt")), "new");
    EXPECT_EQ(read(at("b.txt")), "old");
    EXPECT_TRUE(ORXFile(windows("a.txt")).copyTo(windows("b.txt"), true));
    EXPECT_EQ(read(at("b.txt")), "new");
    // The target's folders deep\er don't exist yet; the copy makes them.
    EXPECT_TRUE(ORXFile(windows("a.txt")).copyTo(windows("deep\\er\\c.txt"), false));
    EXPECT_EQ(read(at("deep/er/c.txt")), "new");
    // Overwrite concerns only the target, so a missing source fails all the same.
    EXPECT_FALSE(ORXFile(windows("missing")).copyTo(windows("x"), true));
}

TEST_F(OrxFileTree, CopiesFolders)
{
    write(at("src/a.txt"), "a");
    write(at("src/sub/b.txt"), "b");
    // An ORXFile whose path is a folder copies the whole tree, just as an ORXDirectory does.
    EXPECT_TRUE(ORXFile(windows("src")).copyTo(windows("dst"), false));
    EXPECT_EQ(read(at("dst/a.txt")), "a");
    EXPECT_EQ(read(at("dst/sub/b.txt")), "b");
    // dst exists from the copy above, so a second copy needs overwrite.
    EXPECT_FALSE(ORXDirectory(windows("src")).copyTo(windows("dst"), false));
    // A file found only in the target tells replacing from merging: a merge would leave it there.
    write(at("dst/extra.txt"), "x");
    EXPECT_TRUE(ORXDirectory(windows("src")).copyTo(windows("dst"), true));
    EXPECT_FALSE(fs::exists(at("dst/extra.txt")));  // overwrite replaces the folder
}

TEST_F(OrxFileTree, CopyIntoItselfIsRefused)
{
    write(at("src/a.txt"), "a");
    // A target inside the source would make the copy meet its own output, so it must be refused
    // before the inner folder is created.
    EXPECT_FALSE(ORXDirectory(windows("src")).copyTo(windows("src\\inner"), false));
    // Overwrite replaces the target folder, and here the target is the source, so going ahead
    // could destroy the only copy.
    EXPECT_FALSE(ORXDirectory(windows("src")).copyTo(windows("src"), true));
    EXPECT_FALSE(fs::exists(at("src/inner")));
    EXPECT_EQ(read(at("src/a.txt")), "a");
}

TEST_F(OrxFileTree, FailedCopyReportsFailure)
{
    write(at("src/a.txt"), "a");
    write(at("src/b.txt"), "b");
    // Armed without kAlways, so one file fails while the other may still be copied; a partial copy
    // must be reported as false.
    com::faults().arm("CopyFileW", E_FAIL);
    EXPECT_FALSE(ORXDirectory(windows("src")).copyTo(windows("dst"), false));
}

TEST_F(OrxFileTree, MoveRenamesAndFollowsTheObject)
{
    write(at("a.txt"), "a");
    // The object is kept in a variable because it must name the new place after the move, as
    // checked below by its name and existence.
    ORXFile file(windows("a.txt"));
    EXPECT_TRUE(file.moveTo(windows("moved\\b.txt"), false));
    EXPECT_FALSE(fs::exists(at("a.txt")));
    EXPECT_EQ(read(at("moved/b.txt")), "a");
    EXPECT_EQ(file.nameNarrow(), "b.txt");
    EXPECT_TRUE(file.exists());

    write(at("c.txt"), "c");
    // The refused move must leave c.txt where it was, since the next line moves it again with
    // overwrite.
    EXPECT_FALSE(ORXFile(windows("c.txt")).moveTo(windows("moved\\b.txt"), false));
    EXPECT_TRUE(ORXFile(windows("c.txt")).moveTo(windows("moved\\b.txt"), true));
    EXPECT_EQ(read(at("moved/b.txt")), "c");
    EXPECT_FALSE(ORXFile(windows("missing")).moveTo(windows("x"), true));
}

TEST_F(OrxFileTree, MoveByCopyKeepsTheSourceWhenTheCopyFails)
{
    write(at("src/a.txt"), "a");
    write(at("src/sub/b.txt"), "b");
    // No rename: the move copies, and one file fails to copy.
    com::faults().arm("MoveFileExW", E_FAIL, {}, com::kAlways);
    com::faults().arm("CopyFileW", E_FAIL);
    // The source may be deleted only after every file has been copied. With one copy failed, both
    // files must still be there, including the one in the subfolder.
    EXPECT_FALSE(ORXDirectory(windows("src")).moveTo(windows("dst"), false));
    EXPECT_EQ(read(at("src/a.txt")), "a");
    EXPECT_EQ(read(at("src/sub/b.txt")), "b");

    // Clears both faults, then arms only the rename again, so the second move also has to go
    // through copying. It uses dst2 because the failed attempt may have left parts in dst.
    com::faults().reset();
    com::faults().arm("MoveFileExW", E_FAIL, {}, com::kAlways);
    EXPECT_TRUE(ORXDirectory(windows("src")).moveTo(windows("dst2"), false));
    EXPECT_FALSE(fs::exists(at("src")));
    EXPECT_EQ(read(at("dst2/sub/b.txt")), "b");
}

TEST_F(OrxFileTree, MoveDoesNotCarryAFolderLinkAway)
{
    write(at("outside/keep.txt"), "keep");
    write(at("src/a.txt"), "a");
    fs::create_directory_symlink(at("outside"), at("src/link"));
    // A rename would take the link along unharmed; with renaming off, the move has to copy, which
    // is the case under test.
    com::faults().arm("MoveFileExW", E_FAIL, {}, com::kAlways);
    // The whole move is refused, and neither the link in the source nor the file it leads to may
    // be lost.
    EXPECT_FALSE(ORXDirectory(windows("src")).moveTo(windows("dst"), false));
    EXPECT_TRUE(fs::exists(fs::symlink_status(at("src/link"))));
    EXPECT_TRUE(fs::exists(at("outside/keep.txt")));
}

TEST_F(OrxFileTree, EntriesAndTheirCache)
{
    write(at("d/One.LOCK"), "");
    write(at("d/two.txt"), "");
    write(at("d/.hidden"), "");
    fs::create_directory(at("d/sub"));
    ORXDirectory folder(windows("d"));

    std::vector<ORXFile> all;
    EXPECT_TRUE(folder.allEntries(all));
    // The three are One.LOCK, two.txt and sub; folders count as entries.
    EXPECT_EQ(all.size(), 3u);  // hidden entries are not cached

    std::vector<ORXFile> locks;
    // The pattern is a regular expression matched without regard to case, so .*\.lock finds
    // One.LOCK, and the result keeps the name as it is on disk.
    EXPECT_TRUE(folder.entriesMatching(locks, UString(".*\\.lock")));
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].nameNarrow(), "One.LOCK");
    EXPECT_EQ(locks[0].fullPathNarrow(), windows("d\\One.LOCK"));

    // Names are compared without regard to case, and the flag decides whether hidden entries are
    // taken into account.
    EXPECT_TRUE(folder.containsEntry(UString("TWO.TXT"), false));
    EXPECT_FALSE(folder.containsEntry(UString(".hidden"), false));
    EXPECT_TRUE(folder.containsEntry(UString(".HIDDEN"), true));

    // A folder changed after listing is listed again.
    write(at("d/three.txt"), "");
    // The new file may fall in the same clock tick as the first listing, so the folder's time is
    // pushed five seconds ahead to make the change visible.
    const auto later = fs::file_time_type::clock::now() + std::chrono::seconds(5);
    fs::last_write_time(at("d"), later);
    all.clear();
    EXPECT_TRUE(folder.allEntries(all));
    // The three entries from before plus three.txt.
    EXPECT_EQ(all.size(), 4u);

    std::vector<ORXFile> none;
    // A missing folder and a bad pattern both give false rather than an empty success, and add
    // nothing to the list.
    EXPECT_FALSE(ORXDirectory(windows("missing")).allEntries(none));
    EXPECT_FALSE(folder.entriesMatching(none, UString("(")));  // a pattern that does not compile
    EXPECT_TRUE(none.empty());
}

TEST_F(OrxFileTree, RecursiveListingDoesNotEnterLinks)
{
    write(at("d/a/b.txt"), "");
    write(at("outside/x.txt"), "");
    // The link itself is listed as an entry, but outside/x.txt must not appear beneath it.
    fs::create_directory_symlink(at("outside"), at("d/link"));
    std::vector<UString> names;
    ORXDirectory::ListOptions options;
    options.recursive = true;
    EXPECT_TRUE(ORXDirectory(windows("d")).listEntryNames(names, options));
    std::vector<std::string> texts;
    for (const UString& n : names)
        texts.push_back(n.toUtf8());
    // The file system promises no order, so the names are sorted before comparing. They are
    // relative to the listed folder and joined with a backslash.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "a\\b.txt", "link"}));
}

TEST_F(OrxFileTree, Streams)
{
    ORXFile file(windows("s.txt"));
    EXPECT_FALSE(file.openStream(std::ios::in));  // reading needs the file
    // Opening for output creates the file that the read above could not find.
    ASSERT_TRUE(file.openStream(std::ios::out));
    *file.stream() << "written";
    // Closing flushes the buffered text; without it the check on disk could see an empty file.
    EXPECT_TRUE(file.closeStream());
    EXPECT_EQ(read(at("s.txt")), "written");
    EXPECT_TRUE(file.openStream(std::ios::in));
    std::string word;
    *file.stream() >> word;
    EXPECT_EQ(word, "written");
    EXPECT_TRUE(file.closeStream());
    fs::create_directory(at("folder"));
    // An existing folder can't be opened as a stream, not even for output.
    EXPECT_FALSE(ORXFile(windows("folder")).openStream(std::ios::out));
}

TEST_F(OrxFileTree, NonAsciiNames)
{
    // The names are UTF-8: C3 A9 is U+00E9 and E6 97 A5 is U+65E5, one inside Latin-1 and one
    // outside it, so a detour through a narrow encoding would lose the second.
    write(at("caf\xc3\xa9/\xe6\x97\xa5.txt"), "x");
    ORXDirectory folder(UString(root.string().c_str()) + UString("\\caf\xc3\xa9"));
    EXPECT_TRUE(folder.exists());
    EXPECT_TRUE(folder.containsEntry(UString("\xe6\x97\xa5.txt"), false));
    EXPECT_TRUE(folder.remove([](ORXFile&) { return true; }));
    EXPECT_FALSE(fs::exists(at("caf\xc3\xa9")));
}

}  // namespace
