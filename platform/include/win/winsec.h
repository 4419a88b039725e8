// Security and identity services: versions, the user and computer, tokens, SIDs, ACLs,
// security descriptors and access checks, impersonation, folders and environment
// variables. Every answer comes from the simulated machine (qorv/environment.h).
#pragma once

#include "win/wintypes.h"

// ---- Versions
typedef struct _OSVERSIONINFOW {
    // The caller sets this before calling GetVersionExW. The call takes only a pointer to the
    // short form, so this size is how it learns whether the EX fields may be written.
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
} OSVERSIONINFOW;
// Repeats the fields of OSVERSIONINFOW in the same order and appends the rest, which lets a
// pointer to it be cast to LPOSVERSIONINFOW. A field inserted before wServicePackMajor would break
// that.
typedef struct _OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
} OSVERSIONINFOEXW;
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
// Five DWORDs (20) plus 128 characters of two bytes (256) make 276, so the check also fails if
// WCHAR is ever four bytes wide.
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(offsetof(OSVERSIONINFOEXW, wSuiteMask) == 280);

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1
#define VER_NT_DOMAIN_CONTROLLER 2
#define VER_NT_SERVER 3
#define VER_SUITE_SMALLBUSINESS 0x0001
#define VER_SUITE_ENTERPRISE 0x0002
#define VER_SUITE_TERMINAL 0x0010
#define VER_SUITE_SINGLEUSERTS 0x0100

// Bits that can be combined in a typeMask. The VER_EQUAL to VER_OR values further down are plain
// numbers, so each condition is passed alone.
#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080
#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6
#define VER_OR 7
#define ERROR_OLD_WIN_VERSION 1150L
#define ERROR_BAD_ARGUMENTS 160L

// ---- Security identifiers, ACLs and descriptors (binary layouts of the platform)
using PSID = void*;
typedef struct _SID_IDENTIFIER_AUTHORITY {
    BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY;
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;
// The outer braces initialise the struct and the inner ones its Value array, so these macros work
// only as initialisers. The number is stored with its highest byte first, which is why 1 and 5
// stand in the last byte.
#define SECURITY_NULL_SID_AUTHORITY                                                                \
    {                                                                                              \
        { 0, 0, 0, 0, 0, 0 }                                                                       \
    }
#define SECURITY_WORLD_SID_AUTHORITY                                                               \
    {                                                                                              \
        { 0, 0, 0, 0, 0, 1 }                                                                       \
    }
#define SECURITY_NT_AUTHORITY                                                                      \
    {                                                                                              \
        { 0, 0, 0, 0, 0, 5 }                                                                       \
    }
#define SECURITY_WORLD_RID 0x00000000L
#define SECURITY_LOCAL_SYSTEM_RID 0x00000012L
#define SECURITY_AUTHENTICATED_USER_RID 0x0000000BL
// First sub authority of the built-in groups; the alias RID follows it. Administrators is
// S-1-5-32-544, from 0x20 = 32 and 0x220 = 544.
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220L
#define DOMAIN_ALIAS_RID_USERS 0x00000221L
#define SID_REVISION 1
// One byte of revision, one of count, six of authority and at most 15 sub authorities of four
// bytes: 8 + 60 = 68.
#define SECURITY_MAX_SID_SIZE 68

// Header of an ACL; its ACEs follow it in the same block.
typedef struct _ACL {
    BYTE AclRevision;
    BYTE Sbz1;
    // Bytes of the whole block, with this header and any room still free for ACEs, not just the
    // part in use.
    WORD AclSize;
    WORD AceCount;
    WORD Sbz2;
} ACL;
using PACL = ACL*;
static_assert(sizeof(ACL) == 8);
#define ACL_REVISION 2
#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define OBJECT_INHERIT_ACE 0x1
#define CONTAINER_INHERIT_ACE 0x2

typedef struct _ACE_HEADER {
    BYTE AceType;
    BYTE AceFlags;
    // Length of the whole ACE including its SID; adding it to the address of this header gives the
    // next ACE.
    WORD AceSize;
} ACE_HEADER;
// An access-allowed ACE: header, mask, then the SID from SidStart on.
typedef struct _ACCESS_ALLOWED_ACE {
    ACE_HEADER Header;
    ACCESS_MASK Mask;
    // First four bytes of the SID, which runs on past the struct. An ACE therefore takes
    // sizeof(ACCESS_ALLOWED_ACE) - 4 + GetLengthSid bytes: 24 for a SID of 16 bytes.
    DWORD SidStart;
} ACCESS_ALLOWED_ACE;
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12);

