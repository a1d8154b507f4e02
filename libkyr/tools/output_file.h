// An output that appears only whole: the command writes to a temporary file in the output's
// folder, and commit() renames it over the output, so a failed run leaves whatever was there
// before as it was. A symbolic link stays, the file it names is replaced. An output that exists
// and is not a regular file (a terminal, /dev/null, a pipe) cannot be replaced by renaming and is
// written in place.
#ifndef KYR_TOOLS_OUTPUT_FILE_H
#define KYR_TOOLS_OUTPUT_FILE_H

#include "tool_error.h"

#include <string>

namespace kyr_tool {

class OutputFile
{
public:
    explicit OutputFile(std::string path);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Where the command writes.
    const std::string &write_path() const { return write_path_; }
    // Puts the written file in the output's place; throws ToolError when it cannot.
    void commit();
    // The error with the temporary file's name replaced by the output's, which the user gave.
    ToolError named(const ToolError &error) const;

private:
    std::string path_;
    std::string write_path_;
    bool temporary_ = false;
    bool committed_ = false;
};

} // namespace kyr_tool

#endif
