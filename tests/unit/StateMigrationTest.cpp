/*
 * Drives StateMigration::migrate over a table of stored sessions, one row per version step or edge
 * case. makeState turns each row into a "Parameters" tree with an optional pluginStateVersion, raw
 * root attributes and PARAM children holding id and value. migrate rewrites that tree in place and
 * fills a StoredSessionSettings copied from initialConfig. The test then compares the four
 * settings, the children that must hold given values or be gone, and the version and config
 * attributes each range of stored versions must end with.
 */
#include "state/StateMigration.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace
{
using Params = std::vector<std::pair<juce::String, float>>;
using Attributes = std::vector<std::pair<const char*, juce::var>>;

// The configuration every case starts from, distinct from the defaults so that a value the
// state does not carry is seen to be kept.
constexpr StoredSessionSettings initialConfig { 4, 3, 5, 0 };

// One stored session and what migration must make of it: version, PARAM children in order, root
// attributes, expected settings, children with required values, and ids that must be gone.
struct MigrationCase
{
    const char* name;
    // Left unset to build a state with no version attribute, which the test counts as version 0.
    std::optional<int> version;
    Params params;
    Attributes attributes;
    StoredSessionSettings expected;
    Params expectedParams; // value of the first child with each id
    // Ids that must have no child at all after migration.
    std::vector<const char*> absent;
};

void PrintTo (const MigrationCase& c, std::ostream* os)
{
    *os << c.name;
}

// Twelve ids object1_<name> to object12_<name>, all with one value, as the split of a global
// trajectory parameter is expected to produce.
Params perObject (const char* name, float value)
{
    Params p;
    for (int n = 1; n <= 12; ++n)
        p.emplace_back ("object" + juce::String (n) + "_" + name, value);
    return p;
}

// Takes the first list by value and appends the second, so nested joins build one list without
// changing their arguments.
Params join (Params a, const Params& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Children are appended in row order, so a repeated id leaves two children and a lookup by id
// finds the first.
juce::ValueTree makeState (const MigrationCase& c)
{
    juce::ValueTree state ("Parameters");
    if (c.version)
        state.setProperty ("pluginStateVersion", *c.version, nullptr);
    for (const auto& [key, value] : c.attributes)
        state.setProperty (key, value, nullptr);
    for (const auto& [id, value] : c.params)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        state.appendChild (child, nullptr);
    }
    return state;
}

// Each expected row reads algorithm, hrtfProfile, outputFormat, inputFormat: version 24 with
// configAlgorithm 99 and configOutputFormat -4 expects {99, 0, -4, 1}, and configHrtfProfile 4 at
// version 21 lands in the second field. Rows up to version 19 that carry no algorithm turn
// initialConfig's 4 into 5, and Version22 turns a stored 3 into 4. In TextValues the text "2" is
// read as 2 and then shifted to 3, while "abc" gives 0. At version 24 the underscore-prefixed
// attributes are not read and no listener children are added.
const std::vector<MigrationCase> migrationCases {
    { "NoVersionRunsEveryStepButTheTrajectoryVersions",
      std::nullopt,
      { { "outputFormat", 0.0f },
        { "algorithm", 0.25f },
        { "object1_trajectoryShape", 0.2f },
        { "trajectoryShape", 0.6f },
        { "hrtfProfile", 0.4f },
        { "inputFormat", 1.0f } },
      {},
      { 2, 2, 0, 1 },
      { { "object1_trajectoryShape", 11.0f }, { "trajectoryShape", 1.0f } },
      { "outputFormat", "algorithm", "hrtfProfile", "inputFormat", "object1_trajectorySpeed" } },

    { "Version4RemapsTheOldFormatList",
      4,
      { { "outputFormat", 3.0f / 16.0f } },
      {},
      { 5, 3, 6, 0 },
      {},
      { "outputFormat" } },
    { "Version4LastFormat", 4, { { "outputFormat", 1.0f } }, {}, { 5, 3, 19, 0 }, {}, {} },

    { "Version5RemapsTheAlgorithm",
      5,
      { { "algorithm", 0.75f }, { "outputFormat", 1.0f } },
      {},
      { 5, 3, 19, 0 },
      {},
      {} },
    { "Version5AlgorithmTwo", 5, { { "algorithm", 0.5f } }, {}, { 3, 3, 5, 0 }, {}, {} },

    { "Version6BinauralFormatSelectsAlgorithmSix",
      6,
      { { "algorithm", 0.9f }, { "outputFormat", 0.0f } },
      {},
      { 7, 3, 1, 0 },
      {},
      {} },
    { "Version6StereoEncodingMovesToTheAlgorithm",
      6,
      { { "outputFormat", 2.0f / 24.0f }, { "algorithm", 0.2f } },
      {},
      { 9, 3, 1, 0 },
      {},
      {} },
    { "Version6SpeakerFormatKeepsTheAlgorithm",
      6,
      { { "outputFormat", 10.0f / 24.0f }, { "algorithm", 0.6f } },
      {},
      { 4, 3, 9, 0 },
      {},
      {} },

    { "Version7SwapsTheFirstTwoFormats", 7, { { "outputFormat", 0.05f } }, {}, { 5, 3, 0, 0 }, {}, {} },
    { "Version8SkipsTheSwap", 8, { { "outputFormat", 0.05f } }, {}, { 5, 3, 1, 0 }, {}, {} },

    { "Version9SplitsTheGlobalTrajectory",
      9,
      { { "trajectoryShape", 0.4f }, { "feedback", 0.5f }, { "trajectorySpeed", 0.7f } },
      {},
      { 5, 3, 5, 0 },
      join (join (perObject ("trajectoryShape", 9.0f), perObject ("trajectorySpeed", 0.7f)), { { "feedback", 0.5f } }),
      { "trajectoryShape", "trajectorySpeed" } },
    { "Version9SpeedBeforeShapeAndAnExistingObjectShape",
      9,
      { { "trajectorySpeed", 0.25f },
        { "feedback", 0.5f },
        { "trajectoryShape", 0.2f },
        { "object3_trajectoryShape", 0.6f } },
      {},
      { 5, 3, 5, 0 },
      { { "object1_trajectoryShape", 11.0f },
        { "object3_trajectoryShape", 1.0f },
        { "object12_trajectoryShape", 11.0f },
        { "object12_trajectorySpeed", 0.25f },
        { "feedback", 0.5f } },
      { "trajectoryShape", "trajectorySpeed" } },
    { "Version9SpeedOnly",
      9,
      { { "trajectorySpeed", 0.25f } },
      {},
      { 5, 3, 5, 0 },
      { { "object5_trajectorySpeed", 0.25f } },
      { "trajectorySpeed", "object5_trajectoryShape" } },

    { "Version12LegacyShapes",
      12,
      { { "object2_trajectoryShape", 1.0f }, { "object4_TRAJECTORYSHAPE", 0.4f } },
      {},
      { 5, 3, 5, 0 },
      { { "object2_trajectoryShape", 10.0f }, { "object4_TRAJECTORYSHAPE", 9.0f } },
      {} },
    { "Version12HalvesRoundToEven",
      12,
      { { "object1_trajectoryShape", 0.5f }, { "object2_trajectoryShape", 0.1f } },
      {},
      { 5, 3, 5, 0 },
      { { "object1_trajectoryShape", 9.0f }, { "object2_trajectoryShape", 0.0f } },
      {} },
    { "Version13Shapes",
      13,
      { { "object1_trajectoryShape", 6.0f / 11.0f }, { "object2_trajectoryShape", 2.0f / 11.0f } },
      {},
      { 5, 3, 5, 0 },
      { { "object1_trajectoryShape", 13.0f }, { "object2_trajectoryShape", 3.0f } },
      {} },
    { "Version14Shapes",
      14,
      { { "object1_trajectoryShape", 1.0f / 12.0f },
        { "object2_trajectoryShape", 2.0f / 12.0f },
        { "object3_trajectoryShape", 1.0f } },
      {},
      { 5, 3, 5, 0 },
      { { "object1_trajectoryShape", 1.0f },
        { "object2_trajectoryShape", 3.0f },
        { "object3_trajectoryShape", 13.0f } },
      {} },

    { "Version15InsertsAFormatAfter14",
      15,
      { { "outputFormat", 15.0f / 20.0f }, { "object1_trajectoryShape", 0.5f } },
      {},
      { 5, 3, 17, 0 },
      { { "object1_trajectoryShape", 0.5f } },
      {} },
    { "Version15Format14", 15, { { "outputFormat", 14.0f / 20.0f } }, {}, { 5, 3, 15, 0 }, {}, {} },
    { "Version16DropsAFormatAfter8", 16, { { "outputFormat", 9.0f / 21.0f } }, {}, { 5, 3, 8, 0 }, {}, {} },
    { "Version17ReordersFormats6To8", 17, { { "outputFormat", 6.0f / 20.0f } }, {}, { 5, 3, 9, 0 }, {}, {} },
    { "Version17Format7", 17, { { "outputFormat", 7.0f / 20.0f } }, {}, { 5, 3, 6, 0 }, {}, {} },
    { "Version17Format8", 17, { { "outputFormat", 8.0f / 20.0f } }, {}, { 5, 3, 8, 0 }, {}, {} },
    { "Version18InsertsAFormatAfter12", 18, { { "outputFormat", 13.0f / 20.0f } }, {}, { 5, 3, 15, 0 }, {}, {} },

    { "Version19ParametersBecomeConfiguration",
      19,
      { { "algorithm", 0.1f },
        { "feedback", 0.5f },
        { "algorithm", 0.3f },
        { "hrtfProfile", 1.0f },
        { "outputFormat", 1.0f },
        { "inputFormat", 1.0f } },
      {},
      { 4, 5, 22, 1 },
      { { "algorithm", 0.1f }, { "feedback", 0.5f } },
      { "hrtfProfile", "outputFormat", "inputFormat" } },
    { "Version19WithoutConfigurationParametersKeepsTheFields", 19, {}, {}, { 5, 3, 5, 0 }, {}, {} },
    { "Version19BadValues",
      19,
      { { "algorithm", 7.5f }, { "hrtfProfile", -3.0f }, { "inputFormat", std::numeric_limits<float>::quiet_NaN() } },
      {},
      { 11, 0, 5, 0 },
      {},
      {} },

    { "Version20Format8", 20, {}, { { "configOutputFormat", 8 } }, { 2, 0, 9, 1 }, {}, {} },
    { "Version20Format7", 20, {}, { { "configOutputFormat", 7 } }, { 2, 0, 8, 1 }, {}, {} },
    { "Version21SwapsFormats7And8",
      21,
      {},
      { { "configOutputFormat", 8 }, { "configAlgorithm", 0 }, { "configHrtfProfile", 4 }, { "configInputFormat", 0 } },
      { 0, 4, 7, 0 },
      {},
      {} },
    { "Version22ShiftsTheAlgorithm",
      22,
      {},
      { { "configOutputFormat", 8 }, { "configAlgorithm", 3 } },
      { 4, 0, 8, 1 },
      {},
      {} },
    { "Version23FacesTheListenerAhead",
      23,
      { { "listenerYaw", 30.0f }, { "listenerRoll", -12.0f } },
      { { "configAlgorithm", 6 } },
      { 6, 0, 0, 1 },
      { { "listenerYaw", 0.0f }, { "listenerPitch", 0.0f }, { "listenerRoll", 0.0f } },
      {} },
    { "CurrentVersionRunsNoStep",
      24,
      { { "outputFormat", 0.5f }, { "trajectoryShape", 0.4f }, { "listenerYaw", 30.0f } },
      { { "configAlgorithm", 6 },
        { "configHrtfProfile", 2 },
        { "configOutputFormat", 12 },
        { "configInputFormat", 0 },
        { "_configAlgorithm", 9 },
        { "_configOutputFormat", 3 } },
      { 6, 2, 12, 0 },
      { { "outputFormat", 0.5f }, { "trajectoryShape", 0.4f }, { "listenerYaw", 30.0f } },
      { "listenerPitch", "listenerRoll" } },
    { "CurrentVersionTakesConfigurationAsStored",
      24,
      {},
      { { "configAlgorithm", 99 }, { "configOutputFormat", -4 } },
      { 99, 0, -4, 1 },
      {},
      {} },
    { "TextValues", 21, {}, { { "configOutputFormat", "abc" }, { "configAlgorithm", "2" } }, { 3, 0, 0, 1 }, {}, {} },
};

// Empty fixture whose parameter is one MigrationCase row.
class StateMigrationTest : public ::testing::TestWithParam<MigrationCase>
{
};

TEST_P (StateMigrationTest, MigratesToTheCurrentLayout)
{
    const auto& c = GetParam();
    auto state = makeState (c);
    auto config = initialConfig;

    // Rewrites the tree in place and stores the settings it derives into config.
    StateMigration::migrate (state, config);

    EXPECT_EQ (config.algorithm, c.expected.algorithm);
    EXPECT_EQ (config.hrtfProfile, c.expected.hrtfProfile);
    EXPECT_EQ (config.outputFormat, c.expected.outputFormat);
    EXPECT_EQ (config.inputFormat, c.expected.inputFormat);

    for (const auto& [id, value] : c.expectedParams)
    {
        // The first child with this id is the one expectedParams describes; an invalid tree means
        // that child is missing.
        const auto child = state.getChildWithProperty ("id", id);
        ASSERT_TRUE (child.isValid()) << id;
        EXPECT_EQ ((float) child.getProperty ("value"), value) << id;
    }

    for (const auto* id : c.absent)
        EXPECT_FALSE (state.getChildWithProperty ("id", id).isValid()) << id;

    // A state without a version counts as 0. Any version up to 19 must end as 20, while 20 and
    // later stay as stored, so 21 stays 21 and 24 stays 24.
    const int stored = c.version.value_or (0);
    EXPECT_EQ ((int) state.getProperty ("pluginStateVersion"), stored <= 19 ? 20 : stored);
    // States up to 21 must end with the output format as a root attribute equal to the migrated
    // setting; stored 8 at version 21 ends as 7.
    if (stored <= 21)
    {
        EXPECT_EQ ((int) state.getProperty ("configOutputFormat"), config.outputFormat);
    }
    // Likewise configAlgorithm for states up to 22; 3 at version 22 is written back as 4.
    if (stored <= 22)
    {
        EXPECT_EQ ((int) state.getProperty ("configAlgorithm"), config.algorithm);
    }
    // Every session from before head tracking restores facing straight ahead.
    if (stored <= 23)
        for (const char* id : { "listenerYaw", "listenerPitch", "listenerRoll" })
            EXPECT_EQ ((float) state.getChildWithProperty ("id", id).getProperty ("value"), 0.0f) << id;
    // States up to 19 hold the HRTF profile and input format as PARAM children, which the rows
    // list as gone afterwards, so their values must reappear as root attributes.
    if (stored <= 19)
    {
        EXPECT_EQ ((int) state.getProperty ("configHrtfProfile"), config.hrtfProfile);
        EXPECT_EQ ((int) state.getProperty ("configInputFormat"), config.inputFormat);
    }
}

// Each instance is named after its row so a failure names the case.
INSTANTIATE_TEST_SUITE_P (Rows, StateMigrationTest, ::testing::ValuesIn (migrationCases),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
