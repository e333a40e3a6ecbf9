#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace
{
struct ToolRun
{
    juce::String output;
    int exitCode = -1;
};

// Runs the built corvane-render and collects what it writes to stdout and stderr.
ToolRun runRender (const juce::StringArray& args)
{
    juce::StringArray command (CORVANE_RENDER_PATH);
    command.addArray (args);
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    ToolRun run { process.readAllProcessOutput() };
    if (process.waitForProcessToFinish (60000))
        run.exitCode = (int) process.getExitCode();
    return run;
}
} // namespace

TEST (RenderCommandLine, VersionIsTheProjectVersionOnOneLine)
{
    // --version wins over whatever else is on the line, as --help does.
    for (const auto& args : { juce::StringArray ("--version"), juce::StringArray ("--list-presets", "--version"),
                              juce::StringArray ("--version", "in.wav") })
    {
        const auto run = runRender (args);
        EXPECT_EQ (run.exitCode, 0) << args.joinIntoString (" ");
        EXPECT_EQ (run.output, "corvane-render " CORVANE_PROJECT_VERSION "\n") << args.joinIntoString (" ");
    }
}

TEST (RenderCommandLine, HelpListsTheVersionOption)
{
    const auto run = runRender ({ "--help" });
    EXPECT_EQ (run.exitCode, 0);
    EXPECT_TRUE (run.output.contains ("--version")) << run.output;
}
