// The job's user and log-in values pulled from the job-control plug-in when a document
// starts: each value the plug-in holds replaces the setting of the same meaning, the
// authentication password decoded and encoded again by the plug-in's transform interface.
#pragma once

#include "common/device/job_control.h"
#include "win/windows.h"

#include <cstdint>

struct SettingsContext;

// The plug-in's transform interface (version 642). Results are 0 on success.
struct CredentialTransformInterface {
    uint32_t (*open)(uint32_t mode, uint64_t* handle);
    uint32_t (*close)(uint64_t handle);
    uint32_t (*setParameter)(uint64_t handle, uint32_t id, const void* data, uint32_t bytes);
    // With a null output and 0 bytes the size in *produced.
    uint32_t (*transform)(uint64_t handle, const void* input, uint32_t inputBytes, void* output,
                          uint32_t outputBytes, uint32_t* produced);
};
constexpr uint16_t kJcTransformVersion = 642;
enum : uint32_t { kTransformEncode = 1, kTransformSecureDecode = 2, kTransformPlainDecode = 4 };
constexpr uint32_t kTransformUserAndKey = 256;
// Parameter 256: the authentication user name and network key, both UTF-16.
struct CredentialParams {
    const WCHAR* userName;
    const WCHAR* networkKey;
};
static_assert(sizeof(CredentialParams) == 16);

constexpr DWORD kJobStartValueMask = 0x389F;

// Pulls the job-start values when plug-in calls are enabled; always 1.
int GrPullJobCredentials(SettingsContext* ctx, HANDLE printer, DWORD jobId);
// The client: 1 when the plug-in was opened and the values of `mask` were walked, else 0.
int GrPullJobCredentialsFromPlugin(SettingsContext* ctx, HANDLE printer, DWORD jobId, DWORD mask);
// One value as ANSI text into `ansiOut` (at least bufferBytes / 2 bytes, always ended), cut
// to bufferBytes / 2 - 1 characters; 1 when fetched, 0 when absent.
int GrFetchJobValueText(const JobControlInterface* iface, uint64_t handle, uint32_t valueId,
                        uint32_t bufferBytes, char* ansiOut);
// The authentication password decoded and encoded again into `ansiOut` (257 bytes, emptied
// first); 0, the plug-in's code, or -1.
int GrRecodeJobPassword(HANDLE printer, char* ansiOut, const CredentialTransformInterface* ti,
                        const JobControlInterface* ji, uint64_t handle);
// 1 when the printer data "AuthenticationSecureMode" has bit 0 set.
int GrIsAuthSecureMode(HANDLE printer);
// For secure decoding the user name and network key go to the transform as parameter 256;
// the first failing code, -1 when a value cannot be had, 0 otherwise.
int GrSetCredentialParams(uint32_t mode, const CredentialTransformInterface* ti,
                          const JobControlInterface* ji, uint64_t transformHandle, uint64_t handle);
// Transforms `inputBytes` bytes into `output` (of `capacity` bytes) and ends them with a 0
// byte; the bytes produced, or -1 on a failure, when nothing was produced or when the result
// (or what the plug-in reports) does not fit.
int GrTransformCredential(const void* input, uint32_t inputBytes, BYTE* output, uint32_t capacity,
                          uint64_t transformHandle, const CredentialTransformInterface* ti);
// A value as UTF-16 text into `buffer` (`bufferBytes`, emptied first and always ended): the
// data call's code, the availability call's code, or -1 when the value is absent.
int GrFetchJobValueWide(const JobControlInterface* ji, uint32_t valueId, uint32_t bufferBytes,
                        WCHAR* buffer, uint64_t handle);
