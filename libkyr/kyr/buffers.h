// Working buffers of the handles: C allocation, so that every stage may release any of them.
#ifndef KYR_BUFFERS_H
#define KYR_BUFFERS_H

#include <cstddef>
#include <cstdlib>

namespace kyr {

// count zeroed elements; an empty plane still gets one, so that a null result means no memory.
template <typename T>
T *allocate_zeroed(size_t count)
{
    return static_cast<T *>(std::calloc(count > 0 ? count : 1, sizeof(T)));
}

template <typename T>
void release_buffer(T *&pointer)
{
    std::free(pointer);
    pointer = nullptr;
}

} // namespace kyr

#endif
