/*
 * Tests the decoder that turns terminal bytes into PC key codes. Bytes go in with add(), silence
 * is reported with timeout(), and finished keys are taken from a queue. Time is a plain number
 * passed in, so no test really waits. Most cases are rows of tables run through one helper; the
 * later tests drive a decoder directly to check its delays, its limits, its recovery from junk and
 * the key codes themselves.
 */
#include "screenkit/keys.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace sk {
namespace {

// Bytes as they arrive from the terminal, then pause_ms of silence before the next read.
struct Read {
    std::string bytes;
    // Zero means that the next bytes follow at once, with no call to timeout().
    int pause_ms = 0;
};

// One row of the tables: what arrives, and the exact list of codes that must come out. A key that
// was dropped or added fails the row as much as a wrong one.
struct KeyCase {
    const char* name;
    std::vector<Read> reads;
    std::vector<int> keys;
    // Left out, this means UTF-8 input and the usual reading of sequences that terminals disagree
    // on.
    KeyDecoder::Options options = {};
};

// GoogleTest finds this by its name and uses it to show a failing case by its label.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Plays a case through a new decoder. For ESC, 10 ms, [, 5 ms, A, the pauses are too short to
// settle anything, so nothing is queued until A completes the sequence and gives Up.
std::vector<int> decode(const KeyCase& c) {
    KeyDecoder d(c.options);
    std::vector<int> keys;
    for (const Read& r : c.reads) {
        d.add(r.bytes);
        // The silence is reported before the keys are taken, since it may be what turns a held ESC
        // into the Escape key.
        if (r.pause_ms > 0) d.timeout(r.pause_ms);
        while (d.has_key()) keys.push_back(d.take());
    }
    // One second must outlast every delay of the decoder, the one that closes an unfinished paste
    // included; a shorter wait would lose that paste's end code.
    d.timeout(1000);  // the end of input settles anything held
    while (d.has_key()) keys.push_back(d.take());
    return keys;
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToPcCodes) { EXPECT_EQ(decode(GetParam()), GetParam().keys); }

// GoogleTest needs names that are unique within a suite and made of letters and digits, so the
// labels in the tables have to be so too.
std::string PrintName(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

// The second value selects rxvt's meanings where the same bytes differ: ESC [ 25 ~ is Shift+F3
// here but Shift+F1 by default.
const KeyDecoder::Options kRxvt{true, true};
// With the first value false each byte is a whole Latin-1 character, so E9 alone gives 130 instead
// of waiting for more bytes.
const KeyDecoder::Options kLatin1{false, false};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Characters, KeyTable, ::testing::Values(
    KeyCase{"Letters", {{"aZ"}}, {'a', 'Z'}},
    KeyCase{"EnterAsCr", {{"\r"}}, {key::kEnter}},
    KeyCase{"EnterAsLf", {{"\n"}}, {key::kEnter}},
    KeyCase{"BackspaceAsDel", {{"\x7f"}}, {key::kBackspace}},
    KeyCase{"BackspaceAsCtrlH", {{"\x08"}}, {key::kBackspace}},
    KeyCase{"Tab", {{"\t"}}, {key::kTab}},
    KeyCase{"CtrlC", {{"\x03"}}, {key::kCtrlC}},
    KeyCase{"CtrlSpaceIsExtended", {{std::string(1, '\0')}}, {key::kCtrlAt}},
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
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Escape, KeyTable, ::testing::Values(
    KeyCase{"AloneAfterSilence", {{"\x1b", 30}}, {key::kEscape}},
    KeyCase{"AloneThenLetterLater", {{"\x1b", 30}, {"a"}}, {key::kEscape, 'a'}},
    KeyCase{"SequenceSplitAcrossReads", {{"\x1b", 10}, {"[", 5}, {"A"}}, {key::kUp}},
    KeyCase{"AltLetter", {{"\x1b" "a"}}, {key::alt('a')}},
    KeyCase{"AltShiftedLetter", {{"\x1b" "M"}}, {key::alt('m')}},
    KeyCase{"AltDigitsAndSymbols", {{"\x1b" "1\x1b" "0\x1b-\x1b=\x1b!"}},
            {key::alt('1'), key::alt('0'), key::alt('-'), key::alt('='), key::alt('1')}},
    KeyCase{"AltBackspaceEnterTab", {{"\x1b\x7f\x1b\r\x1b\t"}}, {key::kBackspace.alt, key::kEnter.alt, key::kTab.alt}},
    KeyCase{"AltSpaceIsSpace", {{"\x1b "}}, {' '}},
    KeyCase{"EscapeThenControl", {{"\x1b\x03"}}, {key::kEscape, key::kCtrlC}},
    KeyCase{"AltWithAccentGivesAccent", {{"\x1b\xC3\xA9"}}, {130}},
    KeyCase{"TwoEscapes", {{"\x1b\x1b", 30}}, {key::kEscape, key::kEscape}},
    KeyCase{"EscapeThenAltLetter", {{"\x1b\x1b" "x"}}, {key::kEscape, key::alt('x')}},
    KeyCase{"AltBracketAlone", {{"\x1b[", 30}}, {key::alt('[')}},
    KeyCase{"AltOAlone", {{"\x1bO", 30}}, {key::alt('O')}},
    KeyCase{"AltBracketThenEnter", {{"\x1b[\r"}}, {key::alt('['), key::kEnter}},
    KeyCase{"RxvtAltArrow", {{"\x1b\x1b[A"}}, {key::kUp.alt}},
    KeyCase{"RxvtAltF1", {{"\x1b\x1bOP"}}, {key::kF1.alt}}),
    PrintName);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(Xterm, KeyTable, ::testing::Values(
    KeyCase{"ArrowsCsi", {{"\x1b[A\x1b[B\x1b[D\x1b[C"}}, {key::kUp, key::kDown, key::kLeft, key::kRight}},
    KeyCase{"ArrowsSs3", {{"\x1bOA\x1bOB\x1bOD\x1bOC"}}, {key::kUp, key::kDown, key::kLeft, key::kRight}},
    KeyCase{"HomeEnd", {{"\x1b[H\x1b[F\x1bOH\x1bOF"}}, {key::kHome, key::kEnd, key::kHome, key::kEnd}},
    KeyCase{"EditingBlock", {{"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}}, {key::kIns, key::kDel, key::kPgUp, key::kPgDn}},
    KeyCase{"F1ToF4", {{"\x1bOP\x1bOQ\x1bOR\x1bOS"}}, {key::kF1, key::kF2, key::kF3, key::kF4}},
    KeyCase{"F5ToF12", {{"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"}},
            {key::kF5, key::kF6, key::kF7, key::kF8, key::kF9, key::kF10, key::kF11, key::kF12}},
    KeyCase{"ShiftCtrlAltF1", {{"\x1b[1;2P\x1b[1;5P\x1b[1;3P"}}, {key::kF1.shift, key::kF1.ctrl, key::kF1.alt}},
    KeyCase{"ModifiedF10", {{"\x1b[21;2~\x1b[21;5~\x1b[21;3~"}}, {key::kF10.shift, key::kF10.ctrl, key::kF10.alt}},
    KeyCase{"ModifiedF11F12", {{"\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~"}},
            {key::kF11.shift, key::kF12.shift, key::kF11.ctrl, key::kF12.ctrl, key::kF11.alt, key::kF12.alt}},
    KeyCase{"CtrlCursorBlock", {{"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[1;5B"}},
            {key::kLeft.ctrl, key::kRight.ctrl, key::kHome.ctrl, key::kEnd.ctrl, key::kPgUp.ctrl, key::kPgDn.ctrl,
             key::kUp.ctrl, key::kDown.ctrl}},
    KeyCase{"AltCursorBlock", {{"\x1b[1;3A\x1b[1;3B\x1b[1;3D\x1b[1;3C\x1b[1;3H\x1b[3;3~"}},
            {key::kUp.alt, key::kDown.alt, key::kLeft.alt, key::kRight.alt, key::kHome.alt, key::kDel.alt}},
    KeyCase{"ShiftArrowIsArrow", {{"\x1b[1;2A"}}, {key::kUp}},
    KeyCase{"AltWinsOverCtrl", {{"\x1b[1;7A"}}, {key::kUp.alt}},
    KeyCase{"MetaAsAlt", {{"\x1b[1;9A"}}, {key::kUp.alt}},
    KeyCase{"ShiftTab", {{"\x1b[Z"}}, {key::kTab.shift}},
    KeyCase{"OldXtermSs3Modifier", {{"\x1bO2P\x1bO5A"}}, {key::kF1.shift, key::kUp.ctrl}},
    KeyCase{"KeypadApplicationMode", {{"\x1bOM\x1bOp\x1bOk\x1bOn"}}, {key::kEnter, '0', '+', '.'}},
    KeyCase{"ModifyOtherKeys", {{"\x1b[27;5;97~\x1b[27;3;97~\x1b[27;2;9~"}}, {1, key::alt('a'), key::kTab.shift}},
    KeyCase{"FixtermsCsiU", {{"\x1b[97;5u\x1b[97;3u\x1b[233u"}}, {1, key::alt('a'), 130}}),
    PrintName);
// clang-format on

// clang-format off
INSTANTIATE_TEST_SUITE_P(OtherTerminals, KeyTable, ::testing::Values(
    KeyCase{"LinuxF1ToF5", {{"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}},
            {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5}},
    KeyCase{"LinuxShiftedF", {{"\x1b[25~\x1b[26~\x1b[28~\x1b[34~"}},
            {key::kF1.shift, key::kF2.shift, key::kF3.shift, key::kF8.shift}},
    KeyCase{"TmuxHomeEnd", {{"\x1b[1~\x1b[4~"}}, {key::kHome, key::kEnd}},
    KeyCase{"RxvtHomeEnd", {{"\x1b[7~\x1b[8~"}}, {key::kHome, key::kEnd}},
    KeyCase{"RxvtF1ToF4", {{"\x1b[11~\x1b[12~\x1b[13~\x1b[14~"}}, {key::kF1, key::kF2, key::kF3, key::kF4}},
    KeyCase{"RxvtShiftArrows", {{"\x1b[a\x1b[d"}}, {key::kUp, key::kLeft}},
    KeyCase{"RxvtCtrlArrows", {{"\x1bOa\x1bOb\x1bOd\x1bOc"}},
            {key::kUp.ctrl, key::kDown.ctrl, key::kLeft.ctrl, key::kRight.ctrl}},
    KeyCase{"RxvtCtrlAndShiftForms", {{"\x1b[11^\x1b[7^\x1b[2$\x1b[23$\x1b[24^"}},
            {key::kF1.ctrl, key::kHome.ctrl, key::kIns, key::kF11.shift, key::kF12.ctrl}},
    KeyCase{"RxvtShiftedF", {{"\x1b[25~\x1b[34~"}}, {key::kF3.shift, key::kF10.shift}, kRxvt}),
    PrintName);
// clang-format on

// clang-format off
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
    KeyCase{"CutShortByNewSequence", {{"\x1b[1;\x1b[B"}}, {key::kDown}},
    KeyCase{"CutShortByControl", {{"\x1b[1;\r"}}, {key::kEnter}},
    KeyCase{"UnfinishedThenSilence", {{"\x1b[1;5", 200}, {"x"}}, {'x'}},
    KeyCase{"Overlong", {{"\x1b[" + std::string(500, '1') + "Ax"}}, {'x'}},
    KeyCase{"OverlongCutByControl", {{"\x1b[" + std::string(100, ';') + "\ry"}}, {key::kEnter, 'y'}},
    KeyCase{"OverlongUnfinished", {{"\x1b[" + std::string(100, '2'), 200}, {"z"}}, {'z'}}),
    PrintName);
// clang-format on

constexpr int P(int c) { return key::pasted(c); }
// The code that closes a paste, not the End key, which the tables write as key::kEnd.
constexpr int kEnd = key::kPasteEnd;
// The silence that must follow an end marker before it counts. One millisecond less, and a y that
// comes next is still pasted, with the marker's own bytes before it as text.
constexpr int kBurst = KeyDecoder::kPasteBurstMs;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paste, KeyTable, ::testing::Values(
    KeyCase{"Text", {{"\x1b[200~ab \x1b[201~"}}, {P('a'), P('b'), P(' '), kEnd}},
    KeyCase{"TypedKeysAroundIt", {{"x\x1b[200~a\x1b[201~", kBurst}, {"\x1b[Ay"}}, {'x', P('a'), kEnd, key::kUp, 'y'}},
    KeyCase{"MarkersSplitAcrossReads", {{"\x1b[20", 5}, {"0~a\x1b", 5}, {"[201", 5}, {"~", kBurst}, {"b"}},
            {P('a'), kEnd, 'b'}},
    // The end counts only after a silence: what comes in the same burst is still the paste,
    // and an end before it was text of the clipboard.
    KeyCase{"EndMarkInsideIsText", {{"\x1b[200~a\x1b[201~\ry\x1b[201~"}},
            {P('a'), P(27), P('['), P('2'), P('0'), P('1'), P('~'), P(13), P('y'), kEnd}},
    KeyCase{"KeysInTheBurstOfTheEndArePasted", {{"\x1b[200~a\x1b[201~", kBurst - 1}, {"y"}},
            {P('a'), P(27), P('['), P('2'), P('0'), P('1'), P('~'), P('y'), kEnd}},
    KeyCase{"EndInsideCutAcrossReads", {{"\x1b[200~a\x1b[201~", 5}, {"\x1b", 5}, {"[201~", kBurst}, {"n"}},
            {P('a'), P(27), P('['), P('2'), P('0'), P('1'), P('~'), kEnd, 'n'}},
    KeyCase{"LineEndsAndControlsArePastedBytes", {{"\x1b[200~a\r\n\t\x03\x7f\x1b[201~"}},
            {P('a'), P(13), P(13), P(9), P(3), P(127), kEnd}},
    KeyCase{"SequencesInsideAreText", {{"\x1b[200~\x1b[A\x1bOP\x1b[20x\x1b[201~"}},
            {P(27), P('['), P('A'), P(27), P('O'), P('P'), P(27), P('['), P('2'), P('0'), P('x'), kEnd}},
    KeyCase{"Utf8AndNoGlyph", {{"\x1b[200~\xC3\xA9\xE2\x82\xAC\xC3", 5}, {"\xA9\x1b[201~"}},
            {P(130), P(key::kNoGlyph), P(130), kEnd}},
    KeyCase{"InvalidBytesDropped", {{"\x1b[200~\xFF" "a\xC3\x1b[201~"}}, {P('a'), kEnd}},
    KeyCase{"EndAloneIsNoKey", {{"\x1b[201~x"}}, {'x'}},
    KeyCase{"AltStartIsNoPaste", {{"\x1b\x1b[200~x"}}, {'x'}},
    KeyCase{"PauseWithinAPasteKeepsIt", {{"\x1b[200~a", KeyDecoder::kPasteSilenceMs - 1}, {"y\x1b[201~", kBurst},
            {"z"}}, {P('a'), P('y'), kEnd, 'z'}},
    KeyCase{"UnterminatedEndsAfterSilence", {{"\x1b[200~ab\x1b[2", KeyDecoder::kPasteSilenceMs}, {"y"}},
            {P('a'), P('b'), kEnd, 'y'}},
    KeyCase{"UnterminatedAtEndOfInput", {{"\x1b[200~ab"}}, {P('a'), P('b'), kEnd}}),
    PrintName);
// clang-format on

TEST(KeyDecoder, PasteIsBoundedAndItsEndNeverLost) {
    KeyDecoder d;
    // 5000 letters are more than a paste may hold. The surplus is dropped, but the end code must
    // come through, or the reader would wait for it for ever.
    d.add("\x1b[200~" + std::string(5000, 'a') + "\x1b[201~");
    // Without this silence the b would be taken as part of the paste.
    d.timeout(KeyDecoder::kPasteBurstMs);
    d.add('b');
    std::vector<int> keys;
    while (d.has_key()) keys.push_back(d.take());
    // The two extra codes are the end of the paste and the typed b. Nothing was taken before this,
    // so the queue has to have room for a full paste and both of them.
    ASSERT_EQ(keys.size(), static_cast<std::size_t>(KeyDecoder::kMaxPasted) + 2);
    EXPECT_EQ(keys[KeyDecoder::kMaxPasted - 1], key::pasted('a'));
    EXPECT_EQ(keys[KeyDecoder::kMaxPasted], key::kPasteEnd);
    EXPECT_EQ(keys.back(), 'b');

    // With the queue full of keys, the end still takes the last place.
    for (std::size_t i = 0; i < KeyDecoder::kMaxQueued; ++i) d.add('c');
    d.add("\x1b[200~d\x1b[201~");
    d.timeout(KeyDecoder::kPasteBurstMs);
    int last = 0, n = 0;
    while (d.has_key()) {
        last = d.take();
        ++n;
    }
    // The total has not grown, so the end code took the place of a key instead of being added past
    // the limit.
    EXPECT_EQ(n, static_cast<int>(KeyDecoder::kMaxQueued));
    EXPECT_EQ(last, key::kPasteEnd);
}

// wait_ms() tells the caller how long it may wait for input: -1 means that nothing is held and
// only a new byte can change anything.
TEST(KeyDecoder, WaitsOnlyWhileSomethingIsHeld) {
    KeyDecoder d;
    EXPECT_EQ(d.wait_ms(), -1);
    d.add('a');
    EXPECT_EQ(d.wait_ms(), -1);
    EXPECT_EQ(d.take(), 'a');
    // An empty queue gives 0, so no typed key may have that code; this is why Ctrl+Space has a
    // code of its own.
    EXPECT_EQ(d.take(), 0);

    d.add(0x1b);
    EXPECT_EQ(d.wait_ms(), KeyDecoder::kEscapeDelayMs);
    d.timeout(10);
    // Silences add up: after 10 ms only the rest of the delay is asked for.
    EXPECT_EQ(d.wait_ms(), KeyDecoder::kEscapeDelayMs - 10);
    EXPECT_FALSE(d.has_key());
    // More silence than was left does no harm; the held ESC becomes Escape and the clock stops.
    d.timeout(KeyDecoder::kEscapeDelayMs);
    EXPECT_EQ(d.take(), key::kEscape);
    EXPECT_EQ(d.wait_ms(), -1);

    d.add("\x1b[1");  // a sequence under way gets longer
    EXPECT_EQ(d.wait_ms(), KeyDecoder::kSequenceDelayMs);
    // The sequence ESC [ 1 ~ is complete at its final byte, so Home is there without any timeout.
    d.add('~');
    EXPECT_EQ(d.take(), key::kHome);
}

// Were the first 20 ms carried over, the second silence would settle ESC [ as Alt+[, and B would
// then arrive as a letter.
TEST(KeyDecoder, ByteAfterPauseRestartsTheClock) {
    KeyDecoder d;
    d.add(0x1b);
    d.timeout(20);
    d.add('[');  // 20 + 20 ms in all, but never 25 ms of silence
    d.timeout(20);
    d.add('B');
    EXPECT_EQ(d.take(), key::kDown);
    EXPECT_FALSE(d.has_key());
}

// The terminal's answers to the device attributes question are counted and are never
// keys, whatever their length (xterm's and Windows Terminal's run past the longest
// sequence kept) and however they are cut across reads; ESC [ c itself is a key (rxvt's
// Shift+Right).
TEST(KeyDecoder, CountsTheAnswersToTheQuestionAndGivesNoKeyForThem) {
    struct {
        const char* name;
        std::vector<Read> reads;
        // The total for the whole case, not for each read: two answers in a row count as 2.
        int answers;
        std::vector<int> keys;
        KeyDecoder::Options options = {};
    } cases[] = {
        {"tmux", {{"a\x1b[?1;2cb"}}, 1, {'a', 'b'}},
        {"LinuxConsole", {{"\x1b[?6c"}}, 1, {}},
        {"Long", {{"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c\x1b[?61;4;6;7;14;21;22;23;24;28;32;42cx"}}, 2, {'x'}},
        {"CutAcrossReads", {{"\x1b[?1;", 5}, {"2c", 5}, {"\x1b[?", 5}, {"62;22cy"}}, 2, {'y'}},
        {"AfterAnEscapeTyped", {{"\x1b\x1b[?1;2c"}}, 1, {key::kEscape}},
        {"NotAnAnswer", {{"\x1b[c\x1b[?1;2x"}}, 0, {key::kRight.shift}, kRxvt},
    };
    // Feeds the reads as decode() does, but keeps the decoder so that its count of answers can be
    // checked after the last silence.
    for (const auto& c : cases) {
        KeyDecoder d(c.options);
        std::vector<int> keys;
        for (const Read& r : c.reads) {
            d.add(r.bytes);
            if (r.pause_ms > 0) d.timeout(r.pause_ms);
            while (d.has_key()) keys.push_back(d.take());
        }
        d.timeout(1000);
        while (d.has_key()) keys.push_back(d.take());
        EXPECT_EQ(d.answers(), c.answers) << c.name;
        EXPECT_EQ(keys, c.keys) << c.name;
    }
}

TEST(KeyDecoder, QueueIsBounded) {
    KeyDecoder d;
    // No key is taken in between, so everything past the limit is dropped, and the keys that are
    // queued can still be taken.
    for (int i = 0; i < 5000; ++i) d.add('a');
    int n = 0;
    while (d.take() != 0) ++n;
    EXPECT_EQ(n, static_cast<int>(KeyDecoder::kMaxQueued));
}

// Whatever arrives, the decoder stays in step: after random bytes and silences, a pause
// and one key give that key.
TEST(KeyDecoder, RecoversFromRandomBytes) {
    // The seed is fixed, so a round that fails will fail again with the same bytes.
    std::mt19937 random(437);
    for (int round = 0; round < 200; ++round) {
        // Odd rounds use the rxvt reading, so both sets of sequences are tried.
        KeyDecoder d(KeyDecoder::Options{true, round % 2 == 1});
        // Pauses of 0 to 40 ms fall on both sides of the Escape delay, so a held ESC is sometimes
        // completed and sometimes settled.
        std::uniform_int_distribution<int> byte(0, 255), length(1, 400), pause(0, 40);
        int n = length(random);
        for (int i = 0; i < n; ++i) {
            // bias towards the bytes that sequences are made of
            int b = byte(random);
            // The string has 27 characters, so the remainder stays inside it: 28 gives index 1,
            // the [. This replaces 96 of the 256 values, enough for real sequences to form among
            // the noise.
            if (b < 96) b = "\x1b[O;0123456789~ABCDPQRSu$^@"[b % 27];
            d.add(static_cast<unsigned char>(b));
            if (i % 7 == 0) d.timeout(pause(random));
            // Keys are taken after every byte, so the queue does not fill and hide a bad code.
            while (d.has_key()) {
                int k = d.take();
                // A pasted code is unwrapped first so that one range check serves both kinds. Only
                // a pasted byte may be 0; a typed 0 would look like an empty queue.
                const int c = key::is_pasted(k) ? key::unpasted(k) : k;
                // Alt+Tab has the lowest code of all.
                ASSERT_TRUE(k == key::kPasteEnd || (c != 0 && c >= key::kTab.alt && c <= key::kNoGlyph) ||
                            (key::is_pasted(k) && c == 0))
                    << k;
            }
        }
        // This must end a paste that the random bytes may have opened, or the q below would come
        // out as pasted text.
        d.timeout(1000);
        while (d.has_key()) d.take();
        EXPECT_EQ(d.wait_ms(), -1);
        d.add('q');
        EXPECT_EQ(d.take(), 'q') << "round " << round;
    }
}

// The table against the BIOS's own numbers: the function keys in its runs, a few other
// rows and Alt forms, and no code given to two keys.
TEST(KeyCodes, AreTheBiosScanCodes) {
    const key::Forms f[] = {key::kF1, key::kF2, key::kF3, key::kF4, key::kF5,
                            key::kF6, key::kF7, key::kF8, key::kF9, key::kF10};
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(f[n].plain, -59 - n) << "F" << n + 1;
        EXPECT_EQ(f[n].shift, -84 - n) << "F" << n + 1;
        EXPECT_EQ(f[n].ctrl, -94 - n) << "F" << n + 1;
        EXPECT_EQ(f[n].alt, -104 - n) << "F" << n + 1;
    }
    EXPECT_EQ(key::kF12.shift, -136);
    EXPECT_EQ(key::kPgUp.ctrl, -132);
    EXPECT_EQ(key::kDel.alt, -163);
    EXPECT_EQ(key::kTab.shift, -15);
    EXPECT_EQ(key::alt('a'), -30);
    EXPECT_EQ(key::alt('Q'), -16);
    EXPECT_EQ(key::alt('0'), -129);
    EXPECT_EQ(key::alt('?'), -53);  // as Alt+/
    EXPECT_EQ(key::alt(' '), ' ');
    // A control character has no Alt form, and 0 says so.
    EXPECT_EQ(key::alt('\x01'), 0);

    const key::Forms rows[] = {key::kUp,   key::kDown, key::kLeft,      key::kRight, key::kHome, key::kEnd, key::kPgUp,
                               key::kPgDn, key::kIns,  key::kDel,       key::kF1,    key::kF2,   key::kF3,  key::kF4,
                               key::kF5,   key::kF6,   key::kF7,        key::kF8,    key::kF9,   key::kF10, key::kF11,
                               key::kF12,  key::kTab,  key::kBackspace, key::kEnter};
    std::map<int, int> owners;  // code -> rows that give it
    for (const key::Forms& r : rows) {
        // The set counts a code once for each row, because one key may give the same code in
        // several forms, as Shift+Up gives plain Up.
        for (int code : std::set<int>{r.plain, r.shift, r.ctrl, r.alt}) ++owners[code];
    }
    // Only unshifted characters are listed. Alt ignores Shift, so adding Q or ! would count the
    // codes of q and 1 twice.
    for (const char* keys = "abcdefghijklmnopqrstuvwxyz0123456789-=[];'`\\,./"; *keys != '\0'; ++keys) {
        ++owners[key::alt(*keys)];
    }
    for (const auto& [code, count] : owners) EXPECT_EQ(count, 1) << "code " << code;
}

// A dialog's key table gives the answer of the key, or the one for every other key.
TEST(KeyCodes, DialogTable) {
    enum class Answer { yes, no, other };
    // Keys are matched exactly, so a letter needs a row for each case. A key in no row gets the
    // last argument, as Up does below.
    constexpr key::Choice<Answer> kTable[] = {{'y', Answer::yes}, {'Y', Answer::yes}, {key::kEnter, Answer::no}};
    EXPECT_EQ(key::answer_to('Y', kTable, Answer::other), Answer::yes);
    EXPECT_EQ(key::answer_to(key::kEnter, kTable, Answer::other), Answer::no);
    EXPECT_EQ(key::answer_to(key::kUp, kTable, Answer::other), Answer::other);
}

}  // namespace
}  // namespace sk
