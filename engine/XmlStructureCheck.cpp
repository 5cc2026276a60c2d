/*
 * Checks XML text in one forward pass of a cursor, pos, over a string_view that it does not own,
 * and refuses at the first construct it does not expect. isPlainDocument builds a checker, and run
 * reads the prolog, then the root start tag, then content items until the stack of open element
 * names is empty. Text after the root's end tag is never read. Each read method starts at the
 * character it expects, moves pos forward and returns false on a mismatch. current() gives '\0'
 * past the end, so the scanning loops stop there. openElements holds views into the checked text.
 */
#include "engine/XmlStructureCheck.h"

namespace
{
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c, bool hex)
{
    if (c >= '0' && c <= '9')
        return true;
    return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}
} // namespace

bool XmlStructureCheck::isPlainDocument(std::string_view text, int maxDepth)
{
    // Refusing every NUL byte means the '\0' that current() returns can only stand for the end of
    // the text.
    if (maxDepth < 1 || text.find('\0') != std::string_view::npos)
        return false;
    return XmlStructureCheck(text, maxDepth).run();
}

XmlStructureCheck::XmlStructureCheck(std::string_view textToCheck, int depthLimit)
    : text(textToCheck), maxDepth(static_cast<size_t>(depthLimit))
{
    openElements.reserve(maxDepth);
}

bool XmlStructureCheck::run()
{
    // A prolog with nothing after it fails in skipMisc. A document type declaration fails in
    // readStartTag, because '!' is not a name character. A self-closing root leaves the stack
    // empty, so the loop never runs.
    if (!skipMisc() || current() != '<' || !readStartTag())
        return false;

    while (!openElements.empty())
        if (!readContentItem())
            return false;

    // The parser stops after the root element; what follows is never read.
    return true;
}

bool XmlStructureCheck::skipMisc()
{
    for (;;)
    {
        skipWhitespace();
        if (startsWith("<?"))
        {
            if (!skipPast("<?", "?>"))
                return false;
        }
        else if (startsWith("<!--"))
        {
            if (!skipPast("<!--", "-->"))
                return false;
        }
        else
        {
            return !atEnd();
        }
    }
}

bool XmlStructureCheck::readContentItem()
{
    if (atEnd())
        return false;
    if (current() != '<')
        return readText();
    if (startsWith("<!--"))
        return skipPast("<!--", "-->");
    if (startsWith("<![CDATA["))
        return skipPast("<![CDATA[", "]]>");
    if (startsWith("<?"))
        return skipPast("<?", "?>");
    if (startsWith("</"))
        return readEndTag();
    return readStartTag();
}

bool XmlStructureCheck::readStartTag()
{
    ++pos; // '<'
    const auto name = readName();
    if (name.empty())
        return false;

    for (;;)
    {
        skipWhitespace();
        if (startsWith("/>"))
        {
            pos += 2;
            return true;
        }
        if (current() == '>')
        {
            ++pos;
            // Only open tags count toward the depth. With maxDepth 1, <a><b/></a> passes, but
            // <a><b></b></a> is refused at <b>.
            if (openElements.size() >= maxDepth)
                return false;
            openElements.push_back(name);
            return true;
        }
        if (readName().empty())
            return false;
        skipWhitespace();
        if (current() != '=')
            return false;
        ++pos;
        skipWhitespace();
        if (!readAttributeValue())
            return false;
    }
}

bool XmlStructureCheck::readAttributeValue()
{
    const char quote = current();
    if (quote != '"' && quote != '\'')
        return false;
    ++pos;

    while (!atEnd())
    {
        const char c = current();
        if (c == quote)
        {
            ++pos;
            return true;
        }
        // A raw '<' inside a value is refused, and an '&' must begin a valid reference.
        if (c == '<')
            return false;
        if (c == '&')
        {
            if (!readReference())
                return false;
        }
        else
        {
            ++pos;
        }
    }
    return false;
}

bool XmlStructureCheck::readEndTag()
{
    pos += 2; // "</"
    const auto name = readName();
    // The name must match the innermost open element. run's loop only reaches here while the stack
    // is not empty, so back() is valid.
    if (name.empty() || name != openElements.back())
        return false;
    skipWhitespace();
    if (current() != '>')
        return false;
    ++pos;
    openElements.pop_back();
    return true;
}

bool XmlStructureCheck::readText()
{
    while (!atEnd() && current() != '<')
    {
        if (current() == '&')
        {
            if (!readReference())
                return false;
        }
        else
        {
            ++pos;
        }
    }
    return true;
}

bool XmlStructureCheck::readReference()
{
    ++pos; // '&'
    for (std::string_view named : {"amp;", "lt;", "gt;", "quot;", "apos;"})
    {
        if (startsWith(named))
        {
            pos += named.size();
            return true;
        }
    }

    if (current() != '#')
        return false;
    ++pos;

    const bool hex = current() == 'x';
    if (hex)
        ++pos;

    size_t digits = 0;
    while (isDigit(current(), hex))
    {
        ++pos;
        ++digits;
    }
    // The reference needs one to seven digits and then ';'. For example, &#x41; reads 'x', two hex
    // digits and ';'. Only a lowercase 'x' marks hex.
    if (digits == 0 || digits > 7 || current() != ';')
        return false;
    ++pos;
    return true;
}

bool XmlStructureCheck::skipPast(std::string_view opener, std::string_view closer)
{
    // The search begins after the opener, so the opener's own characters cannot close it. In
    // <!--->, no '-->' is found and the text is refused.
    const auto end = text.find(closer, pos + opener.size());
    if (end == std::string_view::npos)
        return false;
    pos = end + closer.size();
    return true;
}

void XmlStructureCheck::skipWhitespace()
{
    while (isSpace(current()))
        ++pos;
}

std::string_view XmlStructureCheck::readName()
{
    const auto start = pos;
    while (isNameChar(current()))
        ++pos;
    return text.substr(start, pos - start);
}
