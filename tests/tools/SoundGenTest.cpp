// The sound generator: the same score gives the same samples and bytes, songs close their loop at the
// exact length with no step at the seam, effects end silent at their peak, chords and notes are read
// as musicians write them, and broken scores are refused with a reason.
#include <gtest/gtest.h>

#include <cmath>

#include "Limiter.h"
#include "Mixer.h"
#include "OggWriter.h"
#include "Score.h"
#include "Sequencer.h"
#include "SoundGen.h"

namespace lf::soundgen {
namespace {

// Two bars of a tiny song: pad chords, a plucked arpeggio, a bass and a kick, with reverb and echo.
const char* kTinySong = R"({
  "name": "tiny", "kind": "music", "sampleRate": 16000, "bpm": 120, "tail": 1.5, "loudness": -20, "peak": -2,
  "delay": {"beats": 0.5, "feedback": 0.4},
  "instruments": {
    "pad": {"type": "osc", "wave": "saw", "voices": 3, "cutoff": 1500, "attack": 0.2, "release": 0.8},
    "pluck": {"type": "pluck"}, "bass": {"type": "osc", "wave": "triangle", "sub": 0.5},
    "kick": {"type": "kick"}
  },
  "tracks": [
    {"name": "pad", "instrument": "pad", "reverb": 0.5, "parts": {"hold": {"style": "hold", "center": "A3"}}},
    {"name": "arp", "instrument": "pluck", "delay": 0.3, "humanize": 0.005,
     "parts": {"up": {"style": "arp", "step": 0.25, "pattern": "0123"}}},
    {"name": "bass", "instrument": "bass", "parts": {"line": {"style": "bass", "pattern": "R.5-"}}},
    {"name": "drums", "parts": {"four": {"style": "drums", "step": 1, "kick": "Xxxx"}}}
  ],
  "sections": [{"bars": 2, "chords": "C Am:2 F/A:2", "play": {"pad": "hold", "arp": "up", "bass": "line", "drums": "four"}}]
})";

// Names no kind, unlike the song, and is rendered as an effect: one channel, brought to its peak
// of -6 dB, with no loop to close.
const char* kTinyEffect = R"({
  "name": "blip", "sampleRate": 16000, "peak": -6,
  "instruments": {"bell": {"type": "fm", "ratio": 3.5, "index": 2, "decay": 0.3, "sustain": 0}},
  "events": [{"instrument": "bell", "notes": "C6:0.05 G6:0.2", "reverb": 0.2}]
})";

// Returns the first score of the text. A function with a return value cannot use ASSERT, so a
// failed parse is recorded and an empty Score is returned instead of reading scores[0] from an
// empty list.
Score ParseOne(const char* text) {
    std::vector<Score> scores;
    std::string error;
    EXPECT_TRUE(ParseScores(text, scores, &error)) << error;
    return scores.empty() ? Score{} : scores[0];
}

TEST(SoundGenTest, TheSameScoreGivesTheSameSamplesAndBytes) {
    const Score song = ParseOne(kTinySong);
    SoundFile a, b;
    std::string error;
    ASSERT_TRUE(SoundGen::Build(song, a, &error)) << error;
    ASSERT_TRUE(SoundGen::Build(song, b, &error)) << error;
    // Two separate builds must match byte for byte, so the noise, humanize shifts and file headers
    // may not depend on the clock or on an earlier run.
    EXPECT_EQ(a.bytes, b.bytes);
    EXPECT_GT(a.bytes.size(), 1000u);
    // Every Ogg page starts with these four characters.
    EXPECT_EQ(a.bytes.substr(0, 4), "OggS");
    // A change to the score changes the sound.
    Score louder = song;
    // Index 3 is the drums track. Raising one track changes the balance between tracks, which
    // levelling the whole mix does not undo.
    louder.tracks[3].gainDb = 6;
    SoundFile c;
    ASSERT_TRUE(SoundGen::Build(louder, c, &error)) << error;
    EXPECT_NE(a.bytes, c.bytes);
}

