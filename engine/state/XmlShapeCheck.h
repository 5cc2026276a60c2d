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

    // A state holds 19 elements with 42 attributes, names up to 23 characters long. The limits leave
    // wide room for later versions and hand edits, and keep the framework's parse of any accepted text
    // cheap: it keeps every name it meets in one sorted pool, inserting each new one in its place.
    // They hold for a tree written back as well, which has the same elements and names. (References
    // are not counted: the writer makes references of characters that stood plain in the text, and
    // their cost is bounded by the readers' size limits.)
    static constexpr int maxElements = 1024;
    static constexpr int maxAttributes = 4096; // in the whole text
    static constexpr int maxNameLength = 128;

    // True if the text is strict UTF-8 (shortest forms of Unicode scalar values only, no zero
    // character) and one element in the plain subset: an optional declaration, comments and a plain
    // document type without an internal subset before it; names that start with a letter, '_' or ':';
    // quoted attributes, none of them binary data ("base64:..."); the five predefined entities and
    // references to valid characters only; no
    // text between elements but white space, no processing instruction or character data inside the
    // root; nested no deeper than maxDepth; nothing after the root element but white space, comments
    // and processing instructions; within the counts above.
    static bool accepts(const char* text, size_t length);

    // True if the text has no zero character and every character in it is in its shortest UTF-8
    // form and a Unicode scalar value (no surrogate, nothing past U+10FFFF).
    static bool isStrictUtf8(const char* text, size_t length);

    // The tree of an accepted text, or an invalid tree when the check refuses the text or the parser
    // still finds fault with it.
    static juce::ValueTree toTree(const char* text, size_t length);
};
