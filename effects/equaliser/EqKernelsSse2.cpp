// The vector forms of the equaliser's per-sample work (EqKernels.h).
//
// The cascade. Left and right sit in neighbouring lanes and every lane
// performs exactly the float operations of BiquadStage::Process in the same
// order, so the result is bit-identical to the plain form (no FMA:
// contraction is off). Speed comes from running the four stages as a
// software pipeline: in one pass each stage works on a different frame, so
// their filter recurrences overlap instead of waiting on each other.
//
// Two kinds of pass, each paying for itself (engine per frame at 512- and
// at 32-frame blocks, instructions and medians of timed runs):
//   one stage per vector  while a ramp glides, every pass stepping the ramp
//                         values, and for settled stretches too short for
//                         the other kind: gliding 201 and 236 instructions,
//                         14.9 and 18.1 ns, instead of 433 and 451, 21.5 and
//                         24.7 ns with the plain version;
//   two stages per vector while settled, with the held targets of two
//                         stages side by side, start and end of the pipeline
//                         included: 80 and 94 instructions, 4.7 and 5.4 ns,
//                         instead of 134 and 164, 8.3 and 10.0 ns with one
//                         stage per vector.
#include "effects/equaliser/EqKernels.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

#include "effects/SseLanes.h"

#define EQ_INLINE inline __attribute__((always_inline))

namespace Zentrice
{

namespace
{
// Stage outputs a later stage has still to take: at most 4 passes old.
constexpr int kRing = 8;
constexpr int kRingMask = kRing - 1;

__m128 LoadPair(const float* p)
{
    return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
}
void StoreLow(float* p, __m128 v)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
}
void StoreHigh(float* p, __m128 v)
{
    _mm_storeh_pi(reinterpret_cast<__m64*>(p), v);
}
__m128 LoadFrame(const float* left, const float* right, int frame)
{
    return _mm_unpacklo_ps(_mm_load_ss(left + frame), _mm_load_ss(right + frame));
}

// Lanes whose float has every exponent bit set: an infinity or a NaN.
__m128i NonFinite(__m128 v)
{
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(v), exponent), exponent);
}
} // namespace

struct EqCascadeSse2
{
    using Stages = BiquadStage* const (&)[kEqStageCount];

    // -----------------------------------------------------------------------
    // One stage per vector. A stage's values: gains and b0 in every lane,
    // b1|b2 and a1|a2 in lane pairs beside the memories they multiply
    // (x1 left, x1 right, x2 left, x2 right; the same for y).
    enum OneStageValue
    {
        kInGain = 0,
        kOutGain,
        kB0,
        kB12,
        kA12,
        kOneStageValues
    };

    template <bool Glide, bool Follow>
    struct OneStagePasses
    {
        __m128 value[kEqStageCount][kOneStageValues];
        __m128 step[kEqStageCount][kOneStageValues];
        __m128 xs[kEqStageCount];
        __m128 ys[kEqStageCount];
        const float* noise[kEqStageCount];
        // Outside the record, so that its values can stay in registers.
        float (*ring)[kRing][2];
        FollowerRun run;
        const float* inL;
        const float* inR;
        float* outL;
        float* outR;
        int n;

        // In pass t stage j works on frame t - j, taking stage j - 1's
        // output of that frame from the ring.
        static constexpr int kDepth = kEqStageCount - 1;

        EQ_INLINE void Load(Stages stages)
        {
            for (int s = 0; s < kEqStageCount; ++s)
            {
                const BiquadStage& stage = *stages[s];
                float v[BiquadStage::kRampCount];
                float d[BiquadStage::kRampCount];
                for (int r = 0; r < BiquadStage::kRampCount; ++r)
                {
                    const LinearRamp& ramp = stage.mRamps[r];
                    // A holding ramp adds -0, which leaves every value unchanged.
                    v[r] = ramp.remaining > 0 ? ramp.current : ramp.target;
                    d[r] = ramp.remaining > 0 ? ramp.increment : -0.0f;
                }
                Pack(value[s], v);
                Pack(step[s], d);
                xs[s] = _mm_movelh_ps(LoadPair(stage.mX1), LoadPair(stage.mX2));
                ys[s] = _mm_movelh_ps(LoadPair(stage.mY1), LoadPair(stage.mY2));
                noise[s] = stage.mNoise.Values() + stage.mNoise.ReadIndex();
            }
        }