TEST(SoundGenTest, ASongClosesItsLoopExactly) {
    const Score song = ParseOne(kTinySong);
    Rendered r;
    std::string error;
    ASSERT_TRUE(Mixer::Render(song, r, &error)) << error;
    ASSERT_EQ(r.channels.size(), 2u);
    // The 1.5 s tail adds nothing to the length, because what rings past the end is folded back
    // onto the start: 8 beats of 0.5 s at 16000 frames a second make 64000.
    EXPECT_EQ(r.Frames(), 16000u * 4) << "two bars of 4 beats at 120 bpm: 4 s";
    EXPECT_LE(Mixer::PeakDb(r), -2.0f + 1e-3f);
    // The tolerance is wide because limiting the peaks after levelling takes away a little
    // loudness.
    EXPECT_NEAR(Mixer::RmsDb(r), -20.0f, 1.5f) << "levelled, then only the peaks are limited";
    for (const auto& c : r.channels) {
        double ordinary = 0;
        // Finds the largest step between neighbouring samples. The step from the last sample back
        // to the first is then held to that measure, so the seam is no rougher than the sound
        // itself.
        for (size_t i = 1; i < c.size(); ++i)
            ordinary = std::max(ordinary, double(std::fabs(c[i] - c[i - 1])));
        const double seam = std::fabs(c.front() - c.back());
        EXPECT_LE(seam, ordinary);
        EXPECT_LT(std::fabs(c.front()), 0.02);
    }
    // The head carries what rang past the end: the reverb tail is not silent at the start.
    double head = 0;
    // Sums magnitudes over the first 800 frames, 0.05 s, since signed samples could cancel out.
    for (size_t i = 0; i < 800; ++i) head += std::fabs(r.channels[0][i]);
    EXPECT_GT(head, 0.0);
}

TEST(SoundGenTest, AnEffectEndsSilentAtItsPeak) {
    Rendered r;
    std::string error;
    ASSERT_TRUE(Mixer::Render(ParseOne(kTinyEffect), r, &error)) << error;
    ASSERT_EQ(r.channels.size(), 1u);
    EXPECT_NEAR(Mixer::PeakDb(r), -6.0f, 0.01f);
    EXPECT_FLOAT_EQ(r.channels[0].back(), 0.0f);
    EXPECT_LT(std::fabs(r.channels[0].front()), 0.01f) << "no click at the start";
    // The length has to lie between 4000 and 32000 frames, a quarter of a second and two seconds.
    EXPECT_GT(r.Frames(), 16000u / 4);
    EXPECT_LT(r.Frames(), 16000u * 2);
}

TEST(SoundGenTest, ChordsAndNotesReadAsWritten) {
    // Root and bass count semitones up from C, 0 to 11, and the intervals count from the root.
    // A/C# has root 9 and bass 1, and its intervals stay those of A major.
    struct ChordCase {
        const char* symbol;
        int root, bass;
        std::vector<int> intervals;
    };
    const ChordCase chords[] = {
        {"C", 0, 0, {0, 4, 7}},    {"F#m7", 6, 6, {0, 3, 7, 10}}, {"Bbmaj7", 10, 10, {0, 4, 7, 11}},
        {"A/C#", 9, 1, {0, 4, 7}}, {"Csus4", 0, 0, {0, 5, 7}},    {"Ebm", 3, 3, {0, 3, 7}},
    };
    for (const ChordCase& c : chords) {
        SCOPED_TRACE(c.symbol);
        Chord chord;
        ASSERT_TRUE(ParseChord(c.symbol, chord));
        EXPECT_EQ(chord.root, c.root);
        EXPECT_EQ(chord.bass, c.bass);
        EXPECT_EQ(chord.intervals, c.intervals);
    }
    // Refused are a letter that names no note, an unknown suffix, and a slash with nothing or no
    // note behind it.
    for (const char* bad : {"H", "Cxyz", "C/", "C/Q", ""}) {
        Chord chord;
        EXPECT_FALSE(ParseChord(bad, chord)) << bad;
    }
    // Close voicing around C4 (A3 C4 E4 F4 for Fmaj7), so chord changes move by small steps.
    Chord fmaj7;
    ASSERT_TRUE(ParseChord("Fmaj7", fmaj7));
    // Each note takes the octave nearest to the centre 60: F at 65 is 5 away, while F at 53 would
    // be 7 away. The result is in rising order.
    EXPECT_EQ(Sequencer::Voice(fmaj7, 60), (std::vector<int>{57, 60, 64, 65}));
    // MIDI numbers, 12 to the octave with C4 at 60: Bb3 is 48 + 10 = 58 and F#5 is 72 + 6 = 78.
    EXPECT_EQ(ParseNoteName("A4"), 69);
    EXPECT_EQ(ParseNoteName("C4"), 60);
    EXPECT_EQ(ParseNoteName("Bb3"), 58);
    EXPECT_EQ(ParseNoteName("F#5"), 78);
    // A name that cannot be read gives a number far below the MIDI range, and a letter without an
    // octave counts as unreadable.
    EXPECT_LT(ParseNoteName("X4"), -100);
    EXPECT_LT(ParseNoteName("C"), -100);
    EXPECT_NEAR(MidiToHz(69), 440.0f, 1e-3f);

    // A melody plays its notes in order at their lengths; "r" rests.
    const Score song = ParseOne(R"({"name": "m", "kind": "music", "bpm": 60, "tail": 1,
        "instruments": {"lead": {"type": "osc"}},
        "tracks": [{"name": "lead", "instrument": "lead", "parts": {"a": {"style": "notes", "gate": 1, "notes": "A4:1 r:1 C5:0.5@0.5 | E5:1.5"}}}],
        "sections": [{"bars": 1, "play": {"lead": "a"}}]})");
    std::vector<NoteEvent> notes;
    std::string error;
    ASSERT_TRUE(Sequencer::Sequence(song, notes, &error)) << error;
    // At 60 bpm a beat lasts one second. A4 fills 0 to 1, the rest moves the time to 2 without an
    // event, C5 plays at 2 with velocity 0.5, and E5 runs from 2.5 to 4. The bar sign takes no
    // time.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_FLOAT_EQ(notes[0].start, 0.0f);
    EXPECT_NEAR(notes[1].freq, MidiToHz(72), 1e-2f);
    EXPECT_FLOAT_EQ(notes[1].start, 2.0f);
    EXPECT_FLOAT_EQ(notes[1].vel, 0.5f);
    EXPECT_FLOAT_EQ(notes[2].start, 2.5f);
    EXPECT_FLOAT_EQ(notes[2].gate, 1.5f);
}

