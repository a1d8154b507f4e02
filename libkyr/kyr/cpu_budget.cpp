#include "kyr/cpu_budget.h"

#include <sched.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <vector>

namespace kyr {
namespace {

std::string file_text(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> fields(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string field; in >> field;)
        out.push_back(field);
    return out;
}

// mountinfo escapes blanks and backslashes in paths as three octal digits.
std::string unescaped(const std::string &path)
{
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' && i + 3 < path.size()) {
            out += char(std::strtol(path.substr(i + 1, 3).c_str(), nullptr, 8));
            i += 3;
        } else {
            out += path[i];
        }
    }
    return out;
}

struct Mount {
    std::string root;  // the hierarchy's path seen at the mount point
    std::string point; // where it is mounted
};

// The first cgroup2 mount: "ID PARENT MAJ:MIN ROOT POINT OPTIONS [TAGS] - TYPE SOURCE OPTIONS".
bool cgroup2_mount(const std::string &mountinfo, Mount *mount)
{
    std::istringstream lines(mountinfo);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = fields(line);
        for (size_t i = 5; i + 1 < f.size(); ++i) {
            if (f[i] == "-") {
                if (f[i + 1] == "cgroup2") {
                    mount->root = unescaped(f[3]);
                    mount->point = unescaped(f[4]);
                    return true;
                }
                break;
            }
        }
    }
    return false;
}

// The process's cgroup v2 path: the "0::PATH" line.
bool cgroup2_path(const std::string &cgroups, std::string *path)
{
    std::istringstream lines(cgroups);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("0::", 0) == 0) {
            *path = line.substr(3);
            return true;
        }
    }
    return false;
}

} // namespace

int cpu_max_limit(const std::string &text)
{
    const std::vector<std::string> f = fields(text);
    if (f.empty() || f[0] == "max")
        return 0;
    char *end = nullptr;
    const long long quota = std::strtoll(f[0].c_str(), &end, 10);
    if (*end != '\0' || quota <= 0)
        return 0;
    long long period = 100000; // the kernel's default when only the quota is written
    if (f.size() > 1) {
        period = std::strtoll(f[1].c_str(), &end, 10);
        if (*end != '\0' || period <= 0)
            return 0;
    }
    const long long cpus = (quota + period - 1) / period;
    return cpus > 1 << 20 ? 1 << 20 : int(cpus);
}

int cgroup_cpu_limit(const std::string &mountinfo, const std::string &cgroups)
{
    Mount mount;
    std::string path;
    if (!cgroup2_mount(mountinfo, &mount) || !cgroup2_path(cgroups, &path))
        return 0;
    // Inside a cgroup namespace the path is already relative to the mount's root.
    if (mount.root != "/" && path.rfind(mount.root, 0) == 0)
        path = path.substr(mount.root.size());
    std::string directory = mount.point;
    while (!directory.empty() && directory.back() == '/')
        directory.pop_back();
    // The mount point's own cpu.max (the root cgroup has none), then every level below it.
    int limit = cpu_max_limit(file_text(directory + "/cpu.max"));
    std::istringstream levels(path);
    for (std::string level; std::getline(levels, level, '/');) {
        if (level.empty() || level == "." || level == "..")
            continue;
        directory += "/" + level;
        const int here = cpu_max_limit(file_text(directory + "/cpu.max"));
        if (here > 0 && (limit == 0 || here < limit))
            limit = here;
    }
    return limit;
}

int affinity_cpus()
{
    // Masks larger than cpu_set_t exist on very large machines: grow until the kernel's fits.
    for (int cpus = CPU_SETSIZE; cpus <= 1 << 16; cpus *= 2) {
        cpu_set_t *set = CPU_ALLOC(cpus);
        if (set == nullptr)
            return 0;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int rc = sched_getaffinity(0, size, set);
        const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
        const int error = errno;
        CPU_FREE(set);
        if (rc == 0)
            return count;
        if (error != EINVAL)
            return 0;
    }
    return 0;
}

int available_cpus()
{
    int cpus = affinity_cpus();
    if (cpus <= 0)
        cpus = int(std::thread::hardware_concurrency());
    const int quota =
        cgroup_cpu_limit(file_text("/proc/self/mountinfo"), file_text("/proc/self/cgroup"));
    if (quota > 0 && (cpus <= 0 || quota < cpus))
        cpus = quota;
    return cpus < 1 ? 1 : cpus;
}

} // namespace kyr
