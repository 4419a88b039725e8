/* The single-function settings interface of qorvexc for other programs, in C11 (and C++):
 * a session per printer, named by a non-zero 32-bit handle, with a negotiated interface
 * version, a last-error code and the driver's device mode.
 *
 * Call order: QORVDrvCheckAPIVer (optional) -> QORVDrvEnable -> QORVDrvInit with the highest
 * version the caller understands -> any calls, each followed by QORVDrvGetLastError when it
 * failed -> QORVDrvDisable. Names are ANSI in the process code page. Handle 0, and a handle
 * that was never handed out or was already disabled, names no session. */
#ifndef QORVDRV_H
#define QORVDRV_H

#ifdef __cplusplus
extern "C" {
#endif

/* The record given to QORVDrvInit: bytes 4-7 hold the requested version. */
typedef struct QORVDrvInitRecord {
    int reserved;
    int requestedVersion;
} QORVDrvInitRecord;

/* Request flags of the device-mode calls: one of reload, driver defaults, validate (in that
 * precedence) with the modifiers; merge alone, and only with QORVDrvGetDevmodeEx. */
#define QORVDRV_DM_RELOAD 0x1u
#define QORVDRV_DM_DEFAULTS 0x2u
#define QORVDRV_DM_VALIDATE 0x4u
#define QORVDRV_DM_MERGE 0x8u
#define QORVDRV_DM_ACQUIRE 0x10u
#define QORVDRV_DM_JOB_NOTIFICATION 0x20u
#define QORVDRV_DM_PRESET_SYNC 0x40u

/* Last-error codes. */
#define QORVDRV_ERROR_NONE 0
#define QORVDRV_ERROR_NO_OPERATION 1
#define QORVDRV_ERROR_NO_VALUE_LIST 3
#define QORVDRV_ERROR_UNSUPPORTED 2
#define QORVDRV_ERROR_NULL_POINTER 5
#define QORVDRV_ERROR_RECORD_VERSION 6
#define QORVDRV_ERROR_REFUSED 7
#define QORVDRV_ERROR_CONFLICT 15
#define QORVDRV_ERROR_FAILED 100
#define QORVDRV_ERROR_USER_QUALITY 1000
#define QORVDRV_ERROR_TERMINAL_SESSION 1002

/* The request record of most status commands (32 bytes, little-endian): the record's version,
 * up to four values and, for a switchable function, whether it is on.
 *
 * Paper lengths in the records (the sides of the papers of commands 7 and 8, the custom-size
 * limits of command 63) are in the session's display unit, the printer's unit setting: tenths
 * of a millimetre or hundredths of an inch. Margins and shifts (commands 15, 18 and 71) are
 * tenths of a millimetre, as are the paper sizes and extents among the capabilities. */
typedef struct QORVDrvStatusValue {
    unsigned version;
    unsigned value;
    unsigned value2;
    unsigned value3;
    unsigned value4;
    unsigned char reserved[8];
    unsigned onOff;
} QORVDrvStatusValue;

/* Status command ids of the record above (among others). */
#define QORVDRV_STATUS_PAPER 7
#define QORVDRV_STATUS_NUP 14
#define QORVDRV_STATUS_DUPLEX 15
#define QORVDRV_STATUS_STAPLE 20

/* A changed-command mask: command id i is bit 0x80 >> ((i - 1) & 7) of byte (i - 1) >> 3;
 * 32 bytes below version 6, else 64. */
#define QORVDRV_MASK_BYTES 64

/* Capability ids beside the numbered ones: the supported-command bitmap (32 bytes below
 * version 6, else 64; a null buffer asks its size), building a bundle (the result is its
 * address, which fits 32 bits) and releasing it (data: the bundle). */
#define QORVDRV_CAPS_BITMAP 0u
#define QORVDRV_CAPS_BUILD_BUNDLE 0x80000001u
#define QORVDRV_CAPS_FREE_BUNDLE 0x80000002u
#define QORVDRV_BUNDLE_SIZE 1144

int QORVDrvCheckAPIVer(const char* printerName);
unsigned QORVDrvEnable(const char* printerName);
int QORVDrvInit(unsigned handle, const QORVDrvInitRecord* init);
int QORVDrvDisable(unsigned handle);
int QORVDrvGetLastError(unsigned handle);
/* The size of the device mode (also with a null `out`), -1 on failure. */
int QORVDrvGetDevmode(unsigned handle, unsigned flags, void* out);
int QORVDrvGetDevmodeEx(unsigned handle, unsigned flags, void* out, const void* in);
int QORVDrvSaveQualityData(unsigned handle);
int QORVDrvRestoreQualityData(unsigned handle);
/* A capability: a flag, a value, or a list asked first with a null `data` for its count and
 * then with room for that many entries (a list that grew in between fails with -1 and error
 * 100 instead of writing past that room). -1 for no session. */
int QORVDrvGetCaps(unsigned handle, unsigned id, void* data);
/* Changes one status command from its request record: 0 applied (or the command's highest
 * record version when the record is newer than it knows); -1 refused, with the settings and
 * the record as they were and the reason in the last error. An applied request comes back as
 * applied (a custom size with its shorter side first, a header's parts cut to the three it
 * knows). The mask (may be null) gets the other commands whose values moved. Mode 2 applies
 * nothing for a record newer than the command knows. */
int QORVDrvSetStatus(unsigned handle, unsigned id, void* request, unsigned char* mask, int mode);
/* Reads one status command into its record: the record's size (a null record asks only the
 * size; version 0 is read as version 1), -1 on failure. */
int QORVDrvGetStatus(unsigned handle, unsigned id, void* record, int version);

/* Pointer types of the exports, for callers that bind them by name. */
typedef int (*QORVDrvCheckAPIVerFn)(const char*);
typedef unsigned (*QORVDrvEnableFn)(const char*);
typedef int (*QORVDrvInitFn)(unsigned, const QORVDrvInitRecord*);
typedef int (*QORVDrvHandleFn)(unsigned);
typedef int (*QORVDrvGetDevmodeFn)(unsigned, unsigned, void*);
typedef int (*QORVDrvGetCapsFn)(unsigned, unsigned, void*);
typedef int (*QORVDrvSetStatusFn)(unsigned, unsigned, void*, unsigned char*, int);
typedef int (*QORVDrvGetStatusFn)(unsigned, unsigned, void*, int);

#ifdef __cplusplus
}
#endif

#endif
