#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kyr_tool {
namespace {

std::string folder_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The mode a newly created file would get: 0666 less the umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)), write_path_(path_)
{
    // A link to a file is kept: the file it names is the one replaced.
    struct stat link;
    if (lstat(path_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char *target = realpath(path_.c_str(), nullptr)) {
            path_ = target;
            write_path_ = path_;
            std::free(target);
        }
    }
    struct stat existing;
    const bool exists = stat(path_.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return;
    std::string pattern = folder_of(path_) + "/." + name_of(path_) + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        throw ToolError("cannot create a file in " + folder_of(path_) + ": "
                        + std::strerror(errno));
    // mkstemp's file is private to its owner; the output keeps the mode it had, or gets a new
    // file's.
    const mode_t mode = exists ? (existing.st_mode & 07777) : new_file_mode();
    const bool mode_set = fchmod(fd, mode) == 0;
    close(fd);
    write_path_ = pattern;
    temporary_ = true;
    if (!mode_set) {
        const int error = errno;
        std::remove(write_path_.c_str());
        throw ToolError("cannot set the mode of " + write_path_ + ": " + std::strerror(error));
    }
}

OutputFile::~OutputFile()
{
    if (temporary_ && !committed_)
        std::remove(write_path_.c_str());
}

void OutputFile::commit()
{
    if (temporary_ && std::rename(write_path_.c_str(), path_.c_str()) != 0)
        throw ToolError("cannot replace " + path_ + ": " + std::strerror(errno));
    committed_ = true;
}

ToolError OutputFile::named(const ToolError &error) const
{
    std::string text = error.what();
    if (temporary_)
        for (size_t at; (at = text.find(write_path_)) != std::string::npos;)
            text.replace(at, write_path_.size(), path_);
    return ToolError(text);
}

} // namespace kyr_tool
