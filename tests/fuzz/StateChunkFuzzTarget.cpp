// Any bytes as a host state chunk.
#include "FuzzChecks.h"
#include "engine/state/StateChunkReader.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    FuzzChecks::checkAcceptedTree(StateChunkReader::read(data, static_cast<int>(size)));
    return 0;
}
