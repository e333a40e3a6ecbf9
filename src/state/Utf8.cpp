/*
 * Checks UTF-8 lead bytes and their continuations in one pass, stopping at length or at the first
 * zero byte. ASCII passes, and lead bytes outside 0xc2–0xf4 fail.
 */
#include "state/Utf8.h"

namespace Utf8
{
bool isWellFormed (const char* textToCheck, size_t length) noexcept
{
    const auto* text = reinterpret_cast<const unsigned char*> (textToCheck);

    for (size_t i = 0; i < length && text[i] != 0;)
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

        // A zero byte fails the 10xxxxxx test, so a sequence cut short also fails.
        for (; continuations > 0; --continuations, ++i)
            if (i >= length || (text[i] & 0xc0) != 0x80)
                return false;
    }
    return true;
}
} // namespace Utf8
