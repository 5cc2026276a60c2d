#pragma once

// The values of the "tubeCharacter" choice parameter, in choice order.
enum class TubeCharacter
{
    Clean = 0,
    Warm = 1,
    Rich = 2,
    Hot = 3
};
