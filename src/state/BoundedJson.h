#pragma once

#include <juce_core/juce_core.h>

// The framework's JSON parser behind checks that keep a hostile file from hurting it: it
// recurses once per nested array or object (100,000 '[' overflow the stack) and adds up
// the digits of a number in fixed-size integers (twenty digits, or an exponent of ten,
// overflow them).
namespace BoundedJson
{
// A preset file is about 3 KB, three levels deep.
constexpr int maxTextBytes = 1 << 20;
constexpr int maxDepth = 32;

// Parses text as juce::JSON::parse does, after checking it in one linear pass: text of more
// than maxTextBytes (as UTF-8) or nested deeper than maxDepth fails without parsing, and so
// does a long number that is malformed; a number whose digits the parser could not add up
// is first rewritten as the same number in a form it reads exactly (an infinite magnitude
// as 1e999, which it reads as infinity).
juce::Result parse (const juce::String& text, juce::var& result);
} // namespace BoundedJson
