#include "state/StateBlock.h"

namespace
{
void storeLittleEndian (juce::uint32 value, char* dest) noexcept
{
    for (int i = 0; i < 4; ++i)
        dest[i] = (char) ((value >> (8 * i)) & 0xffu);
}
// Whether the bytes up to length (or the first zero) form well-made UTF-8 sequences. The
// framework's parser skips the continuation bytes a lead byte announces without looking at
// them, so a broken sequence at the end of the text would make it read past the text.
bool isWellFormedUtf8 (const unsigned char* text, int length) noexcept
{
    for (int i = 0; i < length && text[i] != 0;)
    {
        const auto lead = text[i++];
        int continuations = 0;
        if (lead < 0x80)
            continue;
        if (lead >= 0xc2 && lead <= 0xdf)
            continuations = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
            continuations = 2;
        else if (lead >= 0xf0 && lead <= 0xf4)
            continuations = 3;
        else
            return false;

        for (; continuations > 0; --continuations, ++i)
            if (i >= length || (text[i] & 0xc0) != 0x80)
                return false;
    }
    return true;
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

    // Text that is not well-made UTF-8 cannot be an XML document.
    const auto* text = bytes + headerSize;
    const int length = std::min (storedLength, sizeInBytes - headerSize);
    if (! isWellFormedUtf8 (reinterpret_cast<const unsigned char*> (text), length))
        return {};

    const juce::String document (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));

    auto xml = juce::XmlDocument (document).getDocumentElement();
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootName))
        return {};

    return xml;
}
