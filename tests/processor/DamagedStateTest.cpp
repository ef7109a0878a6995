#include "tests/processor/ProcessorFixture.h"

#include "processor/StateBlockParser.h"

#include <chrono>
#include <cmath>

using namespace state_test;

namespace
{
using Clock = std::chrono::steady_clock;

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The saved value of one parameter, replaced by another text.
std::string withValue(const std::string& xml, const juce::String& id, const std::string& value)
{
    const auto tag = "<PARAM id=\"" + id.toStdString() + "\" value=\"";
    const auto at = xml.find(tag);
    EXPECT_NE(at, std::string::npos) << id;
    const auto start = at + tag.size();
    return xml.substr(0, start) + value + xml.substr(xml.find('"', start));
}

juce::MemoryBlock readFixture(const char* name)
{
    juce::MemoryBlock block;
    juce::File(CINDERPEAK_STATE_FIXTURES).getChildFile(name).loadFileAsData(block);
    return block;
}

class DamagedStateTest : public ProcessorFixture
{
protected:
    DamagedStateTest()
    {
        // Away from every default, so that a restore that changes anything shows.
        setParameter(processor, "mn_gain", 8.0f);
        setParameter(processor, "mn_master", 3.5f);
        setParameter(processor, "input_gain", -6.0f);
        setParameter(processor, "os_factor", 2.0f);
        setParameter(processor, "cab_bypass", 1.0f);
        setParameter(processor, "post_lpf", 9000.0f);
    }

    // Restores the block and expects it back within a second, as hung restores never come back.
    void restoreInTime(const juce::MemoryBlock& block)
    {
        const auto start = Clock::now();
        restore(processor, block);
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    }

    // A save, then a restore of it and a save again, give the same bytes.
    void expectSaveRoundTrips()
    {
        const auto saved = stateOf(processor);
        MonolithAmpProcessor other;
        restore(other, saved);
        EXPECT_EQ(stateOf(other), saved);
    }
};

struct RefusedText
{
    const char* what;
    std::string text;
};

// Texts JUCE 7's XML parser loops for ever on or reads past its buffer with, and others of their kinds,
// made from a saved document.
std::vector<RefusedText> refusedTexts(const std::string& xml)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    EXPECT_EQ(xml.substr(0, header.size()), header);
    const auto body = xml.substr(header.size());
    return {
        {"a processing instruction after the header", header + " <?pi x?>" + body},
        {"a processing instruction between white space and text",
         header + "<CORVANE_STATE> <?a?>b</CORVANE_STATE>"},
        {"a processing instruction after the root", xml + " <?pi?>"},
        {"a processing instruction before the header", "<?pi?>" + xml},
        {"a processing instruction alone", " <?"},
        {"a second declaration", header + header + body},
        {"a DOCTYPE", header + "<!DOCTYPE CORVANE_STATE [<!ENTITY e \"x\">]>" + body},
        {"another markup declaration", header + "<!ELEMENT a ANY>" + body},
        {"invalid UTF-8 in an attribute", replaced(xml, "irAPath=\"\"", "irAPath=\"\xc3\x28\"")},
        {"invalid UTF-8 in text", header + "<CORVANE_STATE>\xff\xfe</CORVANE_STATE>"},
        {"an overlong form", replaced(xml, "irAPath=\"\"", "irAPath=\"\xc0\xaf\"")},
        {"a surrogate", replaced(xml, "irAPath=\"\"", "irAPath=\"\xed\xa0\x80\"")},
        {"a sequence cut at the end", xml + "\xe2\x82"},
        {"an entity cut at the end", header + "<CORVANE_STATE irAPath=\"&#x"},
        {"a numeric reference cut at the end", header + "<CORVANE_STATE irAPath=\"&#"},
        {"a named entity cut at the end", header + "<CORVANE_STATE irAPath=\"&am"},
        {"an undeclared entity", replaced(xml, "irAPath=\"\"", "irAPath=\"&nbsp;\"")},
        {"an entity in capitals", replaced(xml, "irAPath=\"\"", "irAPath=\"&AMP;\"")},
        {"a reference beyond Unicode", replaced(xml, "irAPath=\"\"", "irAPath=\"&#x110000;\"")},
        {"a reference to 0", replaced(xml, "irAPath=\"\"", "irAPath=\"&#0;\"")},
        {"a reference of too many digits", replaced(xml, "irAPath=\"\"", "irAPath=\"&#00000065;\"")},
        {"an unterminated comment", header + "<!-- " + body},
        {"a comment", header + "<!-- saved by hand -->" + body},
        {"a CDATA section", header + "<CORVANE_STATE><![CDATA[x]]></CORVANE_STATE>"},
        // What the parser takes as attribute text, where a CDATA opener opens nothing.
        {"a processing instruction after a CDATA opener in an attribute",
         header + "<CORVANE_STATE irAPath=\"<![CDATA[\" irBPath=\"<?xml \"]]>\"/>"},
    };
}
} // namespace

