// A machine path copied through its host path, with a stream.
bool copyOut(const std::u16string& from) {
    std::ifstream in(qorv::MachineHostPath(from), std::ios::binary);
    return in.good();
}
