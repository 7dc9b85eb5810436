// The Win32 and C run-time file-system calls the plug-in makes, on POSIX.
//
// Paths arrive as Windows paths in UTF-16.  At this boundary '\' becomes '/',
// a drive prefix such as "C:" names the root of the one POSIX file system,
// and the text is handed to the system in UTF-8.  A symbolic link shows as a
// reparse point (with the directory attribute when it leads to a directory),
// as links do on Windows; removing a link removes the link only.
#pragma once

#include "com/types.h"

#include <cstdint>
#include <string>
#include <string_view>

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using HANDLE = void*;
using LPSECURITY_ATTRIBUTES = void*;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

inline constexpr DWORD MAX_PATH = 260;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001u;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002u;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400u;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001u;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x00000002u;

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};

// Directory listing.  The pattern is a folder, a separator and a name pattern
// of '*' and '?' (compared without regard to case); "." and ".." are listed
// as Windows lists them.  Names that begin with '.' carry the hidden
// attribute.  Each handle from FindFirstFileW must be given to FindClose.
HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data);
BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data);
BOOL FindClose(HANDLE find);

// Attributes of the path itself (a link is not followed).
DWORD GetFileAttributesW(LPCWSTR path);
// Cluster counts of the file system holding the root; fails when it cannot
// be queried.
BOOL GetDiskFreeSpaceW(LPCWSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters);
// Removes an empty directory, or a link that leads to a directory.
BOOL RemoveDirectoryW(LPCWSTR path);
// Deletes a file or a link to a file; never a directory.
BOOL DeleteFileW(LPCWSTR path);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES security);
// Copies the contents of a file (a directory cannot be copied).
BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
// Renames within one file system; an existing target is replaced only with
// MOVEFILE_REPLACE_EXISTING, and only when both are files.
BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags);

// The C run-time's status record.  The time fields carry a "64" suffix
// because the POSIX headers define st_mtime and its siblings as macros.
inline constexpr unsigned short _S_IFMT = 0xF000;
inline constexpr unsigned short _S_IFDIR = 0x4000;
inline constexpr unsigned short _S_IFREG = 0x8000;
inline constexpr unsigned short _S_IREAD = 0x0100;
inline constexpr unsigned short _S_IWRITE = 0x0080;

struct _stat64 {
    uint32_t st_dev;  // drive number: the same value for paths on one file system
    unsigned short st_mode;
    int64_t st_size;
    int64_t st_atime64;
    int64_t st_mtime64;
    int64_t st_ctime64;  // creation time (the last status change where no birth time is kept)
};

// These follow links, as the C run-time does; failures set errno.
int _wstat64(const WCHAR* path, struct _stat64* status);
int _wmkdir(const WCHAR* path);
int _wrmdir(const WCHAR* path);
int _wremove(const WCHAR* path);

namespace win {

// The POSIX form of a Windows path (UTF-8, '/' separators, drive prefix dropped).
std::string posixPath(std::u16string_view windowsPath);

// Whether a path written in the POSIX form (it holds a '/' and no drive)
// has a name holding a '\' that does not exist: there the '\' is a
// character of the name, and a caller that splits Windows paths (as the
// plug-in does) would reach, make or delete another entry than the one
// named.
bool holdsNewBackslashName(std::u16string_view path);

// Number of find handles not yet closed (for the tests' live counts).
long openFindHandles();

}  // namespace win
