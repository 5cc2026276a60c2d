#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Replacement global allocation functions that count, per thread, while counting is switched on.
// They are the only ones in the test executable; the array and no-throw forms forward to these.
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
