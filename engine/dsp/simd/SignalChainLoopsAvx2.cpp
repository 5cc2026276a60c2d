// Built with -mavx2 and without -mfma (see CMakeLists.txt): the same arithmetic as the baseline
// table, eight samples at a time. Called only after a processor check.
#include "engine/dsp/simd/SignalChainLoopsImpl.h"

#if !defined(__AVX2__) || defined(__FMA__)
#error "This file must be compiled with -mavx2 and without -mfma"
#endif

const SignalChainLoops& SignalChainLoops::avx2() noexcept
{
    static constexpr SignalChainLoops table = SignalChainLoopsImpl::makeTable();
    return table;
}
