/*
 * Turns the factory presets into files that VST3 and LV2 hosts load. Both formats share one path:
 * processorWith applies a preset to a newly made processor, and the state which that processor
 * saves becomes the payload. The VST3 side wraps the state in a binary container, one file per
 * preset. The LV2 side writes Turtle text with the state and the port values, then lists the
 * presets in the bundle's existing manifest. The writers return at the first failure and leave in
 * place whatever they wrote before it.
 */
#include "tools/presets/FactoryPresetFiles.h"

namespace amp_presets
{
namespace
{
// Where the manifest's list of factory presets begins and ends, so that writing it again replaces it.
const juce::String manifestBegin = "# Factory presets (written by cinderpeak-presets)\n";
const juce::String manifestEnd = "# End of factory presets\n";
const juce::String lv2PresetFile = "factory-presets.ttl";

// Packs up to four characters into one word, the first in the highest place: "Abcd" gives
// 0x41626364. A shorter code ends at its null and sits in the low bytes, so "AB" gives 0x4142.
juce::uint32 fourCharCode(const char* code)
{
    juce::uint32 value = 0;
    for (int i = 0; i < 4 && code[i] != 0; ++i)
        value = (value << 8) | static_cast<juce::uint8>(code[i]);
    return value;
}

// Widening to 64 bits keeps a word whose top bit is set from turning negative, and the padding
// holds the width at eight digits: 0x4142 gives 00004142.
juce::String hex8(juce::uint32 value)
{
    return juce::String::toHexString(static_cast<juce::int64>(value)).paddedLeft('0', 8).toUpperCase();
}

// A parameter's value as its control port holds it: plain, a choice or switch exactly its index.
float plainValue(const juce::RangedAudioParameter& parameter)
{
    const auto plain = parameter.convertFrom0to1(parameter.getValue());
    // Converting from the 0 to 1 scale can leave a rounding error, which the snap removes where a
    // whole index is expected.
    return parameter.isDiscrete() ? parameter.getNormalisableRange().snapToLegalValue(plain) : plain;
}

// A number Turtle reads as a decimal, not an integer (hosts take port values as floats).
juce::String turtleFloat(float value)
{
    // A text of 3 becomes 3.0; one with a point or an exponent passes through unchanged.
    const juce::String text(value);
    return text.containsAnyOf(".eE") ? text : text + ".0";
}

juce::String escapeTurtle(const juce::String& text)
{
    // Backslashes go first: in the other order, those put before the quotes would be doubled
    // again.
    return text.replace("\\", "\\\\").replace("\"", "\\\"");
}
} // namespace

FactoryPresetFiles::FactoryPresetFiles(ProcessorFactory factory) : createProcessor(std::move(factory)) {}

std::unique_ptr<juce::AudioProcessor>
FactoryPresetFiles::processorWith(const MonolithFactoryPreset& preset) const
{
    // A new instance per preset keeps settings of the previous one out of the state. The factory
    // must not return null, since the result is dereferenced at once.
    auto processor = createProcessor();
    MonolithFactoryPresets::apply(preset, *processor);
    return processor;
}

juce::MemoryBlock FactoryPresetFiles::stateOf(const MonolithFactoryPreset& preset) const
{
    const auto processor = processorWith(preset);
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    return state;
}

// Four words of eight digits make the 32 that vst3Preset needs. The codes "Abcd" and "Efgh" give
// ABCDEF019182FAEB4162636445666768.
juce::String FactoryPresetFiles::vst3ComponentClassId(const char* manufacturerCode, const char* pluginCode)
{
    // JUCE's VST3 wrapper: DECLARE_CLASS_IID (JuceVST3Component, 0xABCDEF01, 0x9182FAEB, manufacturer
    // code, plug-in code); a preset file names it as the four 32-bit words in hexadecimal.
    return hex8(0xABCDEF01u) + hex8(0x9182FAEBu) + hex8(fourCharCode(manufacturerCode)) +
           hex8(fourCharCode(pluginCode));
}

juce::MemoryBlock FactoryPresetFiles::vst3Preset(const juce::MemoryBlock& componentState,
                                                 const juce::String& classId)
{
    // The class ID is written as exactly 32 bytes and this check runs in debug builds only, so
    // callers must pass the full length.
    jassert(classId.length() == 32);
    // Magic, version, class ID and list offset take 48 bytes. A state of 100 bytes then fills
    // bytes 48 to 147, and the chunk list starts at 148.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;

    juce::MemoryOutputStream out;
    out.write("VST3", 4);
    out.writeInt(1); // format version
    out.write(classId.toRawUTF8(), 32);
    out.writeInt64(headerSize + static_cast<juce::int64>(componentState.getSize())); // the chunk list
    out.write(componentState.getData(), componentState.getSize());

    out.write("List", 4);
    out.writeInt(1); // one chunk: the component's state
    out.write("Comp", 4);
    out.writeInt64(headerSize);
    out.writeInt64(static_cast<juce::int64>(componentState.getSize()));
    return out.getMemoryBlock();
}

juce::String FactoryPresetFiles::vst3FileName(const MonolithFactoryPreset& preset)
{
    return juce::String(preset.name) + ".vstpreset";
}

juce::String FactoryPresetFiles::writeVst3Presets(const juce::File& folder, const juce::String& classId) const
{
    if (!folder.createDirectory())
        return "cannot create " + folder.getFullPathName();

    for (const auto& preset : MonolithFactoryPresets::all())
    {
        const auto file = folder.getChildFile(vst3FileName(preset));
        const auto contents = vst3Preset(stateOf(preset), classId);
        if (!file.replaceWithData(contents.getData(), contents.getSize()))
            return "cannot write " + file.getFullPathName();
    }
    return {};
}

juce::String FactoryPresetFiles::lv2PresetUri(const MonolithFactoryPreset& preset,
                                              const juce::String& pluginUri)
{
    // "Lead (Hot) 2" first becomes "lead--hot--2" and ends as "lead-hot-2". Names that differ only
    // in case or punctuation share a URI, so presets need distinct letters or digits.
    juce::String slug;
    for (const auto character : juce::String(preset.name).toLowerCase())
        slug << (juce::CharacterFunctions::isLetterOrDigit(character) && character < 128
                     ? juce::String::charToString(character)
                     : juce::String("-"));
    // One pass only shortens a long run of dashes, so it repeats until no pair is left.
    while (slug.contains("--"))
        slug = slug.replace("--", "-");
    return pluginUri + ":preset:" + slug.trimCharactersAtStart("-").trimCharactersAtEnd("-");
}

juce::String FactoryPresetFiles::lv2Description(const MonolithFactoryPreset& preset,
                                                const juce::String& pluginUri) const
{
    // The state and the port values come from this one instance, so they describe the same
    // settings.
    const auto processor = processorWith(preset);
    juce::MemoryBlock state;
    processor->getStateInformation(state);

    juce::String text;
    text << "<" << lv2PresetUri(preset, pluginUri) << ">\n"
         << "\ta pset:Preset ;\n"
         << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
         << "\trdfs:label \"" << escapeTurtle(preset.name) << "\" ;\n"
         << "\tlv2:port ";

    // The control ports' values, so that a host shows what the preset plays.
    juce::StringArray ports;
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            ports.add("[\n\t\tlv2:symbol \"" + ranged->getParameterID() + "\" ;\n\t\tpset:value " +
                      turtleFloat(plainValue(*ranged)) + "\n\t]");
    // The ports form one Turtle object list, hence the commas. The state is in JUCE's own base64
    // form, with a byte count and a dot in front, not the standard encoding.
    text << ports.joinIntoString(" , ") << " ;\n"
         << "\tstate:state [\n"
         << "\t\t<" << pluginUri << ":StateString> \"" << state.toBase64Encoding() << "\"\n"
         << "\t] .\n\n";
    return text;
}

juce::String FactoryPresetFiles::writeLv2Presets(const juce::File& bundle,
                                                 const juce::String& pluginUri) const
{
    const auto manifest = bundle.getChildFile("manifest.ttl");
    // Checked before anything is written, so a folder without a manifest stays unchanged.
    if (!manifest.existsAsFile())
        return "no manifest.ttl in " + bundle.getFullPathName();

    juce::String descriptions = "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                                "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                                "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                                "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n";
    // The property the LV2 wrapper stores the processor's state under.
    descriptions << "<" << pluginUri << ":StateString>\n"
                 << "\ta rdf:Property ;\n"
                 << "\trdfs:label \"State\" ;\n"
                 << "\trdfs:comment \"The plug-in's saved state, as JUCE's base64 text.\" .\n\n";
    juce::String list = manifestBegin;
    for (const auto& preset : MonolithFactoryPresets::all())
    {
        descriptions << lv2Description(preset, pluginUri);
        list << "<" << lv2PresetUri(preset, pluginUri) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
             << "\trdfs:seeAlso <" << lv2PresetFile << "> .\n\n";
    }
    list << manifestEnd;

    // The manifest JUCE wrote, without a list an earlier run appended.
    auto text = manifest.loadFileAsString();
    // The cut runs from the begin marker to the end of the file, so the list must stay the last
    // thing in the manifest.
    if (const auto begin = text.indexOf(manifestBegin); begin >= 0)
        text = text.substring(0, begin).trimEnd() + "\n";
    // Together with the trim above, this keeps the gap before the list from growing when the tool
    // runs again.
    if (!text.endsWith("\n\n"))
        text << "\n";

    // The descriptions go first, so if they cannot be written the manifest is not changed to point
    // at them.
    if (!bundle.getChildFile(lv2PresetFile).replaceWithText(descriptions, false, false, "\n"))
        return "cannot write " + lv2PresetFile + " in " + bundle.getFullPathName();
    // Plain "\n" endings matter: the begin marker contains one, and the next run searches for it
    // literally.
    if (!manifest.replaceWithText(text + list, false, false, "\n"))
        return "cannot write " + manifest.getFullPathName();
    return {};
}
} // namespace amp_presets
