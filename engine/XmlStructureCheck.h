#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// A strict structural check of XML text, run before the text reaches the framework's recursive
// parser. It accepts plain documents only: an optional declaration, comments and processing
// instructions, elements with quoted attributes, text, CDATA sections and the five predefined
// and numeric character references; no document type declaration (and so no custom entities),
// no NUL bytes, and elements nested no deeper than the given depth. Whatever it accepts the
// framework parses with exactly the same element structure; anything unusual is refused.
class XmlStructureCheck
{
public:
    static bool isPlainDocument(std::string_view text, int maxDepth);

private:
    XmlStructureCheck(std::string_view text, int maxDepth);

    bool run();
    bool readContentItem();
    bool readStartTag();
    bool readEndTag();
    bool readAttributeValue();
    bool readText();
    bool readReference();
    bool skipMisc();
    bool skipPast(std::string_view opener, std::string_view closer);
    void skipWhitespace();
    std::string_view readName();

    bool atEnd() const { return pos >= text.size(); }
    char current() const { return atEnd() ? '\0' : text[pos]; }
    bool startsWith(std::string_view s) const { return text.substr(pos, s.size()) == s; }

    std::string_view text;
    size_t pos = 0;
    size_t maxDepth;
    std::vector<std::string_view> openElements;
};