TEST(SoundGenTest, BrokenScoresAreRefusedWithAReason) {
    // Left open after the tracks, so each case adds its own sections and the closing brace. Part b
    // holds a bad pattern character, which is noticed only when a section plays that part.
    const std::string songHead =
        R"({"name": "s", "kind": "music", "tail": 1, "instruments": {"p": {"type": "osc"}},
        "tracks": [{"name": "t", "instrument": "p", "parts": {"a": {"style": "hold"}, "b": {"style": "arp", "pattern": "0x"}}}],)";
    struct Case {
        std::string text;
        bool parses;  // false: refused when read; true: refused when sequenced
        std::string reason;
    };
    // The case with "tail": 99 repeats a key already in songHead and relies on the later value
    // being used. The last case plays held chords in a section that gives no chords.
    const Case cases[] = {
        {"{", false, "not JSON"},
        {R"({"name": "../x", "events": []})", false, "may only hold"},
        {R"({"name": "x", "events": [{"instrument": "nope"}]})", false, "unknown instrument \"nope\""},
        {R"({"name": "x", "instruments": {"a": {"type": "theremin"}}})", false, "unknown instrument type"},
        {songHead + R"("sections": [{"bars": 1, "play": {"t": "zz"}}]})", false, "unknown part \"zz\""},
        {songHead + R"("sections": []})", false, "needs sections"},
        {songHead + R"("tail": 99, "sections": [{"bars": 1, "play": {"t": "a"}}]})", false, "tail is longer"},
        {songHead + R"("sections": [{"bars": 1, "chords": "Cq", "play": {"t": "a"}}]})", true,
         "unknown chord \"Cq\""},
        {songHead + R"("sections": [{"bars": 1, "chords": "C", "play": {"t": "b"}}]})", true,
         "arp pattern character 'x'"},
        {songHead + R"("sections": [{"bars": 1, "play": {"t": "a"}}]})", true, "without any"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Score> scores;
        std::string error;
        const bool parsed = ParseScores(c.text, scores, &error);
        EXPECT_EQ(parsed, c.parses) << error;
        if (parsed) {
            Rendered r;
            // Render sequences the score first and has to pass on the reason when that fails.
            EXPECT_FALSE(Mixer::Render(scores[0], r, &error));
        }
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SoundGenTest, TheLimiterHoldsTheCeilingAroundTheLoop) {
    // A loud burst straddling the end of a loop: with circular limiting the head is turned down too.
    const size_t n = 16000;
    std::vector<std::vector<float>> ch(1, std::vector<float>(n, 0.1f));
    // The last 20 and first 20 samples form one burst of 40 across the seam, at 2.0 against a
    // ceiling of 0.5.
    for (size_t i = n - 20; i < n; ++i) ch[0][i] = 2.0f;
    for (size_t i = 0; i < 20; ++i) ch[0][i] = 2.0f;
    Limiter(0.5f, 8000.0f).Process(ch, true);
    float peak = 0;
    for (float s : ch[0]) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 0.5f + 1e-6f);
    // The middle sample is nearly 8000 samples from the burst in both directions, so the gain must
    // have recovered there.
    EXPECT_NEAR(ch[0][n / 2], 0.1f, 1e-4f) << "quiet parts far from the burst are left alone";
    EXPECT_LT(ch[0][0], 0.6f);
}

}  // namespace
}  // namespace lf::soundgen
