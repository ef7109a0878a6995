#include "tools/reference/ReferenceCases.h"
#include "tools/reference/Sha256.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace
{
using namespace amp_reference;

// How far a rendered sample may lie from the stored one: room for a different rounding, far below
// anything audible.
constexpr double tolerance = 1.0e-6;

const juce::File folder{CINDERPEAK_REFERENCE_DIR};

// The digest of the stored digest list as it was written with the files: rerunning the program that
// wrote them rewrites the list too, and this catches that.
constexpr const char* digestListDigest = "dfc91e6466bc081a62e20199d314dabbedec1e1c8264162ab38885b819abc1d6";

std::vector<char> readBytes(const juce::File& file)
{
    std::ifstream in(file.getFullPathName().toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// File name to digest, from the list in sha256sum's format.
std::map<std::string, std::string> storedDigests()
{
    std::map<std::string, std::string> digests;
    std::istringstream lines(folder.getChildFile(referenceDigestListName).loadFileAsString().toStdString());
    std::string digest, name;
    while (lines >> digest >> name)
        digests[name] = digest;
    return digests;
}
} // namespace

TEST(Sha256, MatchesTheStandardsTestVectors)
{
    EXPECT_EQ(sha256Hex("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha256Hex(twoBlocks.data(), twoBlocks.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(ReferenceFile, RejectsTruncatedOrForeignBytes)
{
    juce::AudioBuffer<float> samples(2, 3);
    samples.clear();
    samples.setSample(1, 2, -0.25f);
    auto bytes = encodeReferenceFile(samples);

    juce::AudioBuffer<float> decoded;
    ASSERT_TRUE(decodeReferenceFile(bytes, decoded));
    EXPECT_EQ(decoded.getNumChannels(), 2);
    EXPECT_EQ(decoded.getSample(1, 2), -0.25f);

    auto truncated = bytes;
    truncated.pop_back();
    EXPECT_FALSE(decodeReferenceFile(truncated, decoded));
    auto foreign = bytes;
    foreign[0] = 'X';
    EXPECT_FALSE(decodeReferenceFile(foreign, decoded));
}

// Every case, re-rendered by this build, stays within the tolerance of the stored output, whose file
// must still be the one whose digest was recorded when it was written.
TEST(ReferenceOutput, EveryCaseStaysWithinAMillionthOfTheStoredOutput)
{
    const auto list = readBytes(folder.getChildFile(referenceDigestListName));
    ASSERT_EQ(sha256Hex(list.data(), list.size()), digestListDigest) << "the stored files were written again";

    const auto digests = storedDigests();
    const auto cases = renderReferenceCases();
    ASSERT_EQ(digests.size(), cases.size()) << "the stored cases and the rendered ones differ";

    for (const auto& referenceCase : cases)
    {
        SCOPED_TRACE(referenceCase.name);
        const auto fileName = referenceCase.name + referenceFileExtension;
        const auto bytes = readBytes(folder.getChildFile(fileName));
        ASSERT_EQ(digests.count(fileName), 1u);
        ASSERT_EQ(sha256Hex(bytes.data(), bytes.size()), digests.at(fileName)) << "the stored file changed";

        juce::AudioBuffer<float> stored;
        ASSERT_TRUE(decodeReferenceFile(bytes, stored));
        const auto& rendered = referenceCase.output;
        ASSERT_EQ(stored.getNumChannels(), rendered.getNumChannels());
        ASSERT_EQ(stored.getNumSamples(), rendered.getNumSamples());

        double worst = 0.0, peak = 0.0;
        int worstChannel = 0, worstSample = 0;
        for (int c = 0; c < stored.getNumChannels(); ++c)
            for (int n = 0; n < stored.getNumSamples(); ++n)
            {
                peak = std::max(peak, std::abs((double)stored.getSample(c, n)));
                const double error =
                    std::abs((double)rendered.getSample(c, n) - (double)stored.getSample(c, n));
                if (!(error <= worst))
                {
                    worst = error;
                    worstChannel = c;
                    worstSample = n;
                }
            }
        EXPECT_LE(worst, tolerance) << "channel " << worstChannel << ", sample " << worstSample;
        // The margin, for a reader of the XML report (--gtest_output=xml).
        std::ostringstream margin;
        margin << std::scientific << worst;
        RecordProperty(referenceCase.name + "_worst", margin.str());
        // A silent case would hold nothing to compare.
        EXPECT_GT(peak, 1.0e-3);
    }
}
