// How many CPUs this process may really use: the pool sizes itself from this rather than from
// the machine's thread count, so that a process pinned to a few cores or held to a CPU quota
// does not run more threads than it gets time for.
#ifndef KYR_CPU_BUDGET_H
#define KYR_CPU_BUDGET_H

#include <string>

namespace kyr {

// The CPUs of the affinity mask, bounded by the cgroup v2 CPU quota; at least 1.
int available_cpus();

// CPUs in this thread's affinity mask, or 0 when it cannot be read.
int affinity_cpus();

// The CPU quota of a cgroup v2 hierarchy, rounded up to whole CPUs: the smallest "cpu.max" limit
// of the process's cgroup and its ancestors, found through mountinfo (the text of
// /proc/self/mountinfo) and cgroups (the text of /proc/self/cgroup). 0 when there is no limit or
// no cgroup v2 hierarchy.
int cgroup_cpu_limit(const std::string &mountinfo, const std::string &cgroups);

// One "cpu.max" text ("QUOTA PERIOD" or "max PERIOD") as whole CPUs, 0 for no limit.
int cpu_max_limit(const std::string &text);

} // namespace kyr

#endif
