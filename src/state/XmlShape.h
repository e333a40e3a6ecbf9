#pragma once

// A pass over XML text, linear in its length, that tells before the framework's parser runs
// whether the document stays within limits. The parser recurses once per nesting level (a
// document nested 100,000 deep overflows the stack) and a value tree built from many
// attributes takes quadratic time, so a state block is measured first.
namespace XmlShape
{
struct Limits
{
    int maxDepth = 0;      // elements open at once
    int maxElements = 0;   // elements in the whole text
    int maxAttributes = 0; // attributes in the whole text
};

// False when the text nests deeper, holds more elements or more attributes than the limits,
// or uses what could hide elements from this count: a document type declaration, '<'
// inside a tag, or an entity other than the five predefined ones and character references
// in element content (the parser reads an unknown entity's name as markup). Text that is
// merely malformed passes; the parser refuses it. Reading stops at length or at a zero byte.
bool fitsWithin (const char* text, int length, const Limits& limits) noexcept;
} // namespace XmlShape
