#include "engine/state/XmlShapeCheck.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
// The byte length of the character at p when it is a Unicode scalar value in its shortest UTF-8
// form, else 0: overlong forms (which the framework's decoder takes, reading C0 BC as '<'),
// surrogates, code points past U+10FFFF, stray continuation bytes and cut sequences.
size_t strictCharacterLength(const unsigned char* p, size_t available)
{
    const unsigned lead = p[0];
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char lowest = 0x80, highest = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
    {
        length = 2;
    }
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        lowest = lead == 0xe0 ? 0xa0 : lowest;   // below: overlong
        highest = lead == 0xed ? 0x9f : highest; // above: surrogates
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        lowest = lead == 0xf0 ? 0x90 : lowest;   // below: overlong
        highest = lead == 0xf4 ? 0x8f : highest; // above: past U+10FFFF
    }
    else
    {
        return 0;
    }

    if (available < length || p[1] < lowest || p[1] > highest)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if (p[i] < 0x80 || p[i] > 0xbf)
            return 0;
    return length;
}

// A position in the text being checked, never past its end, and what was counted on the way.
struct Cursor
{
    const char* position;
    const char* end;
    int elements = 0;
    int attributes = 0;
};

size_t remaining(const Cursor& cursor)
{
    return static_cast<size_t>(cursor.end - cursor.position);
}

bool startsWith(const Cursor& cursor, const char* prefix)
{
    const auto length = std::strlen(prefix);
    return remaining(cursor) >= length && std::memcmp(cursor.position, prefix, length) == 0;
}

// Moves just past the next occurrence of the terminator; false when there is none.
bool skipPast(Cursor& cursor, const char* terminator)
{
    const auto length = std::strlen(terminator);
    for (auto* p = cursor.position; static_cast<size_t>(cursor.end - p) >= length; ++p)
    {
        if (std::memcmp(p, terminator, length) == 0)
        {
            cursor.position = p + length;
            return true;
        }
    }
    return false;
}

