// Data-file access of the description reader: the data file's name from the spooler and the
// read-only mapping of the file.
#include <cstring>

#include "common/description/desc_parse.h"
#include "common/description/desc_reader.h"
#include "common/description/desc_sys.h"

int DescMapFile(const WCHAR* path, const uint8_t** view, const uint8_t** cursor, uint32_t* size) {
    return 0;
}

DescSource* DescOpenSource(const WCHAR* path) {
    const uint8_t *view = nullptr, *cursor = nullptr;
    uint32_t size = 0;
    if (!DescMapFile(path, &view, &cursor, &size))
        return nullptr;
    DescSource* source = DescNew<DescSource>();
    if (!source)
        return nullptr;
    source->view = view;
    source->cursor = cursor;
    source->remaining = size;
    source->mapped = 1;
    return source;
}

void DescCloseSource(DescSource* source) {
    if (!source)
        return;
    DescFree(source);
}
