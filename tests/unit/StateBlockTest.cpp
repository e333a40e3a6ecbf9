/*
 * Checks the framed state block: a four-byte magic value, a little-endian byte count, UTF-8 XML
 * text and one closing zero byte. Helpers build blocks either through StateBlock::write or by hand
 * with any stored length, and small by-value editors overwrite, cut or extend a copy of such a
 * block. A table of named cases feeds one parameterised test that only asks whether
 * StateBlock::read returns an element for the root name "Parameters". Separate tests cover the
 * written layout, null data and a write-then-read round trip.
 */
#include "state/StateBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
// Lays the block out by hand so the stored length can disagree with the text: magic, length (the
// text's UTF-8 byte count unless given), the text, then a zero byte, making the block 9 bytes
// longer than its text.
juce::MemoryBlock blockWithText (const juce::String& text, std::optional<juce::uint32> storedLength = {})
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) StateBlock::magicNumber);
    out.writeInt ((int) storedLength.value_or ((juce::uint32) text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock validBlock()
{
    // A document with a version attribute and one child, so the read cases start from a block
    // produced by write rather than by hand.
    juce::XmlElement xml ("Parameters");
    xml.setAttribute ("pluginStateVersion", 23);
    xml.createNewChildElement ("PARAM")->setAttribute ("id", "dryWet");
    return [&] {
        juce::MemoryBlock block;
        StateBlock::write (xml, block);
        return block;
    }();
}

TEST (StateBlock, WritesTheFrameworkLayout)
{
    const auto block = validBlock();
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    const auto size = block.getSize();

    // Nine bytes are framing (4 magic, 4 length, 1 trailing zero), so a longer block holds text
    // and the offsets below stay inside it.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The stored count leaves out both header words and the trailing zero; a 120-byte block must
    // store 111.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) size - 9);
    // The declaration and the root start tag are joined by a space, and the text holds no line
    // breaks and no zero byte.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters pluginStateVersion=\"23\">"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.containsChar (0));
}

// One row of the read table: how to build its block and whether read must return an element for
// it.
struct ReadCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    bool accepted;
};

// Lets gtest print a row by its name instead of the struct's raw bytes.
void PrintTo (const ReadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each editor takes the block by value and returns the changed copy, so a factory can chain
// editors on a fresh block.
juce::MemoryBlock withByte (juce::MemoryBlock block, size_t index, char value)
{
    static_cast<char*> (block.getData())[index] = value;
    return block;
}

juce::MemoryBlock withTrailingBytes (juce::MemoryBlock block, const char* bytes)
{
    block.append (bytes, std::strlen (bytes));
    return block;
}

juce::MemoryBlock truncated (juce::MemoryBlock block, size_t size)
{
    block.setSize (size);
    return block;
}

// Fixed text for the hand-built rows. It is 97 bytes: the child spans offsets 57 to 83 and the
// closing root tag 84 to 96, and the rows add 8 for the header.
const juce::String document =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters a=\"1\"><PARAM id=\"x\" value=\"0.5\"/></Parameters>";

// Depth counts the root, so depth 3 gives <Parameters><a><a></a></a></Parameters>.
juce::String nestedDocument (int depth)
{
    return "<Parameters>" + juce::String::repeatedString ("<a>", depth - 1) +
        juce::String::repeatedString ("</a>", depth - 1) + "</Parameters>";
}

// Empty attributes a0, a1, ... on a self-closed root; count 2 gives <Parameters a0="" a1=""/>.
juce::String documentWithAttributes (int count)
{
    std::string text = "<Parameters";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"\"";
    return text + "/>";
}

// Count children plus the root make count + 1 elements, which is why ChildrenAtTheLimit passes
// maxElements - 1.
juce::String documentWithChildren (int count)
{
    return "<Parameters>" + juce::String::repeatedString ("<PARAM/>", count) + "</Parameters>";
}

// Cut points in the document: 70 ends just after id="x" inside the child, 84 just after the
// child's "/>", 45 inside "<Parameters", 94 leaves "</Paramete". Block index 60 is the '=' of the
// root's attribute and 8 + 78 the first digit of the child's value. A stored 0x80000000 reads back
// as a negative int, while 0x7fffffff and 0x1000 exceed the block; the 0x1000 rows show that bytes
// after the first zero are not read.
const std::vector<ReadCase> readCases {
    { "Valid", [] { return validBlock(); }, true },
    { "Empty", [] { return juce::MemoryBlock(); }, false },
    { "EightBytes", [] { return truncated (validBlock(), 8); }, false },
    { "NineBytes", [] { return truncated (validBlock(), 9); }, false },
    { "WrongMagic", [] { return withByte (validBlock(), 3, '?'); }, false },
    { "BigEndianMagic", [] { return withByte (withByte (validBlock(), 0, '!'), 3, 'V'); }, false },
    { "StoredLengthZero", [] { return blockWithText (document, 0u); }, false },
    { "StoredLengthNegative", [] { return blockWithText (document, 0x80000000u); }, false },
    { "StoredLengthBeyondTheBlockIsCut", [] { return blockWithText (document, 0x7fffffffu); }, true },
    { "StoredLengthWithoutTheZero", [] { return truncated (blockWithText (document), 8 + (size_t) document.length()); },
      true },
    { "StoredLengthCutsAChild", [] { return blockWithText (document, 70u); }, false },
    { "BlockCutInsideAChild", [] { return truncated (blockWithText (document), 8 + 70); }, false },
    { "BlockCutAfterAChild", [] { return truncated (blockWithText (document), 8 + 84); }, false },
    { "BlockCutInsideTheRootName", [] { return truncated (blockWithText (document), 8 + 45); }, false },
    // The parser does not check the name of a closing tag, so only its end may be missing.
    { "BlockCutInsideTheClosingTag", [] { return truncated (blockWithText (document), 8 + 94); }, true },
    { "NotXml", [] { return blockWithText ("VST3 chunk data, not a document"); }, false },
    { "OtherRoot", [] { return blockWithText ("<Preset a=\"1\"/>"); }, false },
    { "LowerCaseRoot", [] { return blockWithText ("<parameters/>"); }, true },
    { "UpperCaseRoot", [] { return blockWithText ("<PARAMETERS/>"); }, true },
    { "NoDeclaration", [] { return blockWithText ("<Parameters/>"); }, true },
    { "ZeroInsideTheText", [] { return withByte (blockWithText (document), 60, 0); }, false },
    { "InvalidUtf8InAValue", [] { return withByte (blockWithText (document), 8 + 78, (char) 0xff); }, false },
    { "LeadByteBeforeTheEnd", [] { return withByte (blockWithText (document, 0x1000u), 8 + 96, (char) 0xf0); }, false },
    { "LeadByteBeforeAnEarlyZero",
      [] { return withByte (withByte (blockWithText (document), 8 + 78, (char) 0xe2), 8 + 79, 0); }, false },
    { "InvalidBytesAfterTheZeroDoNotCount",
      [] { return withTrailingBytes (blockWithText (document, 0x1000u), "\xff\xf0"); }, true },
    { "MultiByteText",
      [] {
          // An attribute value made of multi-byte UTF-8 sequences must pass the encoding check.
          return blockWithText (juce::CharPointer_UTF8 ("<Parameters oscSendIP=\"\xe2\x82\xac\xf0\x9f\x8e\xb5\"/>"));
      },
      true },
    // Beyond what the plug-in writes: refused before the parser, which recurses per level
    // (100,000 levels overflow its stack) and builds attributes in quadratic time.
    { "NestedAtTheLimit", [] { return blockWithText (nestedDocument (StateBlock::xmlLimits.maxDepth)); }, true },
    { "NestedBeyondTheLimit", [] { return blockWithText (nestedDocument (StateBlock::xmlLimits.maxDepth + 1)); },
      false },
    { "Nested100000", [] { return blockWithText (nestedDocument (100000)); }, false },
    { "Opened100000", [] { return blockWithText (juce::String::repeatedString ("<a>", 100000)); }, false },
    { "AttributesAtTheLimit",
      [] { return blockWithText (documentWithAttributes (StateBlock::xmlLimits.maxAttributes)); }, true },
    { "AttributesBeyondTheLimit",
      [] { return blockWithText (documentWithAttributes (StateBlock::xmlLimits.maxAttributes + 1)); }, false },
    { "Attributes90000InUnderAMegabyte", [] { return blockWithText (documentWithAttributes (90000)); }, false },
    { "Attributes200000", [] { return blockWithText (documentWithAttributes (200000)); }, false },
    { "ChildrenAtTheLimit", [] { return blockWithText (documentWithChildren (StateBlock::xmlLimits.maxElements - 1)); },
      true },
    { "ChildrenBeyondTheLimit", [] { return blockWithText (documentWithChildren (StateBlock::xmlLimits.maxElements)); },
      false },
    { "TextAtTheSizeLimit",
      [] {
          // The frame is 18 bytes; replacing its empty quotes with quotes around maxTextBytes - 18
          // x's gives exactly maxTextBytes of text.
          const juce::String frame ("<Parameters a=\"\"/>");
          return blockWithText (frame.replace (
              "\"\"", "\"" + juce::String::repeatedString ("x", StateBlock::maxTextBytes - frame.length()) + "\""));
      },
      true },
    { "TextBeyondTheSizeLimit",
      [] {
          // 15 + maxTextBytes + 3 bytes, 18 over the limit.
          return blockWithText ("<Parameters a=\"" + juce::String::repeatedString ("x", StateBlock::maxTextBytes) +
                                "\"/>");
      },
      false },
    { "KnownEntitiesCommentsAndCdata",
      [] {
          // The tag-like text sits inside a comment, CDATA and a processing instruction, and every
          // reference is a standard entity or character reference, so the block is accepted.
          return blockWithText ("<Parameters a=\"&amp;&LT;&#65;&#x42;\"><!-- <a><a> --><![CDATA[<b><b>]]>"
                                "&quot;&apos;&gt;<?pi <c>?></Parameters>");
      },
      true },
    // A document type declaration can define entities that expand to elements.
    { "DocumentType", [] { return blockWithText ("<!DOCTYPE p [<!ENTITY e \"<a>\">]><Parameters>&e;</Parameters>"); },
      false },
    // The parser reads an unknown entity's name up to the next ';' and parses it as markup
    // when it starts with '<', or skips a quote with it; either could hide elements.
    { "UnknownEntityHoldingMarkup",
      [] { return blockWithText ("<Parameters>&" + juce::String::repeatedString ("<a>", 100000) + ";</Parameters>"); },
      false },
    { "UnknownEntityHidingAQuote",
      [] {
          return blockWithText ("<Parameters x=\"&e\" ;\">" + juce::String::repeatedString ("<a>", 100000) + "\"/>");
      },
      false },
    { "CharacterReferenceTooLong", [] { return blockWithText ("<Parameters x=\"&#1234567890123;\"/>"); }, false },
    { "OpenTagInsideATag", [] { return blockWithText ("<Parameters <!-- --> a=\"1\"/>"); }, false },
};

class StateBlockRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P (StateBlockRead, AcceptsOnlyWellFormedBlocks)
{
    const auto block = GetParam().make();
    // Only null versus non-null is compared, with the size passed as the int that read takes.
    const auto xml = StateBlock::read (block.getData(), (int) block.getSize(), "Parameters");
    EXPECT_EQ (xml != nullptr, GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P (Blocks, StateBlockRead, ::testing::ValuesIn (readCases),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (StateBlock, NullDataIsRejected)
{
    // A null pointer must be refused even with a non-zero size.
    EXPECT_EQ (StateBlock::read (nullptr, 100, "Parameters"), nullptr);
}

TEST (StateBlock, ReadsBackWhatItWrites)
{
    juce::XmlElement xml ("Parameters");
    // A non-ASCII attribute and a double-valued child attribute check that both come back
    // unchanged through the UTF-8 framing.
    xml.setAttribute ("oscSendIP", juce::CharPointer_UTF8 ("h\xc3\xb4te"));
    auto* child = xml.createNewChildElement ("PARAM");
    child->setAttribute ("id", "feedback");
    child->setAttribute ("value", 0.25);

    juce::MemoryBlock block;
    StateBlock::write (xml, block);
    const auto read = StateBlock::read (block.getData(), (int) block.getSize(), "Parameters");

    ASSERT_NE (read, nullptr);
    // Passing false makes the attribute order count as well.
    EXPECT_TRUE (read->isEquivalentTo (&xml, false));
}
} // namespace
