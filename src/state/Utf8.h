#pragma once

#include <cstddef>

namespace Utf8
{
// Whether the bytes up to length (or the first zero) form well-made UTF-8 sequences. The
// framework's text classes skip the continuation bytes a lead byte announces without
// looking at them, so a broken sequence at the end of a text would make them read past it.
bool isWellFormed (const char* text, size_t length) noexcept;
} // namespace Utf8
