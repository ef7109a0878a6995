// cinderpeak-cabinets: makes the three built-in cabinet responses, checks them and writes them as
// the plug-in's embedded byte arrays.
//
//   cinderpeak-cabinets <resources folder> [--wav <folder>] [--response <file>]
//
// --wav also writes the three WAV files; --response writes a table of their magnitude responses
// (frequency in Hz, then dB for each cabinet, smoothed over 1/12 octave) for plot-cabinets.sh.

#include "CabinetChecks.h"
#include "CabinetDesigner.h"
#include "CabinetVoicing.h"
#include "ResponseAnalysis.h"
#include "SourceWriter.h"
#include "WavBytes.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>

namespace
{
using namespace cabinets;

// An empty wavFolder or responseFile means that output was not asked for.
struct Options
{
    std::string resourcesFolder;
    std::string wavFolder;
    std::string responseFile;
};

// Accepts the arguments in any order. An option without a value, an unknown option and a second
// folder all give false, as does leaving out the resources folder.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // The value is taken as it stands, even with a leading dash, and ++i keeps it from being
        // read again as an argument of its own.
        if ((arg == "--wav" || arg == "--response") && i + 1 < argc)
            (arg == "--wav" ? options.wavFolder : options.responseFile) = argv[++i];
        else if (!arg.empty() && arg[0] != '-' && options.resourcesFolder.empty())
            options.resourcesFolder = arg;
        else
            return false;
    }
    return !options.resourcesFolder.empty();
}

double smoothedDb(const std::vector<double>& h, double frequency)
{
    constexpr double halfWidthOctaves = 1.0 / 24.0;
    // Half a band to each side: at 1000 Hz this averages from about 971.5 to 1029.3 Hz.
    return bandLevelDb(h, frequency * std::pow(2.0, -halfWidthOctaves),
                       frequency * std::pow(2.0, halfWidthOctaves), CabinetFormat::sampleRate);
}

bool writeResponseTable(const std::string& path, const std::array<std::vector<double>, 3>& responses)
{
    constexpr int points = 400;
    std::ofstream out(path);
    out << "frequency_hz";
    // The names come in the same order as the responses, which keeps the headings over their
    // columns; the quotes hold together names with spaces.
    for (const auto& v : makeCabinetVoicings())
        out << " \"" << v.name << "\"";
    out << "\n";
    for (int i = 0; i < points; ++i)
    {
        // Log-spaced from 20 Hz at i = 0 to 20 * 1000 = 20000 Hz at i = 399.
        const double f = 20.0 * std::pow(1000.0, i / (double)(points - 1));
        out << f;
        for (const auto& h : responses)
            out << " " << smoothedDb(h, f);
        out << "\n";
    }
    return static_cast<bool>(out);
}

bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode keeps bytes of value 0x0a from being expanded to two on Windows. The folder must
    // already exist, because ofstream does not create it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return static_cast<bool>(out);
}

void printSummary(const CabinetVoicing& v, const std::vector<double>& h)
{
    const auto p = measureResponse(h, CabinetFormat::energyFraction);
    std::printf("%-18s peak %.4f at %d, rss %.6f, mean %.2g, 99 %% within %d samples\n", v.name, p.peakValue,
                p.peakIndex, p.rootSumSquare, p.mean, p.energySamples);

    // Band levels relative to the 300..1500 Hz mean, to judge the voicing by.
    const double mid = bandLevelDb(h, 300.0, 1500.0, CabinetFormat::sampleRate);
    std::printf("%18s", "");
    for (auto [low, high] : {std::pair{40.0, 60.0},
                             {90.0, 115.0},
                             {250.0, 500.0},
                             {2000.0, 4000.0},
                             {4000.0, 8000.0},
                             {9000.0, 11000.0}})
        std::printf(" %g-%g Hz %+.1f dB", low, high,
                    bandLevelDb(h, low, high, CabinetFormat::sampleRate) - mid);
    std::printf("\n");
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
    {
        std::fprintf(stderr,
                     "usage: cinderpeak-cabinets <resources folder> [--wav <folder>] [--response <file>]\n");
        return 2;
    }

    const auto voicings = makeCabinetVoicings();
    std::array<std::vector<double>, 3> responses;
    std::vector<EmbeddedFile> files;
    for (size_t i = 0; i < voicings.size(); ++i)
    {
        const auto samples = CabinetDesigner(voicings[i]).design();
        // The checks and the table use the quantised samples, scaled back, so they describe the
        // very values that go into the files.
        responses[i] = CabinetDesigner::toUnitScale(samples);
        files.push_back(
            {voicings[i].symbol, voicings[i].name, makeMonoWav24(samples, (int)CabinetFormat::sampleRate)});
        // Printed before the checks, so the figures are there to look at when one fails.
        printSummary(voicings[i], responses[i]);
    }

    const auto failures = checkCabinets(voicings, responses);
    for (const auto& f : failures)
        std::fprintf(stderr, "check failed: %s\n", f.c_str());
    // Stops before anything is written, so a failed check leaves earlier output as it was.
    if (!failures.empty())
        return 1;

    bool written = writeStockCabinetSources(options.resourcesFolder, files);
    // The write comes before "&& written", so a failure with one file does not keep the next from
    // being tried, yet it still reaches the exit code.
    if (!options.wavFolder.empty())
        for (size_t i = 0; i < files.size(); ++i)
            written = writeBytes(options.wavFolder + "/" + voicings[i].fileStem + ".wav", files[i].bytes) &&
                      written;
    if (!options.responseFile.empty())
        written = writeResponseTable(options.responseFile, responses) && written;

    if (!written)
    {
        std::fprintf(stderr, "could not write the output files\n");
        return 1;
    }
    return 0;
}
