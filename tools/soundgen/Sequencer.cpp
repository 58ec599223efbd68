// Score to notes.
#include "Sequencer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "Noise.h"

namespace lf::soundgen {
namespace {

// Turns a parsed score into one flat list of notes with times in seconds, sorted by start. Effects
// already carry seconds; songs are walked section by section and track by track in beats, and a
// single lambda does the conversion for every playing style. Chord text becomes timed chords
// first, then the voicing and bass helpers pick MIDI notes from the chord sounding at a given
// beat. Helpers and loops report bad input by throwing this struct, and Sequence catches it, adds
// the score's name and returns false.
struct Fail {
    std::string what;
};

// One chord with its place in a section. ReadChords lays them end to end in time order, and
// ChordAt's search relies on that when it falls back to the last one.
struct TimedChord {
    float start = 0;  // beats from the section start
    float length = 0;
    Chord chord;
};

// Zero doubles as "not a hit": the Rhythm and Drums loops throw when they get it, so a new pattern
// character has to be given a velocity above zero here.
float VelocityOf(char c) {
    switch (c) {
        case 'X':
            return 1.0f;
        case 'x':
            return 0.75f;
        case 'o':
            return 0.45f;
        default:
            return 0;
    }
}

// Spaces must go before a pattern is indexed, because position in the string is the step number:
// "X.x. X.x." has to count as 8 steps, not 9.
std::string Compact(const std::string& pattern) {
    std::string out;
    for (char c : pattern)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// C++ keeps the sign of the dividend in %, so a plain v % 12 would give -3 for -3; this gives 9,
// which the note placement below needs when it subtracts a higher note.
int Mod12(int v) {
    return ((v % 12) + 12) % 12;
}

// Reads one pass of the progression, then copies it until the section is full. Four bars of four
// beats with "Fmaj7 Am7 C/E:2 G:2" make a pass of 12 beats, so a second Fmaj7 is added at beat 12
// and the pass stops there, since Am7 would start at 16.
std::vector<TimedChord> ReadChords(const SectionSpec& section, int beatsPerBar) {
    std::vector<TimedChord> seq;
    std::istringstream in(section.chords);
    std::string token;
    float at = 0;
    while (in >> token) {
        float beats = static_cast<float>(beatsPerBar);
        std::string symbol = token;
        if (auto colon = token.find(':'); colon != std::string::npos) {
            symbol = token.substr(0, colon);
            try {
                // std::stof throws on text it cannot read; rethrowing as Fail lets the message
                // name the token.
                beats = std::stof(token.substr(colon + 1));
            } catch (...) {
                throw Fail{"bad chord length in \"" + token + "\""};
            }
        }
        TimedChord tc;
        if (!ParseChord(symbol, tc.chord)) throw Fail{"unknown chord \"" + symbol + "\""};
        tc.start = at;
        tc.length = beats;
        at += beats;
        seq.push_back(tc);
    }
    // The progression repeats to fill the section.
    const float total = static_cast<float>(section.bars * beatsPerBar);
    // A pass that takes no time would never move offset forward in the loop below. An empty result
    // is accepted by Sequence only for the Notes and Drums styles.
    if (seq.empty() || at <= 0) return seq;
    std::vector<TimedChord> filled;
    for (float offset = 0; offset < total; offset += at)
        for (TimedChord tc : seq) {
            // tc is a copy, so shifting it leaves the single pass in seq intact for the next
            // round.
            tc.start += offset;
            if (tc.start >= total) break;
            // The last chord is cut at the section's end so that held notes do not run into the
            // next section.
            tc.length = std::min(tc.length, total - tc.start);
            filled.push_back(tc);
        }
    return filled;
}

// The small tolerance absorbs float rounding in step times: beat 3.99995 already counts as the
// chord that starts at 4. A beat outside every chord gets the last one, and null comes back only
// for an empty list.
const TimedChord* ChordAt(const std::vector<TimedChord>& chords, float beat) {
    for (const TimedChord& c : chords)
        if (beat >= c.start - 1e-4f && beat < c.start + c.length - 1e-4f) return &c;
    return chords.empty() ? nullptr : &chords.back();
}

// Maps a pattern character to a MIDI note, or -1 for an unknown one, which the caller turns into
// an error. 'R' and '8' follow the slash bass, while '3', '5' and '7' count from the chord's root,
// so over C/E 'R' plays E and '5' plays G.
int BassNote(const Chord& chord, char degree, int low) {
    // Finds the one note of this pitch class in low..low+11. With low 33 and pitch class 0,
    // Mod12(-33) is 3, giving 36. Only the class matters, so sums such as root + 10 may go past
    // 11.
    auto place = [&](int pc) { return low + Mod12(pc - low); };
    const int root = place(chord.bass);
    auto has = [&](int iv) {
        return std::find(chord.intervals.begin(), chord.intervals.end(), iv) != chord.intervals.end();
    };
    switch (degree) {
        case 'R':
            return root;
        case '8':
            return root + 12;
        case '3':
            // Chords without a third use their second interval instead: the 2 of sus2, the 5 of
            // sus4, the 7 of a power chord.
            return place(chord.root + (has(3) ? 3 : has(4) ? 4 : chord.intervals[1]));
        case '5': {
            const int fifth = place(chord.root + (has(7) ? 7 : has(6) ? 6 : has(8) ? 8 : 7));
            return fifth;
        }
        case '7':
            // A chord with no seventh plays the octave above the bass note instead.
            return has(10) ? place(chord.root + 10) : has(11) ? place(chord.root + 11) : root + 12;
        default:
            return -1;
    }
}

}  // namespace

// Reads a letter, its accidentals, a quality that must match the table exactly, and an optional
// slash bass. The result counts only when this returns true: a bad slash bass is found after root
// and intervals have been written.
bool ParseChord(const std::string& symbol, Chord& out) {
    if (symbol.empty()) return false;
    std::string main = symbol, slash;
    if (auto s = symbol.find('/'); s != std::string::npos) {
        main = symbol.substr(0, s);
        slash = symbol.substr(s + 1);
        if (slash.empty()) return false;
    }
    auto pitchClass = [](const std::string& text, size_t& used) -> int {
        static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};
        if (text.empty() || text[0] < 'A' || text[0] > 'G') return -1;
        int pc = kBase[text[0] - 'A'];
        used = 1;
        // Accidentals add up and wrap around the octave: Bb is 11 - 1 = 10, and Cb is 0 - 1, which
        // Mod12 makes 11.
        while (used < text.size() && (text[used] == '#' || text[used] == 'b'))
            pc += text[used++] == '#' ? 1 : -1;
        return Mod12(pc);
    };
    size_t used = 0;
    const int root = pitchClass(main, used);
    if (root < 0) return false;
    // Semitones above the root, with ninths written as 14. Each entry needs at least two
    // intervals, because BassNote reads the second one when there is no third.
    static const std::map<std::string, std::vector<int>> kQualities = {
        {"", {0, 4, 7}},           {"m", {0, 3, 7}},
        {"7", {0, 4, 7, 10}},      {"maj7", {0, 4, 7, 11}},
        {"m7", {0, 3, 7, 10}},     {"sus2", {0, 2, 7}},
        {"sus4", {0, 5, 7}},       {"7sus4", {0, 5, 7, 10}},
        {"add9", {0, 4, 7, 14}},   {"madd9", {0, 3, 7, 14}},
        {"6", {0, 4, 7, 9}},       {"m6", {0, 3, 7, 9}},
        {"dim", {0, 3, 6}},        {"aug", {0, 4, 8}},
        {"9", {0, 4, 7, 10, 14}},  {"maj9", {0, 4, 7, 11, 14}},
        {"m9", {0, 3, 7, 10, 14}}, {"5", {0, 7}}};
    auto q = kQualities.find(main.substr(used));
    if (q == kQualities.end()) return false;
    out.root = root;
    out.intervals = q->second;
    out.bass = root;
    if (!slash.empty()) {
        size_t u = 0;
        const int b = pitchClass(slash, u);
        // The bass must be a bare note name, so "C/Em" is refused.
        if (b < 0 || u != slash.size()) return false;
        out.bass = b;
    }
    return true;
}

// Moves each chord tone into the twelve semitones from center - 6 to center + 5, so successive
// chords stay close instead of jumping with their roots. F major around 60 becomes 57, 60, 65, an
// inversion with A lowest. The slash bass plays no part. The ascending order matters because Arp
// digits index into it.
std::vector<int> Sequencer::Voice(const Chord& chord, int center) {
    std::vector<int> notes;
    const int lo = center - 6;
    for (int iv : chord.intervals) notes.push_back(lo + Mod12(chord.root + iv - lo));
    std::sort(notes.begin(), notes.end());
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

// Appends to out without clearing it, and sorts the whole list only on success. After a failure,
// notes added before the error are still in out, so use the list only when this returns true.
// Notes with equal start times keep the order in which they were added.
bool Sequencer::Sequence(const Score& score, std::vector<NoteEvent>& out, std::string* error) {
    try {
        const float beat = score.BeatSeconds();
        // Effects: notes in seconds.
        uint32_t eventIndex = 0;
        for (const EffectEvent& e : score.events) {
            NoteEvent base;
            base.instrument = e.instrument;
            base.vel = e.vel;
            base.pan = e.pan;
            base.reverb = e.reverb;
            base.delay = e.delay;
            // An event without a note string is a single tone, with 440 Hz used when no positive
            // frequency is given.
            if (e.notes.empty()) {
                NoteEvent n = base;
                n.start = e.t;
                n.gate = e.dur;
                n.freq = e.freq > 0 ? e.freq : 440.0f;
                n.seed = HashSeed(++eventIndex, 7);
                out.push_back(n);
                continue;
            }
            std::istringstream in(e.notes);
            std::string token;
            float at = e.t;
            while (in >> token) {
                const auto colon = token.find(':');
                // Here each token needs its own length, unlike song melodies, where a length
                // carries over.
                if (colon == std::string::npos) throw Fail{"effect note \"" + token + "\" has no length"};
                float len = 0, vel = 1;
                std::string rest = token.substr(colon + 1);
                // The velocity is cut off first, leaving only the length for stof.
                if (auto a = rest.find('@'); a != std::string::npos) {
                    vel = std::stof(rest.substr(a + 1));
                    rest = rest.substr(0, a);
                }
                len = std::stof(rest);
                const std::string pitch = token.substr(0, colon);
                if (pitch != "r") {
                    const int midi = ParseNoteName(pitch);
                    if (midi < -100) throw Fail{"bad note \"" + pitch + "\""};
                    NoteEvent n = base;
                    n.start = at;
                    n.gate = len;
                    n.freq = MidiToHz(static_cast<float>(midi));
                    n.vel = base.vel * vel;
                    n.seed = HashSeed(++eventIndex, static_cast<uint32_t>(midi));
                    out.push_back(n);
                }
                // Rests advance the time too. With t = 1, "B5:0.07 r:0.1 E6:0.3" starts B5 at 1
                // and E6 at 1.17.
                at += len;
            }
        }

        // Songs: section by section, track by track.
        float sectionStart = 0;  // beats
        for (size_t si = 0; si < score.sections.size(); ++si) {
            const SectionSpec& section = score.sections[si];
            const float sectionBeats = static_cast<float>(section.bars * score.beatsPerBar);
            const std::vector<TimedChord> chords = ReadChords(section, score.beatsPerBar);
            for (size_t ti = 0; ti < score.tracks.size(); ++ti) {
                const TrackSpec& track = score.tracks[ti];
                auto playIt = section.play.find(track.name);
                // A track that the section does not list stays silent there.
                if (playIt == section.play.end()) continue;
                const PartSpec& part = track.parts.at(playIt->second);
                // Each track and section pair has its own generator, so adding notes to one part
                // does not change the timing drawn for another.
                Noise jitter(HashSeed(static_cast<uint32_t>(ti + 1), static_cast<uint32_t>(si + 1)));
                uint32_t noteIndex = 0;
                // The single exit for song notes: it turns beats into seconds and applies jitter,
                // transposition and the track's mix settings. Styles therefore pass plain section
                // beats and untransposed notes.
                auto emit = [&](const std::string& instrument, float startBeat, float gateBeats, int midi,
                                float vel) {
                    NoteEvent n;
                    n.instrument = instrument;
                    float dt = 0, dv = 1;
                    if (track.humanize > 0) {
                        dt = jitter.Uniform(-track.humanize, track.humanize);
                        dv = jitter.Uniform(0.88f, 1.0f);
                    }
                    // Jitter is in seconds, so it is added after the conversion. At 120 bpm, beat
                    // 2 of a section starting at beat 16 falls at 18 * 0.5 = 9 s, plus dt. The
                    // clamp keeps an early draw on the first note from going below zero.
                    n.start = std::max(0.0f, (sectionStart + startBeat) * beat + dt);
                    n.gate = gateBeats * beat;
                    n.freq = MidiToHz(static_cast<float>(midi + part.transpose));
                    n.vel = vel * part.vel * dv;
                    // Decibels to an amplitude factor: -6 dB gives about 0.5.
                    n.gain = std::pow(10.0f, track.gainDb / 20.0f);
                    n.pan = track.pan;
                    n.reverb = track.reverb;
                    n.delay = track.delay;
                    n.seed =
                        HashSeed(HashSeed(static_cast<uint32_t>(ti), static_cast<uint32_t>(si)), ++noteIndex);
                    out.push_back(n);
                };
                // This check is what lets the chord styles below use ChordAt's result without
                // testing for null.
                if (chords.empty() && part.style != PartStyle::Notes && part.style != PartStyle::Drums)
                    throw Fail{"track \"" + track.name + "\" plays chords in a section without any"};
                const int center = ParseNoteName(part.center);
                const int low = ParseNoteName(part.low);

                switch (part.style) {
                    case PartStyle::Hold:
                        for (const TimedChord& c : chords)
                            for (int m : Voice(c.chord, center))
                                emit(track.instrument, c.start, c.length * part.gate, m, 0.8f);
                        break;
                    case PartStyle::Notes: {
                        // The melody repeats when it is shorter than the section.
                        std::istringstream probe(part.notes);
                        std::vector<std::string> tokens;
                        for (std::string t; probe >> t;)
                            if (t != "|") tokens.push_back(t);  // bar lines are for the reader
                        if (tokens.empty()) break;
                        // len lives outside the loop, so a note without a length takes the
                        // previous one: in "A4:2 C5" both last 2 beats. Velocity is reset to 0.8
                        // for each token instead.
                        float at = 0, len = 1;
                        bool progressed = false;
                        for (size_t k = 0; at < sectionBeats - 1e-4f; ++k) {
                            if (k == tokens.size()) {
                                if (!progressed) break;
                                k = 0;
                            }
                            std::string token = tokens[k], pitch = token;
                            float vel = 0.8f;
                            if (auto a = token.find('@'); a != std::string::npos) {
                                vel = std::stof(token.substr(a + 1));
                                token = token.substr(0, a);
                                pitch = token;
                            }
                            if (auto colon = token.find(':'); colon != std::string::npos) {
                                pitch = token.substr(0, colon);
                                len = std::stof(token.substr(colon + 1));
                            }
                            // Besides catching typing errors, this guarantees that at grows on
                            // each round, without which the loop would not end.
                            if (len <= 0) throw Fail{"note \"" + tokens[k] + "\" has no length"};
                            if (pitch != "r") {
                                const int midi = ParseNoteName(pitch);
                                if (midi < -100)
                                    throw Fail{"bad note \"" + pitch + "\" in track " + track.name};
                                // The last note is cut at the section's end before the gate
                                // applies: 4 beats starting at 14 of 16 become 2, held for 1.8 at
                                // gate 0.9.
                                emit(track.instrument, at, std::min(len, sectionBeats - at) * part.gate, midi,
                                     vel);
                            }
                            at += len;
                            progressed = true;
                        }
                        break;
                    }
                    case PartStyle::Arp:
                    case PartStyle::Rhythm:
                    case PartStyle::Bass: {
                        const std::string pattern = Compact(part.pattern);
                        if (pattern.empty()) break;
                        // Rounding absorbs inexact steps: 16 beats at 0.333 give 48.05, hence 48
                        // steps. A shorter pattern repeats through the modulo below.
                        const int steps = static_cast<int>(std::round(sectionBeats / part.step));
                        // Notes are collected first so a '-' can lengthen the previous hit.
                        struct Hit {
                            float start, length, vel;
                            std::vector<int> notes;
                        };
                        std::vector<Hit> hits;
                        for (int k = 0; k < steps; ++k) {
                            const char c = pattern[static_cast<size_t>(k) % pattern.size()];
                            const float at = static_cast<float>(k) * part.step;
                            if (c == '-') {
                                // A '-' before the first hit has nothing to lengthen and is
                                // skipped.
                                if (!hits.empty()) hits.back().length += part.step;
                                continue;
                            }
                            if (c == '.') continue;
                            const TimedChord* tc = ChordAt(chords, at);
                            Hit h{at, part.step, 0.8f, {}};
                            if (part.style == PartStyle::Arp) {
                                if (!std::isdigit(static_cast<unsigned char>(c)))
                                    throw Fail{"arp pattern character '" + std::string(1, c) + "'"};
                                const std::vector<int> tones = Voice(tc->chord, center);
                                const int idx = c - '0';
                                const int n = static_cast<int>(tones.size());
                                // Digits past the last tone continue an octave higher. With tones
                                // 57, 60, 65, digit 4 picks index 1 plus 12, which is 72. Digit 0
                                // is the lowest voiced tone, not necessarily the root.
                                h.notes.push_back(tones[static_cast<size_t>(idx % n)] + 12 * (idx / n));
                            } else if (part.style == PartStyle::Bass) {
                                const int note = BassNote(tc->chord, c, low);
                                if (note < 0)
                                    throw Fail{"bass pattern character '" + std::string(1, c) + "'"};
                                h.notes.push_back(note);
                            } else {
                                h.vel = VelocityOf(c);
                                if (h.vel <= 0)
                                    throw Fail{"rhythm pattern character '" + std::string(1, c) + "'"};
                                h.notes = Voice(tc->chord, center);
                            }
                            hits.push_back(h);
                        }
                        for (const Hit& h : hits) {
                            // A held note stops at the next chord change.
                            const TimedChord* tc = ChordAt(chords, h.start);
                            const float until = tc ? tc->start + tc->length : sectionBeats;
                            // A hit keeps at least one step even if the chord changes sooner. With
                            // steps of 0.5 and a chord ending at beat 4, a 2-beat hit at 3 is cut
                            // to 1, while one at 3.5 keeps 0.5.
                            const float length = std::min(h.length, std::max(part.step, until - h.start));
                            for (int m : h.notes)
                                emit(track.instrument, h.start, length * part.gate, m, h.vel);
                        }
                        break;
                    }
                    case PartStyle::Drums: {
                        const int steps = static_cast<int>(std::round(sectionBeats / part.step));
                        // Each drum's pattern loops on its own length, so a 3-step and a 16-step
                        // pattern can run against each other.
                        for (const auto& [drum, raw] : part.drums) {
                            const std::string pattern = Compact(raw);
                            if (pattern.empty()) continue;
                            for (int k = 0; k < steps; ++k) {
                                const char c = pattern[static_cast<size_t>(k) % pattern.size()];
                                if (c == '.') continue;
                                // Only hits and '.' are valid here; '-' has no velocity and ends
                                // in the error below.
                                const float vel = VelocityOf(c);
                                if (vel <= 0)
                                    throw Fail{"drum pattern character '" + std::string(1, c) + "'"};
                                // Drums have no written pitch, so each hit uses note 60, which the
                                // part's transpose still shifts.
                                emit(drum, static_cast<float>(k) * part.step, part.step * part.gate, 60, vel);
                            }
                        }
                        break;
                    }
                }
            }
            // Moved on only after all tracks are done, since they share the same section start.
            sectionStart += sectionBeats;
        }
    } catch (const Fail& f) {
        if (error) *error = "score \"" + score.name + "\": " + f.what;
        return false;
    } catch (const std::exception& e) {
        if (error) *error = "score \"" + score.name + "\": a number cannot be read (" + e.what() + ")";
        return false;
    }
    // Stable order: by start time, then as written.
    std::stable_sort(out.begin(), out.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.start < b.start; });
    return true;
}

}  // namespace lf::soundgen
