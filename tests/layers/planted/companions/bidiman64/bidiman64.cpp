// A member function of the same name is no file call; a module loaded by its path is.
struct Log {
    bool remove(int line);
};
void* loadNext(Log& log, const char* path) {
    log.remove(1);
    return dlopen(path, RTLD_NOW);
}
