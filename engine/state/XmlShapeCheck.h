#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// The check that every XML text from outside (a host state chunk, a preset file, the settings file)
// passes before the framework's parser sees a single byte, and the parse of a text that passed.
//
// The framework's parser is not safe on hostile text: it reads overlong UTF-8 forms as markup, loops
// for ever on some processing instructions, recurses once per nesting level, and its value-tree and
// XML classes assert on text content and on names it cannot write back. So only strict UTF-8 in the
// plain XML subset that states use is accepted, in which the parser sees exactly the structure this
// check walked; anything else is refused whole.
class XmlShapeCheck
{
public:
    // A state is two levels deep (the root and its parameter entries); a few more levels are allowed
    // for entries a hand edit or a later version may add, which the state merge then ignores.
    static constexpr int maxDepth = 8;

    // True if the text is strict UTF-8 (shortest forms of Unicode scalar values only, no zero
    // character) and one element in the plain subset: an optional declaration, comments and a plain
    // document type without an internal subset before it; names that start with a letter, '_' or ':';
    // quoted attributes, none of them binary data ("base64:..."); the five predefined entities and
    // references to valid characters only; no
    // text between elements but white space, no processing instruction or character data inside the
    // root; nested no deeper than maxDepth; nothing after the root element but white space, comments
    // and processing instructions.
    static bool accepts(const char* text, size_t length);

    // True if the text has no zero character and every character in it is in its shortest UTF-8
    // form and a Unicode scalar value (no surrogate, nothing past U+10FFFF).
    static bool isStrictUtf8(const char* text, size_t length);

    // The tree of an accepted text, or an invalid tree when the check refuses the text or the parser
    // still finds fault with it.
    static juce::ValueTree toTree(const char* text, size_t length);
};
