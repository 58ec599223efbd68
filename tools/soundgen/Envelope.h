// Attack-decay-sustain-release envelope of one note, as a function of time since the note began and of
// how long its key was held. Attack rises linearly; decay falls exponentially towards the sustain level;
// release falls from wherever the envelope was at key-up along a soft curve, so notes never click off.
#pragma once

namespace lf::soundgen {

struct EnvelopeShape {
    float attack = 0.005f;  // seconds
    float decay = 0.2f;     // seconds to fall most of the way to sustain
    float sustain = 0.7f;   // 0..1
    float release = 0.2f;   // seconds
};

class Envelope {
public:
    explicit Envelope(const EnvelopeShape& shape) : s_(shape) {}
    // Level 0..1 at time t (seconds) of a note held for gate seconds.
    float Level(float t, float gate) const;
    // Seconds after which the note is silent.
    float Length(float gate) const { return gate + s_.release; }

private:
    float Held(float t) const;
    EnvelopeShape s_;
};

}  // namespace lf::soundgen
