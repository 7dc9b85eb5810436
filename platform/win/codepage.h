// ANSI code page conversions on POSIX.
//
// The ANSI code page of this system is Windows-1252, for the process
// (CP_ACP, GetACP) and for every thread (CP_THREAD_ACP) alike; CP_UTF8 is
// also known.  Conversions go through ICU and follow the Win32 contract:
// lengths of -1 take the text up to and including its NUL, a destination
// size of 0 asks for the size needed, failures answer 0 and leave the
// reason in GetLastError.  Characters the code page cannot hold become the
// default character ('?' unless one is given); there is no best-fit
// mapping, as with WC_NO_BEST_FIT_CHARS.
#pragma once

#include "com/types.h"

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPCCH = const char*;
using LPBOOL = BOOL*;

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr UINT CP_WINDOWS_1252 = 1252;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001u;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008u;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080u;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400u;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_INVALID_FLAGS = 1004;
inline constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;

// The calling thread's last error code.
DWORD GetLastError();
void SetLastError(DWORD error);

// The process's ANSI code page.
UINT GetACP();
// The ANSI code page of the calling thread's locale (what CP_THREAD_ACP
// stands for).
UINT GetThreadACP();

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int multiByteLength, LPWSTR wide,
                        int wideLength);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR multiByte,
                        int multiByteLength, LPCCH defaultChar, LPBOOL usedDefaultChar);
