// The door itself may open files.
int openInDoor(const char* path) {
    return ::open(path, O_RDONLY);
}
