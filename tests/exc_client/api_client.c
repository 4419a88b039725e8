/* A C program using the single-function settings interface as another program would: it
 * loads qorvexc.dll through the platform's loader, binds the QORVDrv exports by name and runs
 * sessions on a printer: versions 5 and 16 with their bitmaps, a count-then-fill list, a
 * capability bundle, the device mode, status round trips with their masks, a refused change
 * and a stale handle. It prints every answer.
 *
 *   api_client DLLPATH PRINTER
 *
 * Exit code 0 when every call answered as the interface promises. */
#include "interfaces/qorvdrv.h"

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <uchar.h>

/* The loader calls are declared by hand, so these signatures must match what the platform
   provides. The file name is a string of 16-bit units, which is why main widens its argument
   first. */
void* LoadLibraryW(const char16_t* fileName);
void* GetProcAddress(void* module, const char* name);
int FreeLibrary(void* module);

/* The bound entry points that every session calls through. They point into the loaded module, so
   none may be called after main frees it. */
typedef struct {
    QORVDrvEnableFn enable;
    QORVDrvInitFn init;
    QORVDrvHandleFn disable;
    QORVDrvHandleFn lastError;
    QORVDrvGetDevmodeFn getDevmode;
    QORVDrvGetCapsFn getCaps;
    QORVDrvSetStatusFn setStatus;
    QORVDrvGetStatusFn getStatus;
} Exports;

/* Counts failed checks and missing exports together. Main tests it straight after binding, when it
   can only hold missing exports, and again at the end for the exit code. */
static int failures = 0;

/* Records a failure and carries on, so a caller whose next step depends on the condition has to
   test it again and return by itself. */