// The absolute security descriptor.
typedef struct _SECURITY_DESCRIPTOR {
    BYTE Revision;
    BYTE Sbz1;
    WORD Control;
    // The absolute form holds pointers, so the owner, group and ACLs lie outside these 40 bytes
    // and must live as long as the descriptor is used.
    PSID Owner;
    PSID Group;
    PACL Sacl;
    PACL Dacl;
} SECURITY_DESCRIPTOR;
using PSECURITY_DESCRIPTOR = void*;
// Four bytes of header, four of padding and four 8-byte pointers. It holds for 64-bit builds only
// and must agree with SECURITY_DESCRIPTOR_MIN_LENGTH.
static_assert(sizeof(SECURITY_DESCRIPTOR) == 40);
#define SECURITY_DESCRIPTOR_MIN_LENGTH 40
#define SECURITY_DESCRIPTOR_REVISION 1
#define SE_OWNER_DEFAULTED 0x0001
#define SE_GROUP_DEFAULTED 0x0002
// Tells a missing DACL from one that was set. On Windows a present but null DACL grants everyone
// full access, while a present DACL without ACEs grants nobody access.
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008
// Marks the form that keeps offsets in one block instead of pointers; such a descriptor must not
// be read through SECURITY_DESCRIPTOR.
#define SE_SELF_RELATIVE 0x8000

// winreg.h declares this struct tag and typedef ahead, so both names must stay in step with it.
typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
static_assert(sizeof(SECURITY_ATTRIBUTES) == 24);

typedef struct _GENERIC_MAPPING {
    ACCESS_MASK GenericRead;
    ACCESS_MASK GenericWrite;
    ACCESS_MASK GenericExecute;
    ACCESS_MASK GenericAll;
} GENERIC_MAPPING;
using PGENERIC_MAPPING = GENERIC_MAPPING*;

typedef struct _LUID {
    DWORD LowPart;
    LONG HighPart;
} LUID;
#pragma pack(push, 4)
typedef struct _LUID_AND_ATTRIBUTES {
    LUID Luid;
    DWORD Attributes;
} LUID_AND_ATTRIBUTES;
#pragma pack(pop)
typedef struct _PRIVILEGE_SET {
    DWORD PrivilegeCount;
    DWORD Control;
    // Declared with one element but used as a variable-length tail: n privileges need 20 + (n - 1)
    // * 12 bytes.
    LUID_AND_ATTRIBUTES Privilege[1];
} PRIVILEGE_SET;
using PPRIVILEGE_SET = PRIVILEGE_SET*;
static_assert(sizeof(PRIVILEGE_SET) == 20);

#define DELETE 0x00010000L
#define READ_CONTROL 0x00020000L
#define WRITE_DAC 0x00040000L
#define WRITE_OWNER 0x00080000L
#define SYNCHRONIZE 0x00100000L
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_EXECUTE READ_CONTROL
#define STANDARD_RIGHTS_ALL 0x001F0000L
#define MAXIMUM_ALLOWED 0x02000000L
// The generic rights are placeholders: MapGenericMask turns them into an object's specific rights,
// and AccessCheck expects a mask already mapped.
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L

// ---- Tokens
#define TOKEN_ASSIGN_PRIMARY 0x0001
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_QUERY_SOURCE 0x0010
#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define TOKEN_ADJUST_GROUPS 0x0040
#define TOKEN_ADJUST_DEFAULT 0x0080
// The standard rights 0x000F0000 plus 0x1FF, which covers the eight token rights above and the bit
// 0x100, which has no macro here.
#define TOKEN_ALL_ACCESS 0x000F01FF

