/*
 * Implements the checks on typed OSC settings. isValidIPv4 splits the text on dots and tests each
 * of the four parts.
 */
#include "osc/OscValidation.h"

namespace OscValidation
{
bool isValidPort (int port) noexcept
{
    return port >= minPort && port <= maxPort;
}

bool isValidIPv4 (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", {});

    if (parts.size() != 4)
        return false;

    for (const auto& part : parts)
    {
        const int length = part.length();
        // An empty part, such as the one "1..2.3" produces, fails the length test.
        if (length < 1 || length > 3 || ! part.containsOnly ("0123456789"))
            return false;
        // Rejects parts such as "01".
        if (length > 1 && part[0] == '0')
            return false;
        // Three digits can reach 999.
        if (part.getIntValue() > 255)
            return false;
    }
    return true;
}
} // namespace OscValidation
