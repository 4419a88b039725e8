// Loads the document reader module from the program's own folder, once per process; it stays
// loaded until the process ends.
#include "host/print/document_input.h"

#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <climits>

namespace {

// Holds either `loop` or the reason there is none in `error`.
struct Reader {
    DocPageLoop loop = nullptr;
    std::string error;
};

Reader loadReader() {
    Reader r;
    char self[PATH_MAX];
    // readlink writes no terminating zero, so the path is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        r.error = "the program's own path cannot be read";
        return r;
    }
    std::string path(self, static_cast<size_t>(n));
    // Keeps the last slash: /opt/q/qorvhost gives /opt/q/qorvhostpdf.so.
    path = path.substr(0, path.rfind('/') + 1) + "qorvhostpdf.so";
    // RTLD_NOW makes an unresolved function fail here, with a message from dlerror, rather than at
    // a later call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        r.error = dlerror();
        return r;
    }
    auto entry = reinterpret_cast<DocPageLoop (*)()>(dlsym(module, "QorvDocumentPageLoop"));
    r.loop = entry ? entry() : nullptr;
    if (!r.loop)
        r.error = path + ": no document reader in it";
    return r;
}

} // namespace

bool DocForEachPage(const std::string& path, const DocPlacement& placement,
                    const std::function<bool(const DlPage&)>& onPage, std::string* error,
                    DocPassword* password) {
    // The extension matches in any case and needs a name before it: "a.TXT" is text, while a bare
    // ".txt" goes to the reader.
    if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".txt") == 0)
        return TextFilePages(path, placement, onPage, error);
    // Initialised at the first document that is not text. A failed load is kept too, so later
    // calls report the same error without trying again.
    static const Reader reader = loadReader();
    if (!reader.loop) {
        *error = "the document reader cannot be loaded: " + reader.error;
        return false;
    }
    DocPassword none;
    return reader.loop(path, placement, onPage, error, password ? password : &none);
}
