#pragma once

// Counts the calls of the global operator new made by the calling thread while an
// AllocationCounter exists (the replacement allocation functions live in AllocationCounter.cpp).
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    int count() const;
};
