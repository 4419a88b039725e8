// Fuzz target of the description reader and compiler: any bytes are read as a model
// description, compiled, and the image must pass its own check and relocate. Inputs long
// enough to be a stored image are also checked as one, by the check and by the walk that
// relocates as it checks.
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
        // The walk that relocates as it checks takes exactly what the check takes, and leaves
        // the bytes the relocation after the check leaves, at the same address.
        auto* block = static_cast<uint8_t*>(DescAlloc(size));
        auto* relocated = static_cast<uint8_t*>(DescAllocUncleared(size));
        if (block && relocated) {
            std::memcpy(block, data, size);
            const int sound = DescCheckImage(block, size);
            if (sound) {
                DescRelocateImage(block);
                std::memcpy(relocated, block, size);
            }
            std::memcpy(block, data, size);
            if (DescCheckRelocateImage(block, size) != sound ||
                (sound && std::memcmp(block, relocated, size) != 0))
                std::abort();
        }
        DescFree(block);
        DescFree(relocated);
    }
    return 0;
}
