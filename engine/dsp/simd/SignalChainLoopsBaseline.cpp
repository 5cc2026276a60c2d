// Built with the project's baseline flags.
#include "engine/dsp/simd/SignalChainLoopsImpl.h"

const SignalChainLoops& SignalChainLoops::baseline() noexcept
{
    static constexpr SignalChainLoops table = SignalChainLoopsImpl::makeTable();
    return table;
}
