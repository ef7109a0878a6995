/*
 * Turns the argument list into render options or a single error text. A cursor hands out the
 * arguments in order: an option with a value takes the next argument too, other words starting
 * with a dash are flags, and the rest are collected as file names. Those names get their roles
 * only after the loop, since these depend on how many there are, and are then compared with the
 * other paths. The parsing helpers write into the options and return an empty string on success;
 * the first error ends the parsing.
 */
#include "tools/render/RenderOptions.h"

namespace amp_render
{
namespace
{
// Walks the argument list; each option that takes a value pulls it from here.
class ArgumentCursor
{
public:
    explicit ArgumentCursor(const juce::StringArray& argsToRead) : args(argsToRead) {}

    bool atEnd() const { return index >= args.size(); }
    // Moves on without a check, so ask atEnd() or hasValue() first.
    juce::String next() { return args[index++]; }
    bool hasValue() const { return index < args.size(); }

private:
    const juce::StringArray& args;
    int index = 0;
};

juce::String parseAssignment(const juce::String& text, RenderOptions& options)
{
    // The first '=' splits the text, so "a=b=c" gives the id "a" and the value "b=c". Without one,
    // equals is -1 and the check below refuses the text.
    const auto equals = text.indexOfChar('=');
    const auto id = text.substring(0, equals).trim();
    const auto value = text.substring(equals + 1).trim();

    if (equals < 0 || id.isEmpty() || value.isEmpty())
        return "--set expects ID=VALUE, got '" + text + "'";

    options.assignments.push_back({id, value});
    return {};
}

juce::String parseBlockSize(const juce::String& text, RenderOptions& options)
{
    // Six digits are plenty for the largest allowed size and keep getIntValue away from overflow.
    const auto isWholeNumber = text.isNotEmpty() && text.length() <= 6 && text.containsOnly("0123456789");
    // Anything but one to six digits becomes 0, which the range check refuses. "65537" passes the
    // digit test but fails the range, while "0512" is accepted as 512.
    const auto size = isWholeNumber ? text.getIntValue() : 0;

    if (size < 1 || size > maxBlockSize)
        return "--block expects a whole number from 1 to " + juce::String(maxBlockSize) + ", got '" + text +
               "'";

    options.blockSize = size;
    return {};
}

bool takesValue(const juce::String& option)
{
    return option == "--set" || option == "--state" || option == "--save-state" || option == "--block" ||
           option == "--preset";
}

// An option that no branch matches ends up as the --save-state path, so a name added to
// takesValue() needs its own branch here.
juce::String parseValueOption(const juce::String& option, const juce::String& value, const juce::File& folder,
                              RenderOptions& options)
{
    if (option == "--set")
        return parseAssignment(value, options);

    if (option == "--block")
        return parseBlockSize(value, options);

    if (option == "--preset")
    {
        options.preset = value;
        return {};
    }

    (option == "--state" ? options.stateToLoad : options.stateToSave) = folder.getChildFile(value);
    return {};
}

juce::String parseFlag(const juce::String& option, RenderOptions& options)
{
    if (option == "--no-tail")
        options.renderTail = false;
    else if (option == "--quiet")
        options.quiet = true;
    else if (option == "--float")
        options.floatSamples = true;
    else if (option == "--help" || option == "-h")
        options.showHelp = true;
    else if (option == "--list-presets")
        options.listPresets = true;
    else
        return "unknown option '" + option + "' (see --help)";

    return {};
}

// Two spellings of one file (relative and absolute, through "..", through a symbolic link) are the
// same file.
bool isSameFile(const juce::File& a, const juce::File& b)
{
    return a == b || a.getLinkedTarget() == b.getLinkedTarget();
}

juce::String assignFiles(const juce::StringArray& files, const juce::File& folder, RenderOptions& options)
{
    if (files.isEmpty())
        return "missing OUTPUT.wav (see --help)";

    if (files.size() > 2)
        return "expected at most INPUT.wav and OUTPUT.wav, got also '" + files[2] + "'";

    // The last name is the output: files[1] for "in.wav out.wav", files[0] for "out.wav" alone. In
    // the second case the input stays empty, which selects the demo phrase.
    options.output = folder.getChildFile(files[files.size() - 1]);
    if (files.size() == 2)
        options.input = folder.getChildFile(files[0]);

    return {};
}

juce::String checkFilesDiffer(const RenderOptions& options)
{
    const auto hasInput = !options.usesDemoPhrase();

    if (hasInput && isSameFile(options.input, options.output))
        return "the output file is the input file: " + options.output.getFullPathName();

    // hasInput keeps an unset input out of the comparison. The --state file is not compared, so
    // one run may load a state and save over it: loading happens during set-up, saving at the end.
    if (options.stateToSave != juce::File() && (isSameFile(options.stateToSave, options.output) ||
                                                (hasInput && isSameFile(options.stateToSave, options.input))))
        return "--save-state would overwrite an audio file: " + options.stateToSave.getFullPathName();

    return {};
}
} // namespace

ParsedOptions parseRenderOptions(const juce::StringArray& args, const juce::File& workingFolder)
{
    ParsedOptions parsed;
    auto& options = parsed.options;
    juce::StringArray files;
    ArgumentCursor cursor(args);

    while (!cursor.atEnd() && parsed.ok())
    {
        const auto arg = cursor.next();

        // The value is taken whatever it looks like: in "--set --quiet" the second word is the
        // value, and it is refused for lack of an '='.
        if (takesValue(arg))
            parsed.error = cursor.hasValue() ? parseValueOption(arg, cursor.next(), workingFolder, options)
                                             : arg + " needs a value (see --help)";
        else if (arg.startsWithChar('-'))
            parsed.error = parseFlag(arg, options);
        else
            files.add(arg);
    }

    // Help and the preset list need no files, so names are neither required nor checked for them.
    // A bad option next to --help is still an error.
    const auto rendersAudio = !options.showHelp && !options.listPresets;
    if (parsed.ok() && rendersAudio)
        parsed.error = assignFiles(files, workingFolder, options);

    if (parsed.ok() && rendersAudio)
        parsed.error = checkFilesDiffer(options);

    return parsed;
}

juce::String renderUsage()
{
    // The block limit and default are typed into this text, so they must change together with
    // maxBlockSize and RenderOptions::blockSize.
    return "Usage: cinderpeak-render [INPUT.wav] OUTPUT.wav [options]\n"
           "\n"
           "Renders INPUT.wav through the Cinderpeak plug-in into a 24-bit WAV file (32-bit float with\n"
           "--float) at the input's sample rate and channel count (mono or stereo). Without INPUT.wav\n"
           "it renders the built-in demo phrase, a synthesized dry guitar DI of about 8 s at 48 kHz.\n"
           "\n"
           "Options:\n"
           "  --set ID=VALUE     set a parameter in its own units: mn_gain=8, input_gain=-3,\n"
           "                     os_factor=8x (or its index), cab_bypass=on|off; repeatable\n"
           "  --preset NAME      start from a factory preset (after --state, before --set)\n"
           "  --list-presets     print the factory presets' names, one a line\n"
           "  --state FILE       start from a state saved with --save-state\n"
           "  --save-state FILE  save the state after --state, --preset and --set are applied\n"
           "  --block N          process blocks of N samples (1 to 65536, default 512)\n"
           "  --no-tail          stop at the end of the input instead of rendering the tail\n"
           "  --float            write 32-bit float samples, which keep peaks above full scale\n"
           "                     instead of clipping them\n"
           "  --quiet            print nothing but errors and warnings\n"
           "  --help             show this text\n";
}
} // namespace amp_render
