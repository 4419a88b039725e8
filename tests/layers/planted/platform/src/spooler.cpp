// A file of the root opened by its path beside the door.
int readJob(const std::string& path) {
    // open() in a comment is no call, nor is "open(" in a text.
    std::puts("open(");
    const int fd = ::open(path.c_str(), O_RDONLY);
    return fd;
}
