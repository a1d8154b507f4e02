// Removes an output file that a failed command left half-written.
#ifndef KYR_TOOLS_OUTPUT_GUARD_H
#define KYR_TOOLS_OUTPUT_GUARD_H

#include <cstdio>
#include <string>

namespace kyr_tool {

class OutputGuard
{
public:
    explicit OutputGuard(std::string path) : path_(std::move(path)) {}
    ~OutputGuard()
    {
        if (!kept_)
            std::remove(path_.c_str());
    }
    OutputGuard(const OutputGuard &) = delete;
    OutputGuard &operator=(const OutputGuard &) = delete;
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

} // namespace kyr_tool

#endif
