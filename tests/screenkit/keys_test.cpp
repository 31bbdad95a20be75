#include "screenkit/keys.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sk {
namespace {

// Bytes as they arrive from the terminal, then pause_ms of silence before the next read.
struct Read {
    std::string bytes;
    int pause_ms = 0;
};

struct KeyCase {
    const char* name;
    std::vector<Read> reads;
    std::vector<int> keys;
    KeyDecoder::Options options = {};
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

std::vector<int> decode(const KeyCase& c) {
    KeyDecoder d(c.options);
    std::vector<int> keys;
    for (const Read& r : c.reads) {
        d.add(r.bytes);
        if (r.pause_ms > 0) d.timeout(r.pause_ms);
        while (d.has_key()) keys.push_back(d.take());
    }
    d.timeout(1000);  // the end of input settles anything held
    while (d.has_key()) keys.push_back(d.take());
    return keys;
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToPcCodes) { EXPECT_EQ(decode(GetParam()), GetParam().keys); }

std::string PrintName(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

const KeyDecoder::Options kRxvt{true, true};
const KeyDecoder::Options kLatin1{false, false};

INSTANTIATE_TEST_SUITE_P(Characters, KeyTable, ::testing::Values(
    KeyCase{"Letters", {{"aZ"}}, {'a', 'Z'}},
    KeyCase{"EnterAsCr", {{"\r"}}, {13}},
    KeyCase{"EnterAsLf", {{"\n"}}, {13}},
    KeyCase{"BackspaceAsDel", {{"\x7f"}}, {8}},
    KeyCase{"BackspaceAsCtrlH", {{"\x08"}}, {8}},
    KeyCase{"Tab", {{"\t"}}, {9}},
    KeyCase{"CtrlC", {{"\x03"}}, {3}},
    KeyCase{"CtrlSpaceIsExtended", {{std::string(1, '\0')}}, {-3}},
    KeyCase{"Utf8Accent", {{"\xC3\xA9"}}, {130}},
    KeyCase{"Utf8ThreeBytes", {{"\xE2\x96\x88\xE2\x82\xA7"}}, {219, 158}},
    KeyCase{"Utf8LookAlike", {{"\xCE\xBC"}}, {230}},
    KeyCase{"Utf8WithoutCp437FormIsNoGlyph", {{"x\xE2\x82\xAC\xD0\x96\xF0\x9F\x98\x80y"}},
            {'x', key::kNoGlyph, key::kNoGlyph, key::kNoGlyph, 'y'}},
    KeyCase{"FixtermsWithoutCp437Form", {{"\x1b[8364u"}}, {key::kNoGlyph}},
    KeyCase{"Utf8SplitAcrossReads", {{"\xC3", 10}, {"\xA9"}}, {130}},
    KeyCase{"Utf8TruncatedThenAscii", {{"\xC3" "a"}}, {'a'}},
    KeyCase{"Utf8TruncatedAtEnd", {{"a\xE2\x96"}}, {'a'}},
    KeyCase{"StrayContinuationBytes", {{"\x80\xBF" "b"}}, {'b'}},
    KeyCase{"OverlongAndSurrogate", {{"\xC0\xAF\xE0\x80\xAF\xED\xA0\x80" "c"}}, {'c'}},
    KeyCase{"InvalidLeadBytes", {{"\xFF\xF8\xC1" "d"}}, {'d'}},
    KeyCase{"Latin1Terminal", {{"\xE9\xA3\xA4"}}, {130, 156, key::kNoGlyph}, kLatin1}),
    PrintName);

INSTANTIATE_TEST_SUITE_P(Escape, KeyTable, ::testing::Values(
    KeyCase{"AloneAfterSilence", {{"\x1b", 30}}, {27}},
    KeyCase{"AloneThenLetterLater", {{"\x1b", 30}, {"a"}}, {27, 'a'}},
    KeyCase{"SequenceSplitAcrossReads", {{"\x1b", 10}, {"[", 5}, {"A"}}, {-72}},
    KeyCase{"AltLetter", {{"\x1b" "a"}}, {-30}},
    KeyCase{"AltShiftedLetter", {{"\x1b" "M"}}, {-50}},
    KeyCase{"AltDigitsAndSymbols", {{"\x1b" "1\x1b" "0\x1b-\x1b=\x1b!"}}, {-120, -129, -130, -131, -120}},
    KeyCase{"AltBackspaceEnterTab", {{"\x1b\x7f\x1b\r\x1b\t"}}, {-14, -28, -165}},
    KeyCase{"AltSpaceIsSpace", {{"\x1b "}}, {' '}},
    KeyCase{"EscapeThenControl", {{"\x1b\x03"}}, {27, 3}},
    KeyCase{"AltWithAccentGivesAccent", {{"\x1b\xC3\xA9"}}, {130}},
    KeyCase{"TwoEscapes", {{"\x1b\x1b", 30}}, {27, 27}},
    KeyCase{"EscapeThenAltLetter", {{"\x1b\x1b" "x"}}, {27, -45}},
    KeyCase{"AltBracketAlone", {{"\x1b[", 30}}, {-26}},
    KeyCase{"AltOAlone", {{"\x1bO", 30}}, {-24}},
    KeyCase{"AltBracketThenEnter", {{"\x1b[\r"}}, {-26, 13}},
    KeyCase{"RxvtAltArrow", {{"\x1b\x1b[A"}}, {-152}},
    KeyCase{"RxvtAltF1", {{"\x1b\x1bOP"}}, {-104}}),
    PrintName);

INSTANTIATE_TEST_SUITE_P(Xterm, KeyTable, ::testing::Values(
    KeyCase{"ArrowsCsi", {{"\x1b[A\x1b[B\x1b[D\x1b[C"}}, {-72, -80, -75, -77}},
    KeyCase{"ArrowsSs3", {{"\x1bOA\x1bOB\x1bOD\x1bOC"}}, {-72, -80, -75, -77}},
    KeyCase{"HomeEnd", {{"\x1b[H\x1b[F\x1bOH\x1bOF"}}, {-71, -79, -71, -79}},
    KeyCase{"EditingBlock", {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}}, {-82, -83, -73, -81}},
    KeyCase{"F1ToF4", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {-59, -60, -61, -62}},
    KeyCase{"F5ToF12", {{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
            {-63, -64, -65, -66, -67, -68, -133, -134}},
    KeyCase{"ShiftCtrlAltF1", {{"\x1b[1;2P\x1b[1;5P\x1b[1;3P"}}, {-84, -94, -104}},
    KeyCase{"ModifiedF10", {{"\x1b[21;2~\x1b[21;5~\x1b[21;3~"}}, {-93, -103, -113}},
    KeyCase{"ModifiedF11F12", {{"\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~"}},
            {-135, -136, -137, -138, -139, -140}},
    KeyCase{"CtrlCursorBlock", {{"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[1;5B"}},
            {-115, -116, -119, -117, -132, -118, -141, -145}},
    KeyCase{"AltCursorBlock", {{"\x1b[1;3A\x1b[1;3B\x1b[1;3D\x1b[1;3C\x1b[1;3H\x1b[3;3~"}},
            {-152, -160, -155, -157, -151, -163}},
    KeyCase{"ShiftArrowIsArrow", {{"\x1b[1;2A"}}, {-72}},
    KeyCase{"AltWinsOverCtrl", {{"\x1b[1;7A"}}, {-152}},
    KeyCase{"MetaAsAlt", {{"\x1b[1;9A"}}, {-152}},
    KeyCase{"ShiftTab", {{"\x1b[Z"}}, {-15}},
    KeyCase{"OldXtermSs3Modifier", {{"\x1bO2P\x1bO5A"}}, {-84, -141}},
    KeyCase{"KeypadApplicationMode", {{"\x1bOM\x1bOp\x1bOk\x1bOn"}}, {13, '0', '+', '.'}},
    KeyCase{"ModifyOtherKeys", {{"\x1b[27;5;97~\x1b[27;3;97~\x1b[27;2;9~"}}, {1, -30, -15}},
    KeyCase{"FixtermsCsiU", {{"\x1b[97;5u\x1b[97;3u\x1b[233u"}}, {1, -30, 130}}),
    PrintName);

INSTANTIATE_TEST_SUITE_P(OtherTerminals, KeyTable, ::testing::Values(
    KeyCase{"LinuxF1ToF5", {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}}, {-59, -60, -61, -62, -63}},
    KeyCase{"LinuxShiftedF", {{"\x1b[25~\x1b[26~\x1b[28~\x1b[34~"}}, {-84, -85, -86, -91}},
    KeyCase{"TmuxHomeEnd", {{"\x1b[1~\x1b[4~"}}, {-71, -79}},
    KeyCase{"RxvtHomeEnd", {{"\x1b[7~\x1b[8~"}}, {-71, -79}},
    KeyCase{"RxvtF1ToF4", {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}}, {-59, -60, -61, -62}},
    KeyCase{"RxvtShiftArrows", {{"\x1b[a\x1b[d"}}, {-72, -75}},
    KeyCase{"RxvtCtrlArrows", {{"\x1bOa\x1bOb\x1bOd\x1bOc"}}, {-141, -145, -115, -116}},
    KeyCase{"RxvtCtrlAndShiftForms", {{"\x1b[11^\x1b[7^\x1b[2$\x1b[23$\x1b[24^"}}, {-94, -119, -82, -135, -138}},
    KeyCase{"RxvtShiftedF", {{"\x1b[25~\x1b[34~"}}, {-86, -93}, kRxvt}),
    PrintName);

INSTANTIATE_TEST_SUITE_P(Junk, KeyTable, ::testing::Values(
    KeyCase{"UnknownTilde", {{"\x1b[99~x"}}, {'x'}},
    KeyCase{"UnknownFinal", {{"\x1b[1;5Xx"}}, {'x'}},
    KeyCase{"KeypadBegin", {{"\x1b[E\x1b[Gx"}}, {'x'}},
    KeyCase{"DeviceAttributesReply", {{"\x1b[?1;2cx"}}, {'x'}},
    KeyCase{"FocusEvents", {{"\x1b[I\x1b[Ox"}}, {'x'}},
    KeyCase{"SgrMouse", {{"\x1b[<0;10;5Mx"}}, {'x'}},
    KeyCase{"X10Mouse", {{"\x1b[M !!x"}}, {'x'}},
    KeyCase{"LinuxUnknown", {{"\x1b[[Zx"}}, {'x'}},
    KeyCase{"SubParameters", {{"\x1b[1:2Ax"}}, {'x'}},
    KeyCase{"CutShortByNewSequence", {{"\x1b[1;\x1b[B"}}, {-80}},
    KeyCase{"CutShortByControl", {{"\x1b[1;\r"}}, {13}},
    KeyCase{"UnfinishedThenSilence", {{"\x1b[1;5", 200}, {"x"}}, {'x'}},
    KeyCase{"Overlong", {{"\x1b[" + std::string(500, '1') + "Ax"}}, {'x'}},
    KeyCase{"OverlongCutByControl", {{"\x1b[" + std::string(100, ';') + "\ry"}}, {13, 'y'}},
    KeyCase{"OverlongUnfinished", {{"\x1b[" + std::string(100, '2'), 200}, {"z"}}, {'z'}}),
    PrintName);

constexpr int P(int c) { return key::pasted(c); }
constexpr int kEnd = key::kPasteEnd;

INSTANTIATE_TEST_SUITE_P(Paste, KeyTable, ::testing::Values(
    KeyCase{"Text", {{"\x1b[200~ab \x1b[201~"}}, {P('a'), P('b'), P(' '), kEnd}},
    KeyCase{"TypedKeysAroundIt", {{"x\x1b[200~a\x1b[201~\x1b[Ay"}}, {'x', P('a'), kEnd, -72, 'y'}},
    KeyCase{"MarkersSplitAcrossReads", {{"\x1b[20", 5}, {"0~a\x1b", 5}, {"[201", 5}, {"~b"}}, {P('a'), kEnd, 'b'}},
    KeyCase{"LineEndsAndControlsArePastedBytes", {{"\x1b[200~a\r\n\t\x03\x7f\x1b[201~"}},
            {P('a'), P(13), P(13), P(9), P(3), P(127), kEnd}},
    KeyCase{"SequencesInsideAreText", {{"\x1b[200~\x1b[A\x1bOP\x1b[20x\x1b[201~"}},
            {P(27), P('['), P('A'), P(27), P('O'), P('P'), P(27), P('['), P('2'), P('0'), P('x'), kEnd}},
    KeyCase{"Utf8AndNoGlyph", {{"\x1b[200~\xC3\xA9\xE2\x82\xAC\xC3", 5}, {"\xA9\x1b[201~"}},
            {P(130), P(key::kNoGlyph), P(130), kEnd}},
    KeyCase{"InvalidBytesDropped", {{"\x1b[200~\xFF" "a\xC3\x1b[201~"}}, {P('a'), kEnd}},
    KeyCase{"EndAloneIsNoKey", {{"\x1b[201~x"}}, {'x'}},
    KeyCase{"AltStartIsNoPaste", {{"\x1b\x1b[200~x"}}, {'x'}},
    KeyCase{"PauseWithinAPasteKeepsIt", {{"\x1b[200~a", KeyDecoder::kPasteSilenceMs - 1}, {"y\x1b[201~z"}},
            {P('a'), P('y'), kEnd, 'z'}},
    KeyCase{"UnterminatedEndsAfterSilence", {{"\x1b[200~ab\x1b[2", KeyDecoder::kPasteSilenceMs}, {"y"}},
            {P('a'), P('b'), kEnd, 'y'}},
    KeyCase{"UnterminatedAtEndOfInput", {{"\x1b[200~ab"}}, {P('a'), P('b'), kEnd}}),
    PrintName);

TEST(KeyDecoder, PasteIsBoundedAndItsEndNeverLost) {
    KeyDecoder d;
    d.add("\x1b[200~" + std::string(5000, 'a') + "\x1b[201~b");
    std::vector<int> keys;
    while (d.has_key()) keys.push_back(d.take());
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(KeyDecoder::kMaxPasted) + 2);
    EXPECT_EQ(keys[KeyDecoder::kMaxPasted - 1], key::pasted('a'));
    EXPECT_EQ(keys[KeyDecoder::kMaxPasted], key::kPasteEnd);
    EXPECT_EQ(keys.back(), 'b');