enum SECURITY_IMPERSONATION_LEVEL {
    SecurityAnonymous,
    SecurityIdentification,
    SecurityImpersonation,
    SecurityDelegation
};
// Selects what GetTokenInformation writes: TokenUser fills a TOKEN_USER, TokenGroups a
// TOKEN_GROUPS, TokenElevation a TOKEN_ELEVATION. The gaps follow the platform's numbering, so the
// values must stay explicit.
enum TOKEN_INFORMATION_CLASS {
    TokenUser = 1,
    TokenGroups = 2,
    TokenType = 8,
    TokenImpersonationLevel = 9,
    TokenElevationType = 18,
    TokenElevation = 20,
};
enum TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation = 2 };
enum TOKEN_ELEVATION_TYPE {
    TokenElevationTypeDefault = 1,
    TokenElevationTypeFull,
    TokenElevationTypeLimited
};
typedef struct _SID_AND_ATTRIBUTES {
    // In an answer of GetTokenInformation this points into the same buffer, so the buffer must be
    // larger than the struct and be kept until the SID is used or copied with CopySid.
    PSID Sid;
    DWORD Attributes;
} SID_AND_ATTRIBUTES;
typedef struct _TOKEN_USER {
    SID_AND_ATTRIBUTES User;
} TOKEN_USER;
typedef struct _TOKEN_GROUPS {
    DWORD GroupCount;
    SID_AND_ATTRIBUTES Groups[1];
} TOKEN_GROUPS;
typedef struct _TOKEN_ELEVATION {
    DWORD TokenIsElevated;
} TOKEN_ELEVATION;
#define SE_GROUP_MANDATORY 0x00000001L
#define SE_GROUP_ENABLED_BY_DEFAULT 0x00000002L
#define SE_GROUP_ENABLED 0x00000004L
// What OpenThreadToken reports for a thread that is not impersonating; callers commonly turn to
// OpenProcessToken then.
#define ERROR_NO_TOKEN 1008L
#define ERROR_NO_IMPERSONATION_TOKEN 1309L
#define ERROR_INVALID_SID 1337L
#define ERROR_INVALID_ACL 1336L
#define ERROR_INVALID_SECURITY_DESCR 1338L
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#define ERROR_BUFFER_OVERFLOW 111L
#define ERROR_ENVVAR_NOT_FOUND 203L

// ---- Shell folders
#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
// Combined with a folder number to create a missing folder: CSIDL_APPDATA with it is 0x801a.
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

#ifndef QORV_GUID_DEFINED
#define QORV_GUID_DEFINED
typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
#endif
using KNOWNFOLDERID = GUID;
using REFKNOWNFOLDERID = const KNOWNFOLDERID&;
// {A520A1A4-1780-4FF6-BD18-167343C5AF16}
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppDataLow = {
    0xA520A1A4, 0x1780, 0x4FF6, {0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16}};
// {F1B32785-6FBA-4FCF-9D55-7B8E7F157091}
inline constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
// {3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}
inline constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
// {62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}
inline constexpr KNOWNFOLDERID FOLDERID_ProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
// {FDD39AD0-238F-46AF-ADB4-6C85480369C7}
inline constexpr KNOWNFOLDERID FOLDERID_Documents = {
    0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};

// SetFileSecurityW: which parts of the descriptor apply.
#define OWNER_SECURITY_INFORMATION 0x00000001L
#define GROUP_SECURITY_INFORMATION 0x00000002L
#define DACL_SECURITY_INFORMATION 0x00000004L
using SECURITY_INFORMATION = DWORD;

extern "C" {
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info); // size 276 or 284 (the EX form)
BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask);
// Returns the extended mask rather than changing its argument, so calls are chained, starting from
// 0, with one call for each field to be compared.
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);

BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);
BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);

HANDLE WINAPI GetCurrentProcess(); // pseudo handles, never closed
HANDLE WINAPI GetCurrentThread();
BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL WINAPI OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass, LPVOID info,
                                DWORD infoLength, PDWORD returnLength);
