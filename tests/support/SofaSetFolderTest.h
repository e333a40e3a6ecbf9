#pragma once

#include "TestFolder.h"
#include "TestSofaSets.h"

#include <gtest/gtest.h>

// A test with its own temporary folder in which it writes the SOFA sets it needs.
struct SofaSetFolderTest : ::testing::Test
{
    explicit SofaSetFolderTest (const char* prefix) : dir (makeTestFolder (prefix)) {}

    juce::File dir;

    juce::File writeSet (const char* name, const testsofa::Shape& shape)
    {
        const auto file = dir.getChildFile (name);
        testsofa::write (file, testsofa::makeSet (shape));
        return file;
    }

    void TearDown() override { dir.deleteRecursively(); }
};