        static EQ_INLINE void Pack(__m128 (&out)[kOneStageValues], const float (&v)[BiquadStage::kRampCount])
        {
            out[kInGain] = _mm_set1_ps(v[BiquadStage::kInputGain]);
            out[kOutGain] = _mm_set1_ps(v[BiquadStage::kOutputGain]);
            out[kB0] = _mm_set1_ps(v[BiquadStage::kB0]);
            out[kB12] = _mm_set_ps(v[BiquadStage::kB2], v[BiquadStage::kB2], v[BiquadStage::kB1], v[BiquadStage::kB1]);
            out[kA12] = _mm_set_ps(v[BiquadStage::kA2], v[BiquadStage::kA2], v[BiquadStage::kA1], v[BiquadStage::kA1]);
        }

        // Stage j on one frame: y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2
        // summed left to right, x the signal times the input gain plus noise.
        EQ_INLINE void StageFrame(int j, int frame)
        {
            const __m128 signal =
                j == 0 ? LoadFrame(inL, inR, frame) : LoadPair(ring[j > 0 ? j - 1 : 0][frame & kRingMask]);
            if (Glide)
            {
#pragma GCC unroll 8
                for (int r = 0; r < kOneStageValues; ++r)
                    value[j][r] = _mm_add_ps(value[j][r], step[j][r]);
            }
            const __m128* v = value[j];
            const __m128 x = _mm_add_ps(_mm_mul_ps(v[kInGain], signal), LoadPair(noise[j] + 2 * frame));
            const __m128 bx = _mm_mul_ps(v[kB12], xs[j]);
            const __m128 ay = _mm_mul_ps(v[kA12], ys[j]);
            __m128 y = _mm_add_ps(_mm_mul_ps(v[kB0], x), bx);
            y = _mm_add_ps(y, _mm_movehl_ps(bx, bx));
            y = _mm_sub_ps(y, ay);
            y = _mm_sub_ps(y, _mm_movehl_ps(ay, ay));
            xs[j] = _mm_movelh_ps(x, xs[j]);
            ys[j] = _mm_movelh_ps(y, ys[j]);
            const __m128 result = _mm_mul_ps(y, v[kOutGain]);
            if (j == kEqStageCount - 1)
                Emit(result, frame);
            else
                StoreLow(ring[j][frame & kRingMask], result);
        }

        EQ_INLINE void Emit(__m128 result, int frame)
        {
            const __m128 right = _mm_shuffle_ps(result, result, _MM_SHUFFLE(1, 1, 1, 1));
            _mm_store_ss(outL + frame, result);
            _mm_store_ss(outR + frame, right);
            if (Follow)
                run.Frame(result, right);
        }

        // A pass at the start or end of the pipeline: only the stages that
        // have a frame in it.
        EQ_INLINE void PartialPass(int t)
        {
#pragma GCC unroll 4
            for (int j = kEqStageCount - 1; j >= 0; --j)
            {
                const int frame = t - j;
                if (frame >= 0 && frame < n)
                    StageFrame(j, frame);
            }
        }

        EQ_INLINE void FullPass(int t)
        {
#pragma GCC unroll 4
            for (int j = kEqStageCount - 1; j >= 0; --j)
                StageFrame(j, t - j);
        }

        // Ramp values, memories and noise positions back into the stages.
        EQ_INLINE void Store(Stages stages)
        {
            for (int s = 0; s < kEqStageCount; ++s)
            {
                BiquadStage& stage = *stages[s];
                if (Glide)
                    StoreRamps(stage, value[s]);
                StoreLow(stage.mX1, xs[s]);
                StoreHigh(stage.mX2, xs[s]);
                StoreLow(stage.mY1, ys[s]);
                StoreHigh(stage.mY2, ys[s]);
                stage.mNoise.Advance(2 * n);
            }
        }

