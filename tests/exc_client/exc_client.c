/* A C program using the settings interface as another program would: it loads qorvexc.dll
 * through the platform's loader, binds the exports by name and runs one session on a
 * printer: command base, an update, its change lines, the merged base and the free values of
 * one command. It prints every answer.
 *
 *   exc_client DLLPATH PRINTER BASEFILE NAME=VALUE COMMAND
 *
 * DLLPATH is the Windows path of qorvexc.dll (ASCII); the machine root comes from the
 * environment. Exit code 0 when every call answered as the interface promises. */
#include "interfaces/qorvexc.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <uchar.h>

/* The three loader functions of the platform this program needs. */
void* LoadLibraryW(const char16_t* fileName);
void* GetProcAddress(void* module, const char* name);
int FreeLibrary(void* module);

typedef struct {
    ExcGetExclusiveFn getExclusive;
    ExcFreeExclusiveFn freeExclusive;
    ExcSetCommandBaseFn setBase;
    ExcGetTextFn getBase;
    ExcUpdateCommandFn update;
    ExcGetTextFn getChange;
    ExcGetCommandValueFn getValue;
} Exports;

static void* Bind(void* module, const char* name, int* missing) {
    void* fn = GetProcAddress(module, name);
    if (fn == NULL) {
        fprintf(stderr, "missing export %s\n", name);
        *missing = 1;
    }
    return fn;
}

/* Prints a text of CR LF lines or of NUL-separated values, one item a line. */
static void Print(const char* title, const char* text, int size) {
    printf("%s (%d bytes):\n", title, size);
    int start = 0;
    while (start < size && text[start] != '\0') {
        int end = start;
        while (end < size && text[end] != '\0' && text[end] != '\r')
            ++end;
        printf("  %.*s\n", end - start, text + start);
        start = end;
        if (start < size && text[start] == '\r')
            start += 2;
        else if (start < size)
            ++start;
    }
}

static char* ReadFile(const char* path) {
    FILE* f = fopen(path, "rb");
    if (f == NULL)
        return NULL;
    size_t capacity = 4096, length = 0;
    char* text = malloc(capacity);
    size_t n;
    while (text != NULL && (n = fread(text + length, 1, capacity - length - 1, f)) > 0) {
        length += n;
        if (capacity - length < 2) {
            char* grown = realloc(text, capacity * 2);
            if (grown == NULL) {
                free(text);
                text = NULL;
                break;
            }
            text = grown;
            capacity *= 2;
        }
    }
    fclose(f);
    if (text != NULL)
        text[length] = '\0';
    return text;
}

/* Fetches a text with the size protocol: a size query, then the copy. */
static char* FetchText(ExcGetTextFn get, ExcHandle* h, int* size, int* ok) {
    *size = -1;
    int result = get(h, 0, NULL, size);
    if (*size == 0)
        return NULL;
    if (result != QORVEXC_MORE)
        *ok = 0;
    char* text = malloc((size_t)*size);
    if (text == NULL || get(h, *size, text, size) != QORVEXC_OK)
        *ok = 0;
    return text;
}

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: exc_client DLLPATH PRINTER BASEFILE NAME=VALUE COMMAND\n");
        return 2;
    }
    char16_t path[260];
    size_t i = 0;
    for (; argv[1][i] != '\0' && i + 1 < 260; ++i)
        path[i] = (unsigned char)argv[1][i];
    path[i] = 0;
    void* module = LoadLibraryW(path);
    if (module == NULL) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    int missing = 0, ok = 1;
    Exports e;
    e.getExclusive = (ExcGetExclusiveFn)Bind(module, "ExcGetExclusive", &missing);
    e.freeExclusive = (ExcFreeExclusiveFn)Bind(module, "ExcFreeExclusive", &missing);
    e.setBase = (ExcSetCommandBaseFn)Bind(module, "ExcSetCommandBase", &missing);
    e.getBase = (ExcGetTextFn)Bind(module, "ExcGetCommandBase", &missing);
    e.update = (ExcUpdateCommandFn)Bind(module, "ExcUpdateCommand", &missing);
    e.getChange = (ExcGetTextFn)Bind(module, "ExcGetCommandChange", &missing);
    e.getValue = (ExcGetCommandValueFn)Bind(module, "ExcGetCommandValue", &missing);
    char* base = ReadFile(argv[3]);
    ExcHandle* h = missing ? NULL : e.getExclusive(argv[2]);
    if (h == NULL || base == NULL) {
        fprintf(stderr, "no handle or no base\n");
        free(base);
        FreeLibrary(module);
        return 1;
    }

    int size = -1;
    int result = e.setBase(h, base, &size);
    printf("set %d size %d\n", result, size);
    ok = ok && (result == QORVEXC_OK || result == QORVEXC_MORE);

    /* The update line: "@PJL SET NAME = VALUE \r\n". */
    const char* eq = strchr(argv[4], '=');
    char line[600];
    if (eq == NULL || snprintf(line, sizeof line, "@PJL SET %.*s = %s \r\n", (int)(eq - argv[4]),
                               argv[4], eq + 1) >= (int)sizeof line) {
        fprintf(stderr, "the update is NAME=VALUE\n");
        ok = 0;
        line[0] = '\0';
    }
    result = e.update(h, line, &size);
    printf("update %d size %d\n", result, size);
    int changeSize = 0;
    char* changes = FetchText(e.getChange, h, &changeSize, &ok);
    ok = ok && (result == QORVEXC_MORE) == (changeSize > 0) && changeSize == size;
    Print("changed", changes ? changes : "", changeSize);
    /* Taken once: a second fetch finds nothing. */
    int again = -1;
    ok = ok && e.getChange(h, 0, NULL, &again) == QORVEXC_OK && again == 0;

    int baseSize = 0;
    char* merged = FetchText(e.getBase, h, &baseSize, &ok);
    Print("base", merged ? merged : "", baseSize);

    int valueSize = -1;
    result = e.getValue(h, argv[5], 1, 0, NULL, &valueSize);
    char* values = valueSize > 0 ? malloc((size_t)valueSize) : NULL;
    if (values != NULL)
        result = e.getValue(h, argv[5], 1, valueSize, values, &valueSize);
    printf("values %d\n", result);
    Print("free values", values ? values : "", valueSize);

    e.freeExclusive(h);
    e.freeExclusive(h); /* refused quietly: the handle is no longer live */
    free(values);
    free(merged);
    free(changes);
    free(base);
    FreeLibrary(module);
    printf("%s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
