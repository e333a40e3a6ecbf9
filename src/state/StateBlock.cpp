#include "state/StateBlock.h"

#include "state/Utf8.h"

namespace
{
void storeLittleEndian (juce::uint32 value, char* dest) noexcept
{
    for (int i = 0; i < 4; ++i)
        dest[i] = (char) ((value >> (8 * i)) & 0xffu);
}
} // namespace

void StateBlock::write (const juce::XmlElement& xml, juce::MemoryBlock& destData)
{
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) magicNumber);
        out.writeInt (0);
        xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }

    // The length excludes the header and the terminating zero.
    storeLittleEndian ((juce::uint32) (destData.getSize() - headerSize - 1),
                       static_cast<char*> (destData.getData()) + 4);
}

std::unique_ptr<juce::XmlElement> StateBlock::read (const void* data, int sizeInBytes, const juce::String& rootName)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (storedLength <= 0)
        return {};

    // Text that is not well-made UTF-8 cannot be an XML document; text beyond the limits is
    // refused before the parser, which recurses per level and slows down per attribute.
    const auto* text = bytes + headerSize;
    const int length = std::min (storedLength, sizeInBytes - headerSize);
    if (length > maxTextBytes || ! Utf8::isWellFormed (text, (size_t) length) ||
        ! XmlShape::fitsWithin (text, length, xmlLimits))
        return {};

    const juce::String document (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));

    auto xml = juce::XmlDocument (document).getDocumentElement();
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootName))
        return {};

    return xml;
}