        EQ_INLINE void StoreRamps(BiquadStage& stage, const __m128 (&v)[kOneStageValues])
        {
            alignas(16) float lanes[kOneStageValues][4];
            for (int r = 0; r < kOneStageValues; ++r)
                _mm_store_ps(lanes[r], v[r]);
            const float ends[BiquadStage::kRampCount] = {
                lanes[kInGain][0], lanes[kOutGain][0], lanes[kB0][0],  lanes[kB12][0],
                lanes[kB12][2],    lanes[kA12][0],     lanes[kA12][2],
            };
            for (int r = 0; r < BiquadStage::kRampCount; ++r)
            {
                LinearRamp& ramp = stage.mRamps[r];
                if (ramp.remaining > 0)
                {
                    ramp.current = ends[r];
                    ramp.remaining -= n;
                }
            }
        }
    };

    // n frames in which every ramp either glides throughout (Glide) or
    // holds its target, with no noise wrap inside.
    template <bool Glide, bool Follow>
    static void OneStageChunk(Stages stages, const float* inL, const float* inR, float* outL, float* outR, int n,
                              FollowerRun& run)
    {
        alignas(16) float ring[kEqStageCount - 1][kRing][2];
        OneStagePasses<Glide, Follow> p;
        p.ring = ring;
        p.inL = inL;
        p.inR = inR;
        p.outL = outL;
        p.outR = outR;
        p.n = n;
        p.run = run;
        p.Load(stages);
        constexpr int depth = OneStagePasses<Glide, Follow>::kDepth;
        int t = 0;
        for (; t < std::min(depth, n); ++t)
            p.PartialPass(t);
        for (; t < n; ++t)
            p.FullPass(t);
        for (; t < n + depth; ++t)
            p.PartialPass(t);
        p.Store(stages);
        run = p.run;
    }

    // Frames from the start of a block's rest that a chunk can take: it
    // ends where a glide ends or a noise read would wrap.
    static int ChunkFrames(Stages stages, int frames, bool& gliding)
    {
        int n = frames;
        gliding = false;
        for (const BiquadStage* stage : stages)
        {
            n = std::min(n, (EqNoiseTable::kSize - stage->mNoise.ReadIndex()) / 2);
            for (const LinearRamp& ramp : stage->mRamps)
            {
                if (ramp.remaining > 0)
                {
                    gliding = true;
                    n = std::min(n, static_cast<int>(ramp.remaining));
                }
            }
        }
        return n;
    }

    // A block while not settled: chunks of one-stage passes.
    template <bool Follow>
    static void Gliding(Stages stages, const float* inL, const float* inR, float* outL, float* outR, int frames,
                        FollowerRun& run)
    {
        int done = 0;
        while (done < frames)
        {
            bool gliding = false;
            const int n = ChunkFrames(stages, frames - done, gliding);
            if (gliding)
                OneStageChunk<true, Follow>(stages, inL + done, inR + done, outL + done, outR + done, n, run);
            else
                OneStageChunk<false, Follow>(stages, inL + done, inR + done, outL + done, outR + done, n, run);
            done += n;
        }
    }

    // -----------------------------------------------------------------------
    // Two stages per vector: stages 0 and 1 in the first (lanes 0-1 and
    // 2-3), stages 2 and 3 in the second. In pass t stage j works on frame
    // t - Lag(j): a stage sharing the vector of the stage feeding it runs 3
    // frames behind it, so the vector's two halves do not wait on each
    // other's whole filter latency.
    static constexpr int kLag1 = 3;
    static constexpr int kLag2 = 4;
    static constexpr int kLag3 = 7;
    // Shortest stretch the two-stage passes take: their start and end.
    static constexpr int kTwoStageMinimum = kLag3;

