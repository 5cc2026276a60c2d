#pragma once

#include <cstddef>

// One instruction set's implementation of the array functions that VectorMath dispatches to.
// Each table lives in a source file of its own, compiled for its instruction set only; nothing
// here is inline, so no code built for AVX2 can reach a caller on the baseline path.
struct VectorMathKernels
{
    using Unary = void (*)(const float* in, float* out, std::size_t n) noexcept;
    using Decibels = void (*)(const float* in, float* out, std::size_t n, float minusInfinityDb) noexcept;

    Unary tanh;
    Unary exp;
    Unary log10;
    Unary exp10;
    Unary sqrt;
    Decibels decibelsToGain;
    Decibels gainToDecibels;

    // SSE2: runs on every x86-64 processor.
    static const VectorMathKernels& baseline() noexcept;
    // AVX2 with FMA: only where the processor and the operating system support both.
    static const VectorMathKernels& avx2Fma() noexcept;
    // The standard library's scalar functions, element by element.
    static const VectorMathKernels& standard() noexcept;
};
