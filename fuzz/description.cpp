// Fuzz target of the description reader and compiler: any bytes are read as a model
// description, compiled, and the image must pass its own check and relocate. Inputs long
// enough to be a stored image are also checked as one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/description/desc_image.h"
#include "common/description/desc_parse.h"
#include "common/description/desc_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DescParse* parse = DescParseBuffer(data, size)) {
        size_t imageSize = 0;
        if (void* image = DescBuildImage(parse, &imageSize)) {
            if (!DescCheckImage(image, imageSize))
                std::abort(); // the compiler wrote an image its own check refuses
            DescRelocateImage(image);
            DescFree(image);
        }
    }
    if (size >= DESC_HEADER_SIZE) {
        void* copy = DescAlloc(size);
        if (copy) {
            std::memcpy(copy, data, size);
            if (DescCheckImage(copy, size))
                DescRelocateImage(copy);
            DescFree(copy);
        }
    }
    return 0;
}