    template <bool Follow>
    struct TwoStagePasses
    {
        __m128 v[2][BiquadStage::kRampCount];
        __m128 x1[2], x2[2], y1[2], y2[2];
        // Stage 0's and stage 2's final memories, kept aside at the end.
        __m128 end0[4];
        __m128 end2[4];
        const float* noise[kEqStageCount];
        // Outside the record, so that its values can stay in registers.
        float (*ring)[kRing][2];
        FollowerRun run;
        const float* inL;
        const float* inR;
        float* outL;
        float* outR;

        EQ_INLINE void Load(Stages stages, const float (&held)[2][BiquadStage::kRampCount][4])
        {
            for (int p = 0; p < 2; ++p)
            {
                for (int r = 0; r < BiquadStage::kRampCount; ++r)
                    v[p][r] = _mm_load_ps(held[p][r]);
                const BiquadStage& a = *stages[2 * p];
                const BiquadStage& b = *stages[2 * p + 1];
                x1[p] = LoadBoth(a.mX1, b.mX1);
                x2[p] = LoadBoth(a.mX2, b.mX2);
                y1[p] = LoadBoth(a.mY1, b.mY1);
                y2[p] = LoadBoth(a.mY2, b.mY2);
            }
            for (int s = 0; s < kEqStageCount; ++s)
                noise[s] = stages[s]->mNoise.Values() + stages[s]->mNoise.ReadIndex();
        }

        static EQ_INLINE __m128 LoadBoth(const float* low, const float* high)
        {
            return _mm_loadh_pi(LoadPair(low), reinterpret_cast<const __m64*>(high));
        }
        EQ_INLINE __m64* Slot(int stage, int frame) { return reinterpret_cast<__m64*>(ring[stage][frame & kRingMask]); }
        EQ_INLINE const __m64* NoiseOf(int stage, int frame)
        {
            return reinterpret_cast<const __m64*>(noise[stage] + 2 * frame);
        }
        EQ_INLINE __m128 Input(int t) { return LoadFrame(inL, inR, t); }

        // One pass of vector p: the one-stage step in all four lanes.
        EQ_INLINE __m128 Pass(int p, __m128 signal, __m128 noisePair)
        {
            const __m128 x = _mm_add_ps(_mm_mul_ps(v[p][BiquadStage::kInputGain], signal), noisePair);
            __m128 y = _mm_add_ps(_mm_mul_ps(v[p][BiquadStage::kB0], x), _mm_mul_ps(v[p][BiquadStage::kB1], x1[p]));
            y = _mm_add_ps(y, _mm_mul_ps(v[p][BiquadStage::kB2], x2[p]));
            y = _mm_sub_ps(y, _mm_mul_ps(v[p][BiquadStage::kA1], y1[p]));
            y = _mm_sub_ps(y, _mm_mul_ps(v[p][BiquadStage::kA2], y2[p]));
            x2[p] = x1[p];
            x1[p] = x;
            y2[p] = y1[p];
            y1[p] = y;
            return _mm_mul_ps(y, v[p][BiquadStage::kOutputGain]);
        }

        // Stage 3's frame from the second vector's high half.
        EQ_INLINE void Emit(__m128 result, int frame)
        {
            const __m128 left = _mm_movehl_ps(result, result);
            const __m128 right = _mm_shuffle_ps(result, result, _MM_SHUFFLE(3, 3, 3, 3));
            _mm_store_ss(outL + frame, left);
            _mm_store_ss(outR + frame, right);
            if (Follow)
                run.Frame(left, right);
        }