// Each is refused as a damaged block before the parser sees it, so the restore returns at once and
// nothing changes.
TEST_F(DamagedStateTest, TextTheXmlParserMishandlesIsRefusedAndChangesNothing)
{
    const auto before = stateOf(processor);
    for (const auto& c : refusedTexts(xmlTextOf(before)))
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(amp_ui::StateBlockParser::isAcceptableXml(c.text.data(), c.text.size()));
        restoreInTime(blockOf(c.text));
        EXPECT_EQ(stateOf(processor), before);
    }
}

// What our saves and hand-written documents of their kind hold passes the check.
TEST(StateBlockParser, AcceptsOrdinaryDocuments)
{
    const std::string accepted[] = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <A "
        "b=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x10FFFF;&#xe9;\"/>",
        "\xef\xbb\xbf<A/>",
        "<A>caf\xc3\xa9 \xf0\x9f\x8e\xb8 &#8211;</A>",
        "<A/>",
    };
    for (const auto& text : accepted)
        EXPECT_TRUE(amp_ui::StateBlockParser::isAcceptableXml(text.data(), text.size())) << text;
}

// A number in every form a writer produces restores as that number; what the plug-in could not play
// restores the parameter's default, for every parameter alike, and the next save writes what plays.
TEST_F(DamagedStateTest, ValuesThatAreNotFiniteNumbersRestoreTheDefault)
{
    const auto xml = xmlTextOf(stateOf(processor));
    const char* notNumbers[] = {"nan",        "NaN",  "-nan",  "inf",   "-inf", "infinity", "",  "text",
                                "-80mn_gain", "6.5 ", "6.5.1", "1e999", "--1",  "+-1",      "0x"};

    for (auto* parameter : processor.getParameters())
    {
        const auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
        const auto id = ranged.getParameterID();
        const auto defaultValue = ranged.convertFrom0to1(ranged.getDefaultValue());
        for (const auto* text : notNumbers)
        {
            SCOPED_TRACE(id + " = \"" + text + "\"");
            restoreInTime(blockOf(withValue(xml, id, text)));
            EXPECT_EQ(parameterValue(processor, id.toRawUTF8()), defaultValue);
        }
    }
    expectSaveRoundTrips();
}

TEST_F(DamagedStateTest, NumbersAreReadAsInTheCLocaleAndLimitedToTheirRange)
{
    const auto xml = xmlTextOf(stateOf(processor));
    const struct
    {
        const char* id;
        const char* text;
        float expected;
    } cases[] = {
        {"mn_gain", "7.5", 7.5f},       {"mn_gain", " +7.5", 7.5f},      {"mn_gain", "0x1.8p2", 6.0f},
        {"mn_gain", "75e-1", 7.5f},     {"mn_gain", "11", 10.0f},        {"mn_gain", "-1e30", 0.0f},
        {"input_gain", "-100", -24.0f}, {"post_lpf", "1e9", 18000.0f},   {"os_factor", "7", 2.0f},
        {"os_factor", "-1", 0.0f},      {"mn_master_bypass", "5", 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " = \"" + c.text + "\"");
        restoreInTime(blockOf(withValue(xml, c.id, c.text)));
        EXPECT_EQ(parameterValue(processor, c.id), c.expected);
        expectSaveRoundTrips();
    }
}

// A damaged project must not leave the amplifier silent for good: NaN for the gain or the master
// restores their defaults, and the plug-in plays.
TEST_F(DamagedStateTest, NaNGainOrMasterDoesNotSilenceThePlugIn)
{
    auto xml = xmlTextOf(stateOf(processor));
    xml = withValue(withValue(xml, "mn_gain", "nan"), "mn_master", "nan");
    restore(processor, blockOf(xml));

    processor.prepareToPlay(48000.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        for (int n = 0; n < 512; ++n)
            for (int c = 0; c < 2; ++c)
                buffer.setSample(c, n, 0.2f * std::sin(0.05f * static_cast<float>(block * 512 + n)));
        processor.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
            {
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, n)));
                peak = juce::jmax(peak, std::abs(buffer.getSample(c, n)));
            }
    }
    EXPECT_GT(peak, 0.01f);
    expectSaveRoundTrips();
}

