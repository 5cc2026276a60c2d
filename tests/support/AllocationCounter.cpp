#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Replacement global allocation functions that count, per thread, while counting is switched on.
// They are the only ones in the test executable; the array forms forward to these.
namespace
{
thread_local bool counting = false;
thread_local int allocations = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

// The no-throw form must be replaced too: under AddressSanitizer it would otherwise come from the
// sanitizer's allocator while its memory is released here, which the sanitizer reports as a mismatch
// (the standard library's temporary buffers, as std::stable_sort uses them, take this form).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (counting)
        ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

AllocationCounter::AllocationCounter()
{
    allocations = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter()
{
    counting = false;
}

int AllocationCounter::count() const
{
    return allocations;
}
