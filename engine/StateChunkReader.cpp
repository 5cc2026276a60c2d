#include "engine/StateChunkReader.h"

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

bool skipQuoted(Cursor& cursor)
{
    if (cursor.position == cursor.end || (*cursor.position != '"' && *cursor.position != '\''))
        return false;
    const auto quote = *cursor.position++;
    const auto* close = static_cast<const char*>(std::memchr(cursor.position, quote, remaining(cursor)));
    if (close == nullptr)
        return false;
    cursor.position = close + 1;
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

// Whitespace, the XML declaration, comments and processing instructions up to the root element.
bool skipProlog(Cursor& cursor)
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
            break;
        }
    }
    // A document type (with entities of its own) or anything but an element is refused.
    return remaining(cursor) >= 2 && cursor.position[0] == '<' && isNameChar(cursor.position[1]);
}

// Walks the root element to its end, counting the nesting as the parser will see it.
bool scanElement(Cursor& cursor, int maxDepth)
{
    int depth = 0;
    do
    {
        const auto* next = static_cast<const char*>(std::memchr(cursor.position, '<', remaining(cursor)));
        if (next == nullptr)
            return false;
        cursor.position = next;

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
    return skipProlog(cursor) && scanElement(cursor, maxDepth);
}

juce::ValueTree StateChunkReader::read(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < static_cast<int>(headerBytes) + 1)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    if (juce::ByteOrder::littleEndianInt(bytes) != chunkMagic)
        return {};

    // The length is signed: zero or a set top bit is refused, and so is a length that runs past the
    // data (a truncated chunk) or past the size limit.
    const auto length = static_cast<int32_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    const auto available = static_cast<size_t>(sizeInBytes) - headerBytes;
    if (length <= 0 || static_cast<size_t>(length) > available || static_cast<size_t>(length) > maxTextBytes)
        return {};

    // The text ends at its length or at the first zero byte, as the framework's strings see it.
    const auto* text = bytes + headerBytes;
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, static_cast<size_t>(length)));
    const auto textLength = zero != nullptr ? static_cast<size_t>(zero - text) : static_cast<size_t>(length);

    if (!juce::CharPointer_UTF8::isValidString(text, static_cast<int>(textLength)))
        return {};
    if (!hasSafeShape(text, textLength))
        return {};

    const auto xml = juce::parseXML(juce::String::fromUTF8(text, static_cast<int>(textLength)));
    if (xml == nullptr)
        return {};
    return juce::ValueTree::fromXml(*xml);
}