// Moves past a construct from its opener to the next terminator after the opener, as the parser reads
// it: "<!-->" opens a comment and does not close it, nor does "<?>" close an instruction.
bool skipConstruct(Cursor& cursor, const char* opener, const char* terminator)
{
    cursor.position += std::strlen(opener);
    return skipPast(cursor, terminator);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The ASCII characters that may begin a name the framework can write back (no digit, '-' or '.').
bool isNameStartChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// The ASCII characters that the XML parser accepts in tag and attribute names.
bool isNameChar(char c)
{
    return isNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void skipSpaces(Cursor& cursor)
{
    while (cursor.position < cursor.end && isSpace(*cursor.position))
        ++cursor.position;
}

bool skipName(Cursor& cursor)
{
    if (cursor.position == cursor.end || !isNameStartChar(*cursor.position))
        return false;
    const auto* start = cursor.position;
    while (cursor.position < cursor.end && isNameChar(*cursor.position))
        ++cursor.position;
    return cursor.position - start <= XmlShapeCheck::maxNameLength;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexDigitValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Any character the framework writes as a reference: every code point but zero, which would cut
// the text short.
bool isReferableCharacter(uint32_t code)
{
    return code != 0 && code <= 0x10ffff;
}

// "&#65;" or "&#x41;" naming a character. The parser reads a reference without its ';'
// (or with other characters in it) past the following markup, so only the exact form is taken.
bool skipCharacterReference(Cursor& cursor)
{
    cursor.position += 2; // "&#"
    const bool hex = cursor.position < cursor.end && (*cursor.position == 'x' || *cursor.position == 'X');
    if (hex)
        ++cursor.position;
    const uint32_t base = hex ? 16 : 10;
    const int maxDigits = hex ? 6 : 7;

    uint32_t code = 0;
    int digits = 0;
    for (; cursor.position < cursor.end; ++cursor.position)
    {
        const auto value =
            hex ? hexDigitValue(*cursor.position) : (isDigit(*cursor.position) ? *cursor.position - '0' : -1);
        if (value < 0)
            break;
        if (++digits > maxDigits)
            return false;
        code = code * base + static_cast<uint32_t>(value);
    }
    if (digits == 0 || cursor.position == cursor.end || *cursor.position != ';')
        return false;
    ++cursor.position;
    return isReferableCharacter(code);
}

// An entity at '&': the five predefined ones or a character reference. The parser would look up any
// other name in a document type and read on to the next ';' wherever that is: refused.
bool skipEntity(Cursor& cursor)
{
    for (const auto* predefined : {"&amp;", "&quot;", "&apos;", "&lt;", "&gt;"})
    {
        if (startsWith(cursor, predefined))
        {
            cursor.position += std::strlen(predefined);
            return true;
        }
    }
    return startsWith(cursor, "&#") && skipCharacterReference(cursor);
}

// An attribute value up to its closing quote, its entities checked.
bool skipQuoted(Cursor& cursor)
{
    if (cursor.position == cursor.end || (*cursor.position != '"' && *cursor.position != '\''))
        return false;
    const auto quote = *cursor.position++;
    while (cursor.position < cursor.end && *cursor.position != quote)
    {
        if (*cursor.position != '&')
            ++cursor.position;
        else if (!skipEntity(cursor))
            return false;
    }
    if (cursor.position == cursor.end)
        return false;
    ++cursor.position;
    return true;
}

// "name='value'". The framework reads an attribute whose name starts with "base64:" as binary data
// of the size the value gives, allocating whatever that says (a negative or huge size crashes the
// host or exhausts its memory), and with nothing after the prefix as a property without a name. The
// states never hold binary data: refused.
bool skipAttribute(Cursor& cursor)
{
    if (++cursor.attributes > XmlShapeCheck::maxAttributes)
        return false;
    if (startsWith(cursor, "base64:") || !skipName(cursor))
        return false;
    skipSpaces(cursor);
    if (cursor.position == cursor.end || *cursor.position != '=')
        return false;
    ++cursor.position;
    skipSpaces(cursor);
    return skipQuoted(cursor);
}

enum class StartTag
{
    open,
    selfClosed,
    malformed
};

// Reads "<name attr='value' ...>" or "<name .../>" in its plainest form.
StartTag readStartTag(Cursor& cursor)
{
    ++cursor.position; // '<'
    if (++cursor.elements > XmlShapeCheck::maxElements)
        return StartTag::malformed;
    if (!skipName(cursor))
        return StartTag::malformed;
    for (;;)
    {
        skipSpaces(cursor);
        if (startsWith(cursor, "/>"))
        {
            cursor.position += 2;
            return StartTag::selfClosed;
        }
        if (startsWith(cursor, ">"))
        {
            ++cursor.position;
            return StartTag::open;
        }
        if (!skipAttribute(cursor))
            return StartTag::malformed;
    }
}

// Whitespace, comments and processing instructions (the XML declaration among them).
bool skipMisc(Cursor& cursor)
{
    for (;;)
    {
        skipSpaces(cursor);
        if (startsWith(cursor, "<!--"))
        {
            if (!skipConstruct(cursor, "<!--", "-->"))
                return false;
        }
        else if (startsWith(cursor, "<?"))
        {
            if (!skipConstruct(cursor, "<?", "?>"))
                return false;
        }
        else
        {
            return true;
        }
    }
}

// A quoted literal of a document type's external identifier. The parser finds the end of a
// document type by counting '<' and '>', so a literal holding either is refused.
bool skipDocumentTypeLiteral(Cursor& cursor)
{
    if (cursor.position == cursor.end || (*cursor.position != '"' && *cursor.position != '\''))
        return false;
    const auto quote = *cursor.position++;
    while (cursor.position < cursor.end && *cursor.position != quote)
    {
        if (*cursor.position == '<' || *cursor.position == '>')
            return false;
        ++cursor.position;
    }
    if (cursor.position == cursor.end)
        return false;
    ++cursor.position;
    return true;
}

// At least one white-space character, then any more.
bool skipRequiredSpaces(Cursor& cursor)
{
    if (cursor.position == cursor.end || !isSpace(*cursor.position))
        return false;
    skipSpaces(cursor);
    return true;
}

// "<!DOCTYPE name>", optionally with an external identifier (SYSTEM "uri" or PUBLIC "id" "uri").
// An internal subset ('[' ... ']') could declare entities that expand without bound: refused. The
// external identifier is never read, since only the predefined entities pass the checks below.
bool skipDocumentType(Cursor& cursor)
{
    cursor.position += 9; // "<!DOCTYPE"
    if (!skipRequiredSpaces(cursor) || !skipName(cursor))
        return false;
    skipSpaces(cursor);
    if (startsWith(cursor, "SYSTEM") || startsWith(cursor, "PUBLIC"))
    {
        const bool isPublic = startsWith(cursor, "PUBLIC");
        cursor.position += 6;
        if (!skipRequiredSpaces(cursor) || !skipDocumentTypeLiteral(cursor))
            return false;
        if (isPublic && (!skipRequiredSpaces(cursor) || !skipDocumentTypeLiteral(cursor)))
            return false;
        skipSpaces(cursor);
    }
    if (!startsWith(cursor, ">"))
        return false;
    ++cursor.position;
    return true;
}

// Up to the root element, past at most one plain document type where the parser looks for it
// (after the declaration, comments and processing instructions). Anything but an element after
// that is refused.
bool skipProlog(Cursor& cursor)
{
    if (!skipMisc(cursor))
        return false;
    if (startsWith(cursor, "<!DOCTYPE") && (!skipDocumentType(cursor) || !skipMisc(cursor)))
        return false;
    return remaining(cursor) >= 2 && cursor.position[0] == '<' && isNameStartChar(cursor.position[1]);
}

// Nothing but whitespace, comments and processing instructions may follow the root element.
bool isEpilogue(Cursor& cursor)
{
    return skipMisc(cursor) && cursor.position == cursor.end;
}

// Walks the root element to its end, counting the nesting as the parser will see it. Between tags
// only white space and comments may stand: the parser makes any other text (character data
// included) into a text element, which has no place in a value tree.
bool scanElement(Cursor& cursor, int maxDepth)
{
    int depth = 0;
    do
    {
        skipSpaces(cursor);
        if (cursor.position == cursor.end || *cursor.position != '<')
            return false;

        // Processing instructions inside an element send the framework's parser into an endless
        // loop when text follows them: refused, as is character data.
        if (startsWith(cursor, "<?") || startsWith(cursor, "<![CDATA["))
            return false;
        if (startsWith(cursor, "<!--"))
        {
            if (!skipConstruct(cursor, "<!--", "-->"))
                return false;
        }
        else if (startsWith(cursor, "</"))
        {
            if (!skipPast(cursor, ">"))
                return false;
            --depth;
        }
        else
        {
            const auto tag = readStartTag(cursor);
            if (tag == StartTag::malformed)
                return false;
            if (tag == StartTag::open && ++depth > maxDepth)
                return false;
        }
    } while (depth > 0);
    return true;
}
} // namespace

//==============================================================================================
bool XmlShapeCheck::isStrictUtf8(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;)
    {
        if (bytes[i] == 0)
            return false;
        const auto characterLength = strictCharacterLength(bytes + i, length - i);
        if (characterLength == 0)
            return false;
        i += characterLength;
    }
    return true;
}

bool XmlShapeCheck::accepts(const char* text, size_t length)
{
    if (text == nullptr || !isStrictUtf8(text, length))
        return false;
    Cursor cursor{text, text + length};
    return skipProlog(cursor) && scanElement(cursor, maxDepth) && isEpilogue(cursor);
}

juce::ValueTree XmlShapeCheck::toTree(const char* text, size_t length)
{
    if (length > static_cast<size_t>(std::numeric_limits<int>::max()) || !accepts(text, length))
        return {};
    const auto xml = juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(length)));
    if (xml == nullptr)
        return {};
    return juce::ValueTree::fromXml(*xml);
}
