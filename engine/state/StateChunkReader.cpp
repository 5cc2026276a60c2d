#include "engine/state/StateChunkReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// The first four bytes of a chunk written by juce::AudioProcessor::copyXmlToBinary ("VC2!").
constexpr uint32_t chunkMagic = 0x21324356;
constexpr size_t headerBytes = 8;

// A position in the text being checked, never past its end.
struct Cursor
{
    const char* position;
    const char* end;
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

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The ASCII characters that the XML parser accepts in tag and attribute names.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

void skipSpaces(Cursor& cursor)
{
    while (cursor.position < cursor.end && isSpace(*cursor.position))
        ++cursor.position;
}

bool skipName(Cursor& cursor)
{
    const auto* start = cursor.position;
    while (cursor.position < cursor.end && isNameChar(*cursor.position))
        ++cursor.position;
    return cursor.position != start;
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

// Text up to the next '<' (or the end), its entities checked.
bool skipText(Cursor& cursor, char stop)
{
    while (cursor.position < cursor.end && *cursor.position != stop)
    {
        if (*cursor.position != '&')
            ++cursor.position;
        else if (!skipEntity(cursor))
            return false;
    }
    return true;
}

bool skipQuoted(Cursor& cursor)
{
    if (cursor.position == cursor.end || (*cursor.position != '"' && *cursor.position != '\''))
        return false;
    const auto quote = *cursor.position++;
    if (!skipText(cursor, quote) || cursor.position == cursor.end)
        return false;
    ++cursor.position;
    return true;
}

bool skipAttribute(Cursor& cursor)
{
    if (!skipName(cursor))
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
            if (!skipPast(cursor, "-->"))
                return false;
        }
        else if (startsWith(cursor, "<?"))
        {
            if (!skipPast(cursor, "?>"))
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
    return remaining(cursor) >= 2 && cursor.position[0] == '<' && isNameChar(cursor.position[1]);
}

// Nothing but whitespace, comments and processing instructions may follow the root element.
bool isEpilogue(Cursor& cursor)
{
    return skipMisc(cursor) && cursor.position == cursor.end;
}

// Walks the root element to its end, counting the nesting as the parser will see it.
bool scanElement(Cursor& cursor, int maxDepth)
{
    int depth = 0;
    do
    {
        if (!skipText(cursor, '<') || cursor.position == cursor.end)
            return false;

        // Processing instructions inside an element send the framework's parser into an endless
        // loop when text follows them: refused. Comments are fine.
        if (startsWith(cursor, "<?"))
            return false;
        if (startsWith(cursor, "<!--"))
        {
            if (!skipPast(cursor, "-->"))
                return false;
        }
        else if (startsWith(cursor, "</"))
        {
            if (!skipPast(cursor, ">"))
                return false;
            --depth;
        }
        else if (startsWith(cursor, "<![CDATA["))
        {
            if (!skipPast(cursor, "]]>"))
                return false;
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
bool StateChunkReader::hasSafeShape(const char* text, size_t length)
{
    Cursor cursor{text, text + length};
    return skipProlog(cursor) && scanElement(cursor, maxDepth) && isEpilogue(cursor);
}

juce::ValueTree StateChunkReader::read(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < static_cast<int>(headerBytes) + 1)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != chunkMagic)
        return {};

    // The length is signed: zero or a set top bit is refused. A length that runs past the data is
    // cut to the bytes present (a cut chunk then fails as XML, unless only its trailing zero byte
    // was lost); text over the size limit is refused.
    const auto declared = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (declared <= 0)
        return {};
    const auto available = static_cast<size_t>(sizeInBytes) - headerBytes;
    const auto length = std::min(static_cast<size_t>(declared), available);
    if (length > maxTextBytes)
        return {};

    // The text ends at its length or at the first zero byte, as the framework's strings see it.
    const auto* text = bytes + headerBytes;
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, length));
    const auto textLength = zero != nullptr ? static_cast<size_t>(zero - text) : length;

    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(textLength)))
        return {};
    if (!hasSafeShape(text, textLength))
        return {};

    const auto xml = juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(textLength)));
    if (xml == nullptr)
        return {};
    return juce::ValueTree::fromXml(*xml);
}
