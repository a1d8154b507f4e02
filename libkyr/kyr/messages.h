// How the library's sources report: every text goes through KYR_DEBUG.
#ifndef KYR_MESSAGES_H
#define KYR_MESSAGES_H

#include "kyr/kyr.h"

// "[%s:%d:%s] ..." messages name the source file, the line of the check and the function.
#define KYR_DEBUG_AT(source, func, format, ...)                                                    \
    KYR_DEBUG("[%s:%d:%s] " format, source, __LINE__, func, __VA_ARGS__)

// Internal consistency failure of a stage; source is "kyr", "jdhuff", "jidctint" or "jfdctint":
// the messages keep the stage names they always carried, whatever the folders are called.
#define KYR_ASSERT_FAILED(source) KYR_DEBUG("%s:%d kyr assert failed\n", source, __LINE__)

namespace kyr {

// The one report of a missing handle, or of a buffer a stage needs from it: "[func] handle is
// null".
inline void report_null_handle(const char *func)
{
    KYR_DEBUG("[%s] handle is null\n", func);
}

// Stage brackets: the timing hooks, which measure nothing in this library.
class StageTimer
{
public:
    explicit StageTimer(const char *label) : label_(label) { jstat_begin(label_); }
    ~StageTimer() { jstat_end(label_); }
    StageTimer(const StageTimer &) = delete;
    StageTimer &operator=(const StageTimer &) = delete;

private:
    const char *label_;
};

} // namespace kyr

#endif
