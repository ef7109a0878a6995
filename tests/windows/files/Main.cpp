// Cabinet files as Windows names them, restored into the plug-in's processor on Windows (under Wine):
// a folder named in Cyrillic and a file name with umlauts, a path longer than MAX_PATH (260), a UNC
// path to a server that is not there, the extended-length (\\?\) form of a local path, a path that
// a project saved on Linux holds, and a file that another process holds open for writing, sharing
// reads or not. Each either loads or fails cleanly: its path is kept for the next save, and the slot's
// status names what plays.
//
//   cinderpeak_windows_file_checks FOLDER
//   cinderpeak_windows_file_checks --hold-open FILE (shared-read | exclusive)   (the other process)
//
// Prints one line per check and "N passed, N failed"; exits non-zero when a check fails.

#include "CheckLog.h"
#include "CommandLine.h"

#include "dsp/cabinet/ImpulseResponseLimits.h"
#include "dsp/cabinet/RegularFileSource.h"
#include "plugin/MonolithAmpProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <windows.h>

#include <cstring>
#include <iostream>

namespace
{
using host_checks::CheckLog;
using Slot = amp_dsp::DualIRLoader::Slot;

constexpr double hostRate = 48000.0;
constexpr int hostBlockSize = 512;
constexpr int fileRate = 44100;
constexpr int loadTimeoutMilliseconds = 10000;
constexpr int holdMilliseconds = 60000;
// What slot A plays when its file does not load: the stock choice restored with it (the default).
constexpr const char* stockCabinetA = "4x12 Closed Heavy";
constexpr const char* holdingLine = "holding";

// An absolute path in the form Windows reads past MAX_PATH: \\?\C:\... or \\?\UNC\server\share\....
std::wstring extendedLengthPath(const juce::String& path)
{
    if (path.startsWith("\\\\?\\"))
        return path.toWideCharPointer();
    if (path.startsWith("\\\\"))
        return (juce::String("\\\\?\\UNC\\") + path.substring(2)).toWideCharPointer();
    return (juce::String("\\\\?\\") + path).toWideCharPointer();
}

// JUCE's own file calls stop at MAX_PATH, so the fixtures are made with the extended-length paths.
bool createFolders(const juce::String& folder)
{
    for (int at = folder.indexOfChar(3, '\\'); at >= 0; at = folder.indexOfChar(at + 1, '\\'))
        CreateDirectoryW(extendedLengthPath(folder.substring(0, at)).c_str(), nullptr);
    return CreateDirectoryW(extendedLengthPath(folder).c_str(), nullptr) ||
           GetLastError() == ERROR_ALREADY_EXISTS;
}

juce::MemoryBlock cabinetWav()
{
    juce::AudioBuffer<float> response(1, 2048);
    juce::Random random(4711);
    for (int i = 0; i < response.getNumSamples(); ++i)
        response.setSample(0, i, 0.05f * (random.nextFloat() - 0.5f) * std::exp(-0.003f * float(i)));

    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat format;
        auto* stream = new juce::MemoryOutputStream(bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream, fileRate, 1, 24, {}, 0));
        if (writer == nullptr)
            delete stream;
        else
            writer->writeFromAudioSampleBuffer(response, 0, response.getNumSamples());
    }
    return bytes;
}

bool writeCabinet(const juce::String& path)
{
    if (!createFolders(path.upToLastOccurrenceOf("\\", false, false)))
        return false;

    const auto bytes = cabinetWav();
    const auto file = CreateFileW(extendedLengthPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const auto ok = WriteFile(file, bytes.getData(), DWORD(bytes.getSize()), &written, nullptr) &&
                    written == bytes.getSize();
    CloseHandle(file);
    return ok;
}

// The other process: opens the file for writing and keeps it open until it is ended.
int holdOpen(const juce::String& path, const juce::String& mode)
{
    const DWORD share = mode == "shared-read" ? FILE_SHARE_READ : 0;
    const auto file = CreateFileW(extendedLengthPath(path).c_str(), GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        std::cout << "cannot open " << path.toStdString() << std::endl;
        return 1;
    }
    std::cout << holdingLine << std::endl;
    Sleep(holdMilliseconds);
    CloseHandle(file);
    return 0;
}

const char* describe(amp_dsp::RegularFileSource::Refusal refusal)
{
    using Refusal = amp_dsp::RegularFileSource::Refusal;
    switch (refusal)
    {
    case Refusal::none:
        return "opens";
    case Refusal::missing:
        return "missing";
    case Refusal::folder:
        return "a folder";
    case Refusal::notRegular:
        return "not a regular file";
    case Refusal::tooLarge:
        return "too large";
    case Refusal::cannotOpen:
        return "cannot be opened";
    }
    return "?";
}

// The plug-in's state with slot A's path replaced, as a project that used the file holds it.
juce::MemoryBlock stateWithPathA(juce::AudioProcessor& processor, const juce::String& path)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), int(state.getSize()));
    if (xml == nullptr)
        return {};
    xml->setAttribute("irAPath", path);
    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary(*xml, edited);
    return edited;
}

juce::String savedPathA(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), int(state.getSize()));
    return xml != nullptr ? xml->getStringAttribute("irAPath", "<absent>") : "<no state>";
}

struct PathCase
{
    enum Outcome
    {
        loads,
        fails,
        // Windows reads past MAX_PATH only where the system allows long paths (Wine always does).
        eitherAsTheSystemAllows,
    };