static void Expect(int ok, const char* what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

/* Returns null for a missing name instead of stopping, so one run reports all missing exports.
   Main gives up before a null pointer can be called. */
static void* Bind(void* module, const char* name) {
    void* fn = GetProcAddress(module, name);
    if (fn == NULL) {
        fprintf(stderr, "missing export %s\n", name);
        ++failures;
    }
    return fn;
}

/* Init is skipped when enable returns 0. The handle is returned even if the check failed, and the
   caller has to disable it. */
static unsigned Session(const Exports* e, const char* printer, int version) {
    const unsigned h = e->enable(printer);
    QORVDrvInitRecord init = {0, version};
    Expect(h != 0 && e->init(h, &init) == 1, "enable and init");
    return h;
}

static QORVDrvStatusValue Value(unsigned value, unsigned value2, unsigned value3, unsigned onOff) {
    QORVDrvStatusValue r;
    memset(&r, 0, sizeof r);
    r.version = 1;
    r.value = value;
    r.value2 = value2;
    r.value3 = value3;
    r.onOff = onOff;
    return r;
}

/* A SET and the GET that reads it back. */
static void RoundTrip(const Exports* e, unsigned h, unsigned id, QORVDrvStatusValue request) {
    /* The mask only gives the call somewhere to write; its contents are checked in Bitmaps, not
       here. */
    unsigned char mask[QORVDRV_MASK_BYTES];
    QORVDrvStatusValue got;
    memset(&got, 0, sizeof got);
    const int set = e->setStatus(h, id, &request, mask, 0);
    const int size = e->getStatus(h, id, &got, 1);
    printf("status %u: set %d get %d -> %u %u %u on %u\n", id, set, size, got.value, got.value2,
           got.value3, got.onOff);
    /* Only the first value decides the result; value2, value3 and onOff are printed but not
       compared. */
    Expect(set == 0 && size == 32 && got.value == request.value, "round trip");
}

/* The job values: the user id set through its 392-byte record and read back, and the same
 * text in the print-method record of version 2 (408 bytes). */
static void JobValues(const Exports* e, unsigned h) {
    unsigned char request[392], user[392], method[408];
    const unsigned one = 1, two = 2;
    memset(request, 0, sizeof request);
    memcpy(request, &one, 4);
    /* The text starts at offset 12, after the version in the first four bytes. Six characters are
       copied without a terminator; the zeroed record supplies it. */
    memcpy(request + 12, "Abc123", 6);
    const int set = e->setStatus(h, 26, request, NULL, 0);
    memset(user, 0, sizeof user);
    const int size = e->getStatus(h, 26, user, 1);
    /* Zeroed first, so a call that writes nothing leaves an empty text and fails the comparison
       below. */
    memset(method, 0, sizeof method);
    memcpy(method, &two, 4);
    const int methodSize = e->getStatus(h, 10, method, 2);
    printf("user id: set %d get %d '%s', print method record %d '%s'\n", set, size,
           (const char*)user + 12, methodSize, (const char*)method + 12);
    Expect(set == 0 && size == 392 && strcmp((const char*)user + 12, "Abc123") == 0 &&
               methodSize == 408 && strcmp((const char*)method + 12, "Abc123") == 0,
           "job values");
}

static void Bitmaps(const Exports* e, const char* printer) {
    /* One version on each side of the limit at 6: version 5 must report 32 bytes and version 16
       must report 64. */
    const int versions[2] = {5, 16};
    for (int i = 0; i < 2; ++i) {
        const unsigned h = Session(e, printer, versions[i]);
        unsigned char bitmap[64];
        /* The filler makes bytes the call did not write recognisable: for version 5, byte 32 must
           still be 0xEE afterwards. */
        memset(bitmap, 0xEE, sizeof bitmap);
        const int size = e->getCaps(h, QORVDRV_CAPS_BITMAP, NULL);
        const int filled = e->getCaps(h, QORVDRV_CAPS_BITMAP, bitmap);
        printf("version %d: bitmap %d bytes, first byte 0x%02x, byte 32 0x%02x\n", versions[i],
               size, bitmap[0], bitmap[32]);
        Expect(filled == size && size == (versions[i] < 6 ? 32 : 64), "bitmap size");
        Expect(versions[i] >= 6 || bitmap[32] == 0xEE, "a 32-byte bitmap stays in 32 bytes");

        /* A refused change: the mask of this version's size comes back zeroed. */
        unsigned char mask[64];
        memset(mask, 0xEE, sizeof mask);
        QORVDrvStatusValue bad = Value(99, 0, 0, 0);
        const int set = e->setStatus(h, 6, &bad, mask, 0);
        int zeroed = 1, untouched = 1;
        /* The mask is as long as the bitmap. For version 5, bytes 0 to 31 must be zero and 32 to
           63 still 0xEE; for version 16 the second loop has nothing to check. */
        for (int b = 0; b < size; ++b)
            zeroed = zeroed && mask[b] == 0;
        for (int b = size; b < 64; ++b)
            untouched = untouched && mask[b] == 0xEE;
        printf("refused orientation: %d, mask of %d bytes zeroed %d\n", set, size, zeroed);
        Expect(set == -1 && zeroed && untouched, "refused set");
        e->disable(h);
    }
}

static void Lists(const Exports* e, unsigned h) {
    const int n = e->getCaps(h, 10, NULL);
    uint32_t papers[64];
    Expect(n > 0 && n <= 64, "paper count");
    /* Expect does not stop the run, so this return is what keeps the fill within the 64 entries. */
    if (n <= 0 || n > 64)
        return;
    const int filled = e->getCaps(h, 10, papers);
    printf("papers: %d, first %u\n", filled, papers[0]);
    Expect(filled == n, "paper fill");

    const int reference = e->getCaps(h, QORVDRV_CAPS_BUILD_BUNDLE, NULL);
    Expect(reference != 0, "bundle");
    if (reference == 0)
        return;
    /* The reference is an address carried in an int. Going through uint32_t keeps a negative value
       from being sign-extended: 0x80001000 stays that address instead of becoming
       0xFFFFFFFF80001000 with 64-bit pointers. */
    const unsigned char* bundle = (const unsigned char*)(uintptr_t)(uint32_t)reference;
    const unsigned char* bitmap;
    int32_t first;
    uint32_t count;
    /* Fields are copied out by byte offset: the bitmap pointer at 0, capability 1 at 8 and the
       paper count at 112, which must equal the count from the list call. */
    memcpy(&bitmap, bundle, sizeof bitmap);
    memcpy(&first, bundle + 8, sizeof first);
    memcpy(&count, bundle + 112, sizeof count);
    printf("bundle: capability 1 %d, %u papers, bitmap 0x%02x\n", first, count, bitmap[0]);
    Expect(first == 1 && (int)count == n, "bundle fields");
    /* The bundle goes back through the same call that built it, after the last read, because the
       bitmap pointer came from it too. */
    Expect(e->getCaps(h, QORVDRV_CAPS_FREE_BUNDLE, (void*)bundle) == 1, "bundle release");
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: api_client DLLPATH PRINTER\n");
        return 2;
    }
    char16_t path[260];
    /* Stops at 259 characters to leave room for the terminator. The cast to unsigned char keeps a
       byte such as 0xE9 at 0x00E9 where char is signed. */
    size_t i = 0;
    for (; argv[1][i] != '\0' && i + 1 < 260; ++i)
        path[i] = (char16_t)(unsigned char)argv[1][i];
    path[i] = 0;
    void* module = LoadLibraryW(path);
    if (module == NULL) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    Exports e;
    e.enable = (QORVDrvEnableFn)Bind(module, "QORVDrvEnable");
    e.init = (QORVDrvInitFn)Bind(module, "QORVDrvInit");
    e.disable = (QORVDrvHandleFn)Bind(module, "QORVDrvDisable");
    e.lastError = (QORVDrvHandleFn)Bind(module, "QORVDrvGetLastError");
    e.getDevmode = (QORVDrvGetDevmodeFn)Bind(module, "QORVDrvGetDevmode");
    e.getCaps = (QORVDrvGetCapsFn)Bind(module, "QORVDrvGetCaps");
    e.setStatus = (QORVDrvSetStatusFn)Bind(module, "QORVDrvSetStatus");
    e.getStatus = (QORVDrvGetStatusFn)Bind(module, "QORVDrvGetStatus");
    if (failures != 0) {
        FreeLibrary(module);
        return 1;
    }
    const char* printer = argv[2];
    Bitmaps(&e, printer);

    const unsigned h = Session(&e, printer, 16);
    Lists(&e, h);
    static unsigned char devmode[1236];
    const int size = e.getDevmode(h, QORVDRV_DM_RELOAD, NULL);
    printf("devmode: %d bytes, filled %d\n", size, e.getDevmode(h, QORVDRV_DM_RELOAD, devmode));
    Expect(size == 1236, "device mode size");

    RoundTrip(&e, h, QORVDRV_STATUS_DUPLEX, Value(1, 50, 70, 1));
    RoundTrip(&e, h, QORVDRV_STATUS_NUP, Value(3, 0, 0, 1));
    RoundTrip(&e, h, QORVDRV_STATUS_PAPER, Value(256, 2000, 2800, 0));
    JobValues(&e, h);

    e.disable(h);
    /* The handle is used after its release on purpose: the capability call must answer -1. The set
       and last error results are only printed. */
    const int stale = e.getCaps(h, 1, NULL);
    QORVDrvStatusValue r = Value(2, 0, 0, 0);
    printf("stale handle: caps %d, set %d, last error %d\n", stale, e.setStatus(h, 6, &r, NULL, 0),
           e.lastError(h));
    Expect(stale == -1, "stale handle");
    FreeLibrary(module);
    /* With no failures the format has no conversion, and C evaluates and ignores the extra
       argument. */
    printf(failures == 0 ? "ok\n" : "%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
