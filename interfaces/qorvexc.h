/* The constraint-resolution interface of qorvexc for other programs, in C11 (and C++): a
 * handle for a printer, a command base of "@PJL SET NAME = VALUE \r\n" lines, updates of one
 * command with the lines the driver's rules changed in return, and read-only questions.
 *
 * Texts are ANSI in the process code page. Every call returning int answers
 *   QORVEXC_OK (0), QORVEXC_MORE (1: the buffer is too small, or for the set and update calls
 *   change lines are waiting; the needed size in bytes in *size), QORVEXC_ERROR (-1) or
 *   QORVEXC_BAD_BASE (-2: the command base lacks a required command).
 * `size` may always be null. A handle is used by one thread at a time; an unknown or freed
 * handle is treated as null. */
#ifndef QORVEXC_H
#define QORVEXC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#define QORVEXC_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define QORVEXC_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

#define QORVEXC_OK 0
#define QORVEXC_MORE 1
#define QORVEXC_ERROR (-1)
#define QORVEXC_BAD_BASE (-2)

/* Watermark kinds of ExcGetWaterMarkList. */
#define QORVEXC_WATERMARK_TEXT 0
#define QORVEXC_WATERMARK_IMAGE 1

/* An opaque handle: never dereferenced by the caller. */
typedef struct ExcHandle ExcHandle;

/* The interface passes sizes and kinds as 32-bit ints and handles as pointers. */
QORVEXC_STATIC_ASSERT(sizeof(int) == 4, "int is 32 bits");
QORVEXC_STATIC_ASSERT(sizeof(ExcHandle*) == 8, "a handle is a 64-bit pointer");

int ExcGetIniFileName(const char* printerName, int bufferSize, char* buffer, int* size);
/* The driver's device mode of the printer in its ANSI form (dmSize 156, the printer name in
 * dmDeviceName cut to 31 characters): *size gets the bytes needed; QORVEXC_MORE while the
 * buffer is smaller; flags must be 1 (reload from the driver's defaults and stored values). */
int ExcGetDriverDevmode(const char* printerName, int flags, int bufferSize, void* buffer,
                        int* size);
ExcHandle* ExcGetExclusive(const char* printerName);
void ExcFreeExclusive(ExcHandle* handle);
int ExcGetPrinterOption(ExcHandle* handle, const char* name, int bufferSize, char* buffer,
                        int* size);
int ExcGetPrinterValue(ExcHandle* handle, const char* name, int bufferSize, char* buffer,
                       int* size);
int ExcGetWaterMarkList(ExcHandle* handle, int kind, int bufferSize, char* buffer, int* size);
int ExcSetCommandBase(ExcHandle* handle, const char* commandBase, int* size);
int ExcGetCommandBase(ExcHandle* handle, int bufferSize, char* buffer, int* size);
int ExcUpdateCommand(ExcHandle* handle, const char* line, int* size);
int ExcGetCommandChange(ExcHandle* handle, int bufferSize, char* buffer, int* size);
int ExcGetCommandValue(ExcHandle* handle, const char* name, int freeOnly, int bufferSize,
                       char* buffer, int* size);

/* Pointer types of the exports, for callers that bind them by name. */
typedef int (*ExcGetIniFileNameFn)(const char*, int, char*, int*);
typedef int (*ExcGetDriverDevmodeFn)(const char*, int, int, void*, int*);
typedef ExcHandle* (*ExcGetExclusiveFn)(const char*);
typedef void (*ExcFreeExclusiveFn)(ExcHandle*);
typedef int (*ExcGetPrinterTextFn)(ExcHandle*, const char*, int, char*, int*);
typedef int (*ExcGetWaterMarkListFn)(ExcHandle*, int, int, char*, int*);
typedef int (*ExcSetCommandBaseFn)(ExcHandle*, const char*, int*);
typedef int (*ExcGetTextFn)(ExcHandle*, int, char*, int*);
typedef int (*ExcUpdateCommandFn)(ExcHandle*, const char*, int*);
typedef int (*ExcGetCommandValueFn)(ExcHandle*, const char*, int, int, char*, int*);

#ifdef __cplusplus
}
#endif

#endif