// Duplicates that the parser lets through restore one value each, and the save after them is stable.
TEST_F(DamagedStateTest, DuplicatesRestoreTheirFirstValueAndSaveOnce)
{
    auto xml = xmlTextOf(stateOf(processor));
    xml =
        replaced(xml, "<PARAM id=\"mn_gain\" value=\"8.0\"/>",
                 "<PARAM id=\"mn_gain\" value=\"3.0\" value=\"9.0\"/><PARAM id=\"mn_gain\" value=\"1.0\"/>");
    xml = replaced(xml, "irAPath=\"\"", "irAPath=\"\" irAPath=\"/nonexistent/a.wav\"");
    restore(processor, blockOf(xml));
    EXPECT_EQ(parameterValue(processor, "mn_gain"), 3.0f);
    EXPECT_EQ(processor.getIRLoader().getFilePath(Slot::A), "");

    const auto saved = xmlOf(stateOf(processor));
    ASSERT_NE(saved, nullptr);
    int gains = 0;
    for (const auto* element : saved->getChildWithTagNameIterator("PARAM"))
        gains += element->getStringAttribute("id") == "mn_gain";
    EXPECT_EQ(gains, 1);
    EXPECT_EQ(saved->getNumChildElements(), processor.getParameters().size());
    expectSaveRoundTrips();
}

// A document that leaves out parameters and paths restores their defaults, and what it saves has
// every parameter with its value and both paths in their order, so that it restores to itself.
TEST_F(DamagedStateTest, WhatADocumentLeavesOutRestoresItsDefaultAndSavesInFull)
{
    for (const std::string text : {"<CORVANE_STATE", "<CORVANE_STATE irBPath=\"\"/>",
                                   "<CORVANE_STATE><PARAM id=\"mn_gain\"/></CORVANE_STATE>"})
    {
        SCOPED_TRACE(text);
        restore(processor, blockOf(text));
        for (auto* parameter : processor.getParameters())
        {
            const auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
            EXPECT_EQ(parameterValue(processor, ranged.getParameterID().toRawUTF8()),
                      ranged.convertFrom0to1(ranged.getDefaultValue()))
                << ranged.getParameterID();
        }

        const auto saved = stateOf(processor);
        const auto xml = xmlTextOf(saved);
        EXPECT_LT(xml.find("irAPath"), xml.find("irBPath"));
        const auto document = xmlOf(saved);
        ASSERT_NE(document, nullptr);
        for (const auto* element : document->getChildWithTagNameIterator("PARAM"))
            EXPECT_TRUE(element->hasAttribute("value")) << element->getStringAttribute("id");
        expectSaveRoundTrips();
    }
}

// Projects saved before the restore was guarded come back as they were and save the same bytes,
// references and all (the path below names no file: it is kept as a missing one is).
TEST_F(DamagedStateTest, StatesOfThePreviousBuildRestoreAndSaveTheSameBytes)
{
    for (const auto* name : {"previous-build.state", "previous-build-with-path.state"})
    {
        SCOPED_TRACE(name);
        const auto saved = readFixture(name);
        ASSERT_GT(saved.getSize(), 9u);
        MonolithAmpProcessor restored;
        restore(restored, saved);
        EXPECT_EQ(parameterValue(restored, "mn_gain"), 7.5f);
        EXPECT_EQ(parameterValue(restored, "os_factor"), 2.0f);
        EXPECT_EQ(parameterValue(restored, "post_lpf"), 9870.0f);
        EXPECT_EQ(parameterValue(restored, "mn_master_bypass"), 1.0f);
        EXPECT_EQ(stateOf(restored), saved);
    }
    MonolithAmpProcessor restored;
    restore(restored, readFixture("previous-build-with-path.state"));
    EXPECT_EQ(restored.getIRLoader().getFilePath(Slot::B),
              juce::CharPointer_UTF8("/nonexistent/Cabinets/Heavy 4x12 & SM57 \xe2\x80\x93 off-axis.wav"));
}