        // Passes 0 to 6: stage 0 alone for three passes (stage 1's lanes
        // discarded, then loaded from the stage), then stages 0 and 1, and
        // stage 2 from pass 4. Stage 3 then takes its memories.
        EQ_INLINE void Start(Stages stages)
        {
            const __m128 zero = _mm_setzero_ps();
            int t = 0;
#pragma GCC unroll 3
            for (; t < kLag1; ++t)
                _mm_storel_pi(Slot(0, t), Pass(0, Input(t), _mm_loadl_pi(zero, NoiseOf(0, t))));
            LoadHighMemories(0, *stages[1]);
#pragma GCC unroll 4
            for (; t < kLag3; ++t)
            {
                const __m128 signal0 = _mm_loadh_pi(Input(t), Slot(0, t - kLag1));
                const __m128 noise0 = _mm_loadh_pi(_mm_loadl_pi(zero, NoiseOf(0, t)), NoiseOf(1, t - kLag1));
                __m128 signal1 = zero;
                __m128 noise1 = zero;
                const bool second = t >= kLag2;
                if (second)
                {
                    signal1 = _mm_loadl_pi(zero, Slot(1, t - kLag2));
                    noise1 = _mm_loadl_pi(zero, NoiseOf(2, t - kLag2));
                }
                const __m128 result0 = Pass(0, signal0, noise0);
                _mm_storel_pi(Slot(0, t), result0);
                _mm_storeh_pi(Slot(1, t - kLag1), result0);
                if (second)
                    _mm_storel_pi(Slot(2, t - kLag2), Pass(1, signal1, noise1));
            }
            LoadHighMemories(1, *stages[3]);
        }

        EQ_INLINE void LoadHighMemories(int p, const BiquadStage& stage)
        {
            x1[p] = _mm_loadh_pi(x1[p], reinterpret_cast<const __m64*>(stage.mX1));
            x2[p] = _mm_loadh_pi(x2[p], reinterpret_cast<const __m64*>(stage.mX2));
            y1[p] = _mm_loadh_pi(y1[p], reinterpret_cast<const __m64*>(stage.mY1));
            y2[p] = _mm_loadh_pi(y2[p], reinterpret_cast<const __m64*>(stage.mY2));
        }

        // Passes 7 to n - 1: all four stages.
        EQ_INLINE void Full(int n)
        {
            const __m128 zero = _mm_setzero_ps();
            for (int t = kLag3; t < n; ++t)
            {
                const __m128 signal0 = _mm_loadh_pi(Input(t), Slot(0, t - kLag1));
                const __m128 signal1 = _mm_loadh_pi(_mm_loadl_pi(zero, Slot(1, t - kLag2)), Slot(2, t - kLag3));
                const __m128 noise0 = _mm_loadh_pi(_mm_loadl_pi(zero, NoiseOf(0, t)), NoiseOf(1, t - kLag1));
                const __m128 noise1 = _mm_loadh_pi(_mm_loadl_pi(zero, NoiseOf(2, t - kLag2)), NoiseOf(3, t - kLag3));
                const __m128 result0 = Pass(0, signal0, noise0);
                const __m128 result1 = Pass(1, signal1, noise1);
                _mm_storel_pi(Slot(0, t), result0);
                _mm_storeh_pi(Slot(1, t - kLag1), result0);
                _mm_storel_pi(Slot(2, t - kLag2), result1);
                Emit(result1, t - kLag3);
            }
        }

        // Passes n to n + 6: stage 0 is done (its memories kept aside),
        // stage 1 takes three more passes, stage 2 four, stage 3 seven.
        EQ_INLINE void End(int t)
        {
            const __m128 zero = _mm_setzero_ps();
            end0[0] = x1[0];
            end0[1] = x2[0];
            end0[2] = y1[0];
            end0[3] = y2[0];
#pragma GCC unroll 7
            for (int u = 0; u < kLag3; ++u, ++t)
            {
                const bool first = u < kLag1;
                const bool second = u < kLag2;
                __m128 signal0 = zero;
                __m128 noise0 = zero;
                if (first)
                {
                    signal0 = _mm_loadh_pi(zero, Slot(0, t - kLag1));
                    noise0 = _mm_loadh_pi(zero, NoiseOf(1, t - kLag1));
                }
                const __m128 signal1 =
                    _mm_loadh_pi(second ? _mm_loadl_pi(zero, Slot(1, t - kLag2)) : zero, Slot(2, t - kLag3));
                const __m128 noise1 =
                    _mm_loadh_pi(second ? _mm_loadl_pi(zero, NoiseOf(2, t - kLag2)) : zero, NoiseOf(3, t - kLag3));
                if (first)
                    _mm_storeh_pi(Slot(1, t - kLag1), Pass(0, signal0, noise0));
                const __m128 result1 = Pass(1, signal1, noise1);
                if (second)
                    _mm_storel_pi(Slot(2, t - kLag2), result1);
                Emit(result1, t - kLag3);
                if (u == kLag2 - 1)
                {
                    end2[0] = x1[1];
                    end2[1] = x2[1];
                    end2[2] = y1[1];
                    end2[3] = y2[1];
                }
            }
        }

