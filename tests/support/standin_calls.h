// The record of calls into the companion stand-ins (C:\QorvStandIn\calls.log of the machine).
#pragma once

#include "qorv/machine.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The calls recorded since the last look; the record starts afresh.
inline std::vector<std::string> TakeStandInCalls() {
    const std::string path = qorv::MachineHostPath(u"C:\\QorvStandIn\\calls.log");
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::filesystem::remove(path);
    return lines;
}
