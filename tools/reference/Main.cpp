// Writes the reference outputs that tests/dsp/reference compares the engine and the processor with:
// one file per case and the list of their SHA-256 digests, into the folder given.
//
//     cinderpeak-reference-render tests/dsp/reference/data
//
// The stored files are written once; rerunning this replaces them with the current build's output.
#include "tools/reference/ReferenceCases.h"
#include "tools/reference/Sha256.h"

#include <juce_events/juce_events.h>

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: cinderpeak-reference-render OUTPUT_FOLDER\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    std::string digests;
    for (const auto& referenceCase : amp_reference::renderReferenceCases())
    {
        const auto fileName = referenceCase.name + amp_reference::referenceFileExtension;
        const auto bytes = amp_reference::encodeReferenceFile(referenceCase.output);
        std::ofstream out(folder.getChildFile(fileName).getFullPathName().toStdString(), std::ios::binary);
        out.write(bytes.data(), (std::streamsize)bytes.size());
        if (!out)
        {
            std::cerr << "cannot write " << fileName << "\n";
            return 1;
        }
        digests += amp_reference::sha256Hex(bytes.data(), bytes.size()) + "  " + fileName + "\n";
    }

    if (!folder.getChildFile(amp_reference::referenceDigestListName)
             .replaceWithText(digests, false, false, "\n"))
    {
        std::cerr << "cannot write the digest list\n";
        return 1;
    }
    return 0;
}