        // Final memories back into the stages, noise positions moved on.
        EQ_INLINE void Store(Stages stages, int n)
        {
            BiquadStage& s0 = *stages[0];
            BiquadStage& s1 = *stages[1];
            BiquadStage& s2 = *stages[2];
            BiquadStage& s3 = *stages[3];
            StoreLow(s0.mX1, end0[0]);
            StoreLow(s0.mX2, end0[1]);
            StoreLow(s0.mY1, end0[2]);
            StoreLow(s0.mY2, end0[3]);
            StoreHigh(s1.mX1, x1[0]);
            StoreHigh(s1.mX2, x2[0]);
            StoreHigh(s1.mY1, y1[0]);
            StoreHigh(s1.mY2, y2[0]);
            StoreLow(s2.mX1, end2[0]);
            StoreLow(s2.mX2, end2[1]);
            StoreLow(s2.mY1, end2[2]);
            StoreLow(s2.mY2, end2[3]);
            StoreHigh(s3.mX1, x1[1]);
            StoreHigh(s3.mX2, x2[1]);
            StoreHigh(s3.mY1, y1[1]);
            StoreHigh(s3.mY2, y2[1]);
            for (BiquadStage* stage : stages)
                stage->mNoise.Advance(2 * n);
        }

        // Every final memory finite, tested in the registers that hold
        // them: stage 0's and 2's in the low halves, 1's and 3's in the high.
        EQ_INLINE bool Finite()
        {
            const __m128 held[16] = {end0[0], end0[1], end0[2], end0[3], x1[0], x2[0], y1[0], y2[0],
                                     end2[0], end2[1], end2[2], end2[3], x1[1], x2[1], y1[1], y2[1]};
            __m128i special = _mm_setzero_si128();
            for (int k = 0; k < 16; k += 2)
            {
                const __m128 both =
                    k % 8 < 4 ? _mm_movelh_ps(held[k], held[k + 1]) : _mm_movehl_ps(held[k + 1], held[k]);
                special = _mm_or_si128(special, NonFinite(both));
            }
            return _mm_movemask_epi8(special) == 0;
        }
    };

    // Four settled stages over n >= 7 frames with no noise wrap inside.
    // Lanes of a stage with no frame in a pass compute from zeros and are
    // discarded, so every kept lane performs exactly the per-frame
    // operations in order. Returns true when the memories are finite.
    template <bool Follow>
    static EQ_INLINE bool TwoStageRun(Stages stages, const float (&held)[2][BiquadStage::kRampCount][4],
                                      const float* inL, const float* inR, float* outL, float* outR, int n,
                                      FollowerRun& run)
    {
        alignas(16) float ring[kEqStageCount - 1][kRing][2];
        TwoStagePasses<Follow> p;
        p.ring = ring;
        p.inL = inL;
        p.inR = inR;
        p.outL = outL;
        p.outR = outR;
        p.run = run;
        p.Load(stages, held);
        p.Start(stages);
        p.Full(n);
        // The end's ring and noise addresses are computed afresh from n:
        // derived from the loop's, they would be kept live in every pass.
        int t = n;
        __asm__("" : "+r"(t));
        p.End(t);
        run = p.run;
        p.Store(stages, n);
        return p.Finite();
    }

    // Frames the four stages can run before a noise read would wrap.
    static int FramesBeforeWrap(Stages stages)
    {
        int n = EqNoiseTable::kSize;
        for (const BiquadStage* stage : stages)
            n = std::min(n, (EqNoiseTable::kSize - stage->mNoise.ReadIndex()) / 2);
        return n;
    }

