#pragma once

#include "engine/state/XmlShapeCheck.h"

#include <juce_data_structures/juce_data_structures.h>

// What must hold for every tree a reader accepts, whatever the input. A fuzz target stops (and the
// fuzzer reports the input) when it does not.
namespace FuzzChecks
{
// Stops the run: the fuzzer reports a crash with this input.
[[noreturn]] inline void fail()
{
    __builtin_trap();
}

inline int depthOf(const juce::ValueTree& tree)
{
    int deepest = 0;
    for (const auto& child : tree)
        deepest = std::max(deepest, depthOf(child));
    return deepest + 1;
}

// The same element types nested the same way.
inline bool sameShape(const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumChildren() != b.getNumChildren())
        return false;
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (!sameShape(a.getChild(i), b.getChild(i)))
            return false;
    return true;
}

// The parser saw no deeper nesting than the check walked, and the tree, written out as XML the way the
// state chunk and the preset store write it, is accepted again with the same elements. (Property values
// are not compared: the framework keeps both of two attributes of one name, reads the first and writes
// the last; the state merge reads the first.)
inline void checkAcceptedTree(const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return;
    if (depthOf(tree) > XmlShapeCheck::maxDepth + 1)
        fail();

    const auto xml = tree.createXml();
    if (xml == nullptr)
        fail();
    const auto text = xml->toString();
    if (!sameShape(XmlShapeCheck::toTree(text.toRawUTF8(), text.getNumBytesAsUTF8()), tree))
        fail();
}
} // namespace FuzzChecks
