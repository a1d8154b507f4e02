// Prints the number of threads the library's pool runs stages on, as this process sees its
// CPUs: the pool tests start it under a chosen affinity mask and environment.
#include "kyr/thread_pool.h"

#include <cstdio>

int main()
{
    std::printf("%d\n", kyr::pool_threads());
    return 0;
}