// Gives the thread an impersonation token of its own process, which OpenThreadToken can then open
// for AccessCheck. RevertToSelf ends it.
BOOL WINAPI ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);
BOOL WINAPI RevertToSelf();
// The spooler's pair: drop the client's identity for the thread and take it back.
HANDLE WINAPI RevertToPrinterSelf();
// Takes the token that RevertToPrinterSelf returned, so that handle must be kept between the two
// calls.
BOOL WINAPI ImpersonatePrinterClient(HANDLE token);

// All eight sub authorities are passed, but only the first subAuthorityCount count. The SID is
// released with FreeSid.
BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE subAuthorityCount,
                                     DWORD sub0, DWORD sub1, DWORD sub2, DWORD sub3, DWORD sub4,
                                     DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
PVOID WINAPI FreeSid(PSID sid);
BOOL WINAPI EqualSid(PSID a, PSID b);
BOOL WINAPI IsValidSid(PSID sid);
DWORD WINAPI GetLengthSid(PSID sid);
BOOL WINAPI CopySid(DWORD length, PSID dst, PSID src);
BOOL WINAPI CheckTokenMembership(HANDLE token, PSID sid, PBOOL isMember);

// The length must cover the header and every ACE to be added: one ACE for Everyone, whose SID has
// 12 bytes, needs 8 + 8 + 12 = 28.
BOOL WINAPI InitializeAcl(PACL acl, DWORD length, DWORD revision);
BOOL WINAPI AddAccessAllowedAce(PACL acl, DWORD revision, DWORD mask, PSID sid);
BOOL WINAPI AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, DWORD mask, PSID sid);
BOOL WINAPI AddAce(PACL acl, DWORD revision, DWORD startIndex, LPVOID aces, DWORD acesLength);
BOOL WINAPI IsValidAcl(PACL acl);
// Must run before the SetSecurityDescriptor calls, which fill in a descriptor that is already
// initialised.
BOOL WINAPI InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
BOOL WINAPI SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl,
                                      BOOL defaulted);
BOOL WINAPI SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted);
BOOL WINAPI SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted);
BOOL WINAPI IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
void WINAPI MapGenericMask(PDWORD accessMask, PGENERIC_MAPPING mapping);
// Gives two answers: the return value says whether the check could be made, and accessStatus
// whether access is granted. Both must be tested.
BOOL WINAPI AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE clientToken, DWORD desiredAccess,
                        PGENERIC_MAPPING mapping, PPRIVILEGE_SET privileges,
                        LPDWORD privilegesLength, LPDWORD grantedAccess, LPBOOL accessStatus);

BOOL WINAPI GetUserProfileDirectoryW(HANDLE token, LPWSTR buffer, LPDWORD size);
// No buffer size is passed, so path must have room for MAX_PATH characters.
HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
// The path comes in memory the caller frees with CoTaskMemFree (also on failure: null).
HRESULT WINAPI SHGetKnownFolderPath(REFKNOWNFOLDERID folder, DWORD flags, HANDLE token,
                                    PWSTR* path);
void WINAPI CoTaskMemFree(LPVOID memory);
// The owner and DACL last set on the path, as a self-relative descriptor (two-call size
// protocol: ERROR_INSUFFICIENT_BUFFER with the size in *needed).
BOOL WINAPI GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION what,
                             PSECURITY_DESCRIPTOR descriptor, DWORD length, LPDWORD needed);
// A valid descriptor for an existing file or folder is recorded for the path (what
// GetFileSecurityW answers); the file keeps the host's permissions.
BOOL WINAPI SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION what,
                             PSECURITY_DESCRIPTOR descriptor);

// On success the length excludes the terminator; for a small buffer the result is the size
// including it. For "abc", a size of 4 gives 3 and a size of 3 gives 4, so a result not below size
// means nothing usable was written.
DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);
// Counts the terminator on success too, unlike GetEnvironmentVariableW, so here only a result
// above size means the buffer was too small.
DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR src, LPWSTR dst, DWORD size);
}