    // With the queue full of keys, the end still takes the last place.
    for (std::size_t i = 0; i < KeyDecoder::kMaxQueued; ++i) d.add('c');
    d.add("\x1b[200~d\x1b[201~");
    int last = 0, n = 0;
    while (d.has_key()) {
        last = d.take();
        ++n;
    }
    EXPECT_EQ(n, static_cast<int>(KeyDecoder::kMaxQueued));
    EXPECT_EQ(last, key::kPasteEnd);
}

TEST(KeyDecoder, WaitsOnlyWhileSomethingIsHeld) {
    KeyDecoder d;
    EXPECT_EQ(d.wait_ms(), -1);
    d.add('a');
    EXPECT_EQ(d.wait_ms(), -1);
    EXPECT_EQ(d.take(), 'a');
    EXPECT_EQ(d.take(), 0);

    d.add(0x1b);
    EXPECT_EQ(d.wait_ms(), KeyDecoder::kEscapeDelayMs);
    d.timeout(10);
    EXPECT_EQ(d.wait_ms(), KeyDecoder::kEscapeDelayMs - 10);
    EXPECT_FALSE(d.has_key());
    d.timeout(KeyDecoder::kEscapeDelayMs);
    EXPECT_EQ(d.take(), 27);
    EXPECT_EQ(d.wait_ms(), -1);

    d.add("\x1b[1");  // a sequence under way gets longer
    EXPECT_EQ(d.wait_ms(), KeyDecoder::kSequenceDelayMs);
    d.add('~');
    EXPECT_EQ(d.take(), -71);
}

TEST(KeyDecoder, ByteAfterPauseRestartsTheClock) {
    KeyDecoder d;
    d.add(0x1b);
    d.timeout(20);
    d.add('[');  // 20 + 20 ms in all, but never 25 ms of silence
    d.timeout(20);
    d.add('B');
    EXPECT_EQ(d.take(), -80);
    EXPECT_FALSE(d.has_key());
}

TEST(KeyDecoder, QueueIsBounded) {
    KeyDecoder d;
    for (int i = 0; i < 5000; ++i) d.add('a');
    int n = 0;
    while (d.take() != 0) ++n;
    EXPECT_EQ(n, static_cast<int>(KeyDecoder::kMaxQueued));
}

// Whatever arrives, the decoder stays in step: after random bytes and silences, a pause
// and one key give that key.
TEST(KeyDecoder, RecoversFromRandomBytes) {
    std::mt19937 random(437);
    for (int round = 0; round < 200; ++round) {
        KeyDecoder d(KeyDecoder::Options{true, round % 2 == 1});
        std::uniform_int_distribution<int> byte(0, 255), length(1, 400), pause(0, 40);
        int n = length(random);
        for (int i = 0; i < n; ++i) {
            // bias towards the bytes that sequences are made of
            int b = byte(random);
            if (b < 96) b = "\x1b[O;0123456789~ABCDPQRSu$^@"[b % 27];
            d.add(static_cast<unsigned char>(b));
            if (i % 7 == 0) d.timeout(pause(random));
            while (d.has_key()) {
                int k = d.take();
                const int c = key::is_pasted(k) ? key::unpasted(k) : k;
                ASSERT_TRUE(k == key::kPasteEnd || (c != 0 && c >= -165 && c <= key::kNoGlyph) ||
                            (key::is_pasted(k) && c == 0))
                    << k;
            }
        }
        d.timeout(1000);
        while (d.has_key()) d.take();
        EXPECT_EQ(d.wait_ms(), -1);
        d.add('q');
        EXPECT_EQ(d.take(), 'q') << "round " << round;
    }
}

TEST(KeyCodes, Names) {
    EXPECT_EQ(key::function(1), key::kF1);
    EXPECT_EQ(key::function(10), -68);
    EXPECT_EQ(key::function(11), key::kF11);
    EXPECT_EQ(key::function(12), key::kF12);
    EXPECT_EQ(key::alt_letter('a'), -30);
    EXPECT_EQ(key::alt_letter('Q'), -16);
    EXPECT_EQ(key::alt_letter('m'), -50);
    EXPECT_EQ(key::alt_letter('1'), 0);
}

}  // namespace
}  // namespace sk
