#include "state/StateBlock.h"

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
    storeLittleEndian ((juce::uint32) (destData.getSize() - headerSize - 1), static_cast<char*> (destData.getData()) + 4);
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

    // The bytes are copied as they are, invalid UTF-8 included; the copy ends in a zero, so
    // the parser never reads past the text however damaged it is.
    const auto* text = bytes + headerSize;
    const int length = std::min (storedLength, sizeInBytes - headerSize);
    const juce::String document (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));

    auto xml = juce::XmlDocument (document).getDocumentElement();
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootName))
        return {};

    return xml;
}
