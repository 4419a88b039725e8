// The drawing libraries opened at their first use (qorv/draw_libs.h).
#include "qorv/draw_libs.h"

#include "door.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A program that has begun to draw cannot go on without them, as it could not have started
// had they been linked: a missing library or function ends it with the loader's message.
[[noreturn]] void Missing(const char* what) {
    std::fprintf(stderr, "qorv: cannot load the drawing library: %s\n", what);
    std::abort();
}

// `library` is the run-time name, with the major version the headers belong to.
void* Open(const char* library) {
    void* handle = PlatLoadSystemLibrary(library);
    if (handle == nullptr)
        Missing(dlerror());
    return handle;
}

template <typename F> void Find(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (slot == nullptr)
        Missing(name);
}

} // namespace

#define QORV_DRAW_LIB_FIND(name) Find(handle, #name, f.name);

namespace qorv {

const CairoFunctions& Cairo() {
    static const CairoFunctions functions = [] {
        void* handle = Open("libcairo.so.2");
        CairoFunctions f{};
        QORV_CAIRO_FUNCTIONS(QORV_DRAW_LIB_FIND)
        return f;
    }();
    return functions;
}

const FreeTypeFunctions& FreeType() {
    static const FreeTypeFunctions functions = [] {
        void* handle = Open("libfreetype.so.6");
        FreeTypeFunctions f{};
        QORV_FREETYPE_FUNCTIONS(QORV_DRAW_LIB_FIND)
        return f;
    }();
    return functions;
}

const FontconfigFunctions& Fontconfig() {
    static const FontconfigFunctions functions = [] {
        void* handle = Open("libfontconfig.so.1");
        FontconfigFunctions f{};
        QORV_FONTCONFIG_FUNCTIONS(QORV_DRAW_LIB_FIND)
        return f;
    }();
    return functions;
}

} // namespace qorv