    const char* name;
    juce::String path;
    Outcome outcome;
};

void checkCase(CheckLog& log, const PathCase& pathCase)
{
    log.beginGroup(pathCase.name);
    auto refusal = amp_dsp::RegularFileSource::Refusal::none;
    const auto source = amp_dsp::RegularFileSource::open(
        pathCase.path.toStdString(), amp_dsp::ImpulseResponseLimits::maxFileBytes, &refusal);
    log.info("RegularFileSource: " + juce::String(describe(refusal)) + ": " + pathCase.path + " (" +
             juce::String(pathCase.path.length()) + " characters)");
    const auto loads = pathCase.outcome == PathCase::eitherAsTheSystemAllows
                           ? source != nullptr
                           : pathCase.outcome == PathCase::loads;
    log.expect((source != nullptr) == loads,
               juce::String("RegularFileSource ") + (loads ? "opens it" : "refuses it"), describe(refusal));

    MonolithAmpProcessor processor;
    const auto state = stateWithPathA(processor, pathCase.path);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    processor.setStateInformation(state.getData(), int(state.getSize()));
    processor.prepareToPlay(hostRate, hostBlockSize);
    auto& loader = processor.getIRLoader();
    log.expect(loader.waitUntilLoaded(loadTimeoutMilliseconds), "the restore's load ends",
               juce::String(juce::Time::getMillisecondCounterHiRes() - started, 0) + " ms");

    const auto name = pathCase.path.fromLastOccurrenceOf("\\", false, false)
                          .fromLastOccurrenceOf("/", false, false)
                          .upToLastOccurrenceOf(".", false, false);
    const auto status =
        loader.getDisplayName(Slot::A) + " (" + juce::String(loader.getSourceSampleRate(Slot::A)) + " Hz)";
    const auto expected = loads ? name + " (" + juce::String(fileRate) + " Hz)"
                                : name + " missing, plays " + stockCabinetA + " (48000 Hz)";
    log.expectEqual(status, expected,
                    juce::String("the status shows what plays: ") +
                        (loads ? "the file" : "the stock choice"));
    log.expectEqual(loader.getFilePath(Slot::A), pathCase.path, "the slot keeps the path");
    log.expectEqual(savedPathA(processor), pathCase.path, "the next save stores the path");
    processor.releaseResources();
}

juce::String longFolder(const juce::String& folder)
{
    auto path = folder + "\\long";
    for (int i = 1; path.length() < 300; ++i)
        path << "\\Verzeichnis mit einem langen Namen " << i;
    return path;
}

int runChecks(const juce::String& folderArgument)
{
    CheckLog log;
    const auto folder =
        juce::File::getCurrentWorkingDirectory().getChildFile(folderArgument).getFullPathName();
    const PathCase unicode{
        "non_ascii",
        folder + L"\\\u041a\u0430\u0431\u0438\u043d\u0435\u0442\u044b\\Kabinett-Gr\u00f6\u00dfe-\u00fc.wav",
        PathCase::loads};
    const PathCase longPath{"longer_than_max_path", longFolder(folder) + "\\Kabinett.wav",
                            PathCase::eitherAsTheSystemAllows};
    const PathCase extended{"extended_length_form", "\\\\?\\" + folder + "\\extended\\Kabinett.wav",
                            PathCase::loads};
    const PathCase unc{"unc_server_not_there", "\\\\cinderpeak-nas\\cabinets\\Kabinett.wav", PathCase::fails};
    // A project saved on Linux: the path is not one of this system's, so it is kept as it is.
    const PathCase linuxPath{"path_of_linux", "/home/gitarrist/Cabinets/Kabinett.wav", PathCase::fails};
    const PathCase sharedWriter{"open_for_writing_sharing_reads", folder + "\\held\\Aufnahme.wav",
                                PathCase::loads};
    const PathCase exclusiveWriter{"open_for_writing_exclusively", folder + "\\held\\Exklusiv.wav",
                                   PathCase::fails};

    log.beginGroup("fixtures");
    for (const auto* pathCase : {&unicode, &longPath, &extended, &sharedWriter, &exclusiveWriter})
        log.expect(writeCabinet(pathCase->path), "writes " + pathCase->path);

    for (const auto* pathCase : {&unicode, &longPath, &extended, &unc, &linuxPath})
        checkCase(log, *pathCase);

    for (const auto* pathCase : {&sharedWriter, &exclusiveWriter})
    {
        juce::ChildProcess holder;
        const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
        const auto mode = pathCase == &sharedWriter ? "shared-read" : "exclusive";
        log.beginGroup(pathCase->name);
        if (!log.expect(holder.start(juce::StringArray{self, "--hold-open", pathCase->path, mode}),
                        "another process opens the file for writing"))
            continue;
        char first[16] = {};
        holder.readProcessOutput(first, int(std::strlen(holdingLine)));
        if (log.expect(juce::String(first) == holdingLine, "it holds the file", first))
            checkCase(log, *pathCase);
        holder.kill();
    }

    std::cout << log.getSummary().toStdString() << std::endl;
    return log.getNumFailed() == 0 && log.getNumPassed() > 0 ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    const auto args = host_checks::commandLineArguments(argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    if (args.size() == 3 && args[0] == "--hold-open")
        return holdOpen(args[1], args[2]);
    if (args.size() == 1)
        return runChecks(args[0]);

    std::cerr << "usage: cinderpeak_windows_file_checks FOLDER" << std::endl;
    return 2;
}