    // A settled block: two-stage passes up to each noise wrap, one-stage
    // passes for a stretch too short for them. Returns true when the
    // memories are known finite at the end, false when they have to be
    // tested.
    template <bool Follow>
    static EQ_INLINE bool Settled(Stages stages, const EqCascadeCache& cache, const float* inL, const float* inR,
                                  float* outL, float* outR, int frames, FollowerRun& run)
    {
        int done = 0;
        bool finite = false;
        while (done < frames)
        {
            const int n = std::min(frames - done, FramesBeforeWrap(stages));
            if (n >= kTwoStageMinimum)
            {
                finite =
                    TwoStageRun<Follow>(stages, cache.held, inL + done, inR + done, outL + done, outR + done, n, run);
            }
            else
            {
                OneStageChunk<false, Follow>(stages, inL + done, inR + done, outL + done, outR + done, n, run);
                finite = false;
            }
            done += n;
        }
        return finite;
    }

    // After a block with glides: when none glides any more, packs the
    // targets for the settled passes.
    static void SettleIfDone(Stages stages, EqCascadeCache& cache)
    {
        for (const BiquadStage* stage : stages)
        {
            if (stage->Gliding())
                return;
        }
        for (int p = 0; p < 2; ++p)
        {
            const BiquadStage& a = *stages[2 * p];
            const BiquadStage& b = *stages[2 * p + 1];
            for (int r = 0; r < BiquadStage::kRampCount; ++r)
            {
                cache.held[p][r][0] = cache.held[p][r][1] = a.mRamps[r].target;
                cache.held[p][r][2] = cache.held[p][r][3] = b.mRamps[r].target;
            }
        }
        cache.settled = true;
    }

    // True when every filter memory of the stages is finite: one test of
    // the exponent bits per vector of memories.
    static bool MemoriesFinite(Stages stages)
    {
        __m128i special = _mm_setzero_si128();
        for (const BiquadStage* stage : stages)
        {
            special = _mm_or_si128(special, NonFinite(_mm_movelh_ps(LoadPair(stage->mX1), LoadPair(stage->mX2))));
            special = _mm_or_si128(special, NonFinite(_mm_movelh_ps(LoadPair(stage->mY1), LoadPair(stage->mY2))));
        }
        return _mm_movemask_epi8(special) == 0;
    }

    template <bool Follow>
    static bool Run(Stages stages, EqCascadeCache& cache, const float* inL, const float* inR, float* outL, float* outR,
                    int frames, FollowerRun& run)
    {
        if (cache.settled)
            return Settled<Follow>(stages, cache, inL, inR, outL, outR, frames, run);
        Gliding<Follow>(stages, inL, inR, outL, outR, frames, run);
        SettleIfDone(stages, cache);
        return false;
    }
};

bool RunCascadeSse2(BiquadStage* const (&stages)[kEqStageCount], EqCascadeCache& cache, const float* inL,
                    const float* inR, float* outL, float* outR, int frames, LevelFollower* follower)
{
    bool finite = false;
    if (frames > 0 && follower)
    {
        FollowerRun run(*follower);
        finite = EqCascadeSse2::Run<true>(stages, cache, inL, inR, outL, outR, frames, run);
        follower->Finish(run.State(), outL, outR, frames);
    }
    else if (frames > 0)
    {
        FollowerRun unused;
        finite = EqCascadeSse2::Run<false>(stages, cache, inL, inR, outL, outR, frames, unused);
    }
    return finite || EqCascadeSse2::MemoriesFinite(stages);
}

float LargestMagnitudeSse2(const float* a, const float* b, int frames)
{
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    // max(m, acc) keeps acc when m is NaN, as "if (m > peak)" does.
    __m128 acc = _mm_setzero_ps();
    int i = 0;
    for (; i + 4 <= frames; i += 4)
    {
        acc = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(a + i), magnitudeMask), acc);
        acc = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + i), magnitudeMask), acc);
    }
    const float peak = LargestLane(acc);
    // The frames left over after the groups of four, one by one.
    const float rest = LargestMagnitudePlain(a + i, b + i, frames - i);
    return rest > peak ? rest : peak;
}

} // namespace Zentrice
