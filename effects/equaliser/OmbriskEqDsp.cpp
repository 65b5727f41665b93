#include "effects/equaliser/OmbriskEqDsp.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <emmintrin.h>

namespace Zentrice
{

namespace
{
// Tables filled in this process; equalisers may be created on any thread.
std::atomic<std::uint32_t> gFilledNoiseTables{ 0 };
} // namespace

EqNoiseTable::EqNoiseTable()
{
    // 32-bit linear congruential generator, scaled to about ±1e-7.
    std::uint32_t state = static_cast<std::uint32_t>(mState);
    for (float& value : mValues)
    {
        state = state * 1664525u + 1013904223u;
        value = static_cast<float>(static_cast<std::int32_t>(state)) * 4.656612927e-17f;
    }
    mState = static_cast<std::int32_t>(state);

    // Unsigned: the count may wrap after 2^32 tables and the start position
    // stays (count × 256) mod 4096.
    const std::uint32_t count = gFilledNoiseTables.fetch_add(1, std::memory_order_relaxed);
    mReadIndex = static_cast<std::int32_t>((count * static_cast<std::uint32_t>(kStartSpacing)) % kSize);
}

BiquadStage::BiquadStage()
{
    ClearMemories();
    mRamps[kInputGain].Start(1.0f);
    mRamps[kOutputGain].Start(1.0f);
    for (int r = kB0; r <= kA2; ++r)
        mRamps[r].Start(0.0f);
}

void BiquadStage::SetCoefficients(const float coefficients[5])
{
    for (int k = 0; k < 5; ++k)
    {
        if (!std::isfinite(coefficients[k]))
            return;
    }
    for (int k = 0; k < 5; ++k)
    {
        if (mDesigned)
            mRamps[kB0 + k].Start(coefficients[k]);
        else
            mRamps[kB0 + k].Land(coefficients[k]);
    }
    mDesigned = true;
}

void BiquadStage::StartRamp(int ramp, float target)
{
    if (ramp >= 0 && ramp < kRampCount)
        mRamps[ramp].Start(target);
}

bool BiquadStage::MemoriesFinite() const
{
    for (int c = 0; c < 2; ++c)
    {
        if (!std::isfinite(mX1[c]) || !std::isfinite(mX2[c]) || !std::isfinite(mY1[c]) || !std::isfinite(mY2[c]))
            return false;
    }
    return true;
}

void BiquadStage::ClearMemories()
{
    for (int c = 0; c < 2; ++c)
    {
        mX1[c] = kMemoryStart;
        mX2[c] = kMemoryStart;
        mY1[c] = kMemoryStart;
        mY2[c] = kMemoryStart;
    }
}

// Runs N stages in series over a block in one pass. Left and right sit in
// lanes 0 and 1 of each vector and every lane performs exactly the float
// operations of the per-frame algorithm in the same order, so the result is
// bit-identical to plain scalar code (no FMA: contraction is off).
struct StageKernel
{
    // follow, when given, steps over every output frame in order.
    template <int N>
    static void Run(BiquadStage* const* stages, const float* inL, const float* inR, float* outL, float* outR,
                    int frames, FollowerRun* follow = nullptr)
    {
        int done = 0;
        while (done < frames)
        {
            // A chunk ends where a glide ends or a noise read would wrap, so
            // inside it every ramp is either gliding or holding its target.
            int n = frames - done;
            bool gliding = false;
            for (int s = 0; s < N; ++s)
            {
                const BiquadStage& stage = *stages[s];
                n = std::min(n, (EqNoiseTable::kSize - stage.mNoise.ReadIndex()) / 2);
                for (const LinearRamp& ramp : stage.mRamps)
                {
                    if (ramp.remaining > 0)
                    {
                        gliding = true;
                        n = std::min(n, static_cast<int>(ramp.remaining));
                    }
                }
            }
            const float* l = inL + done;
            const float* r = inR + done;
            if (follow)
            {
                if (gliding)
                    Chunk<N, true, true>(stages, l, r, outL + done, outR + done, n, follow);
                else
                    Chunk<N, false, true>(stages, l, r, outL + done, outR + done, n, follow);
            }
            else
            {
                if (gliding)
                    Chunk<N, true, false>(stages, l, r, outL + done, outR + done, n, nullptr);
                else
                    Chunk<N, false, false>(stages, l, r, outL + done, outR + done, n, nullptr);
            }
            done += n;
        }
    }

    // True when every filter memory of the n stages is finite: one test of
    // the exponent bits per vector of memories, once per block.
    static bool MemoriesFinite(const BiquadStage* stages, int n)
    {
        const __m128i exponent = _mm_set1_epi32(0x7F800000);
        __m128i special = _mm_setzero_si128();
        for (int s = 0; s < n; ++s)
        {
            const BiquadStage& stage = stages[s];
            const __m128 x = _mm_movelh_ps(LoadPair(stage.mX1), LoadPair(stage.mX2));
            const __m128 y = _mm_movelh_ps(LoadPair(stage.mY1), LoadPair(stage.mY2));
            // All exponent bits set: an infinity or a NaN.
            special = _mm_or_si128(special, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(x), exponent), exponent));
            special = _mm_or_si128(special, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(y), exponent), exponent));
        }
        return _mm_movemask_epi8(special) == 0;
    }

private:
    // Ramp values as the kernel holds them: gains and b0 in every lane,
    // b1|b2 and a1|a2 in lane pairs beside the memories they multiply.
    // Stage outputs a later stage has still to take: at most 4 passes old.
    static constexpr int kRing = 8;
    static constexpr int kRingMask = kRing - 1;

    // Frames stage j runs behind the first stage. Four stages run two to a
    // vector (0 with 1, 2 with 3); a stage that shares the vector of the
    // stage feeding it runs 3 frames behind it, so the vector's passes do
    // not wait on each other's whole filter latency.
    template <int N>
    static constexpr int Lag(int j)
    {
        if constexpr (N == 4)
            return j == 0 ? 0 : j == 1 ? 3 : j == 2 ? 4 : 7;
        else
            return j;
    }

    enum PackedRamp
    {
        kPackedInGain = 0,
        kPackedOutGain,
        kPackedB0,
        kPackedB12,
        kPackedA12,
        kPackedCount
    };

    template <int N, bool Glide, bool Follow>
    static void Chunk(BiquadStage* const* stages, const float* inL, const float* inR, float* outL, float* outR,
                      int n, FollowerRun* follow)
    {
        constexpr int P = kPackedCount;
        __m128 value[N][P];
        __m128 step[N][P];
        __m128 xs[N]; // x1 left, x1 right, x2 left, x2 right
        __m128 ys[N]; // y1 left, y1 right, y2 left, y2 right
        const float* noise[N];
        const __m128 zero = _mm_setzero_ps();

        for (int s = 0; s < N; ++s)
        {
            BiquadStage& stage = *stages[s];
            float v[BiquadStage::kRampCount];
            float d[BiquadStage::kRampCount];
            for (int r = 0; r < BiquadStage::kRampCount; ++r)
            {
                const LinearRamp& ramp = stage.mRamps[r];
                // A holding ramp adds -0, which leaves every value unchanged.
                v[r] = ramp.remaining > 0 ? ramp.current : ramp.target;
                d[r] = ramp.remaining > 0 ? ramp.increment : -0.0f;
            }
            value[s][kPackedInGain] = _mm_set1_ps(v[BiquadStage::kInputGain]);
            value[s][kPackedOutGain] = _mm_set1_ps(v[BiquadStage::kOutputGain]);
            value[s][kPackedB0] = _mm_set1_ps(v[BiquadStage::kB0]);
            value[s][kPackedB12] = _mm_set_ps(v[BiquadStage::kB2], v[BiquadStage::kB2], v[BiquadStage::kB1], v[BiquadStage::kB1]);
            value[s][kPackedA12] = _mm_set_ps(v[BiquadStage::kA2], v[BiquadStage::kA2], v[BiquadStage::kA1], v[BiquadStage::kA1]);
            step[s][kPackedInGain] = _mm_set1_ps(d[BiquadStage::kInputGain]);
            step[s][kPackedOutGain] = _mm_set1_ps(d[BiquadStage::kOutputGain]);
            step[s][kPackedB0] = _mm_set1_ps(d[BiquadStage::kB0]);
            step[s][kPackedB12] = _mm_set_ps(d[BiquadStage::kB2], d[BiquadStage::kB2], d[BiquadStage::kB1], d[BiquadStage::kB1]);
            step[s][kPackedA12] = _mm_set_ps(d[BiquadStage::kA2], d[BiquadStage::kA2], d[BiquadStage::kA1], d[BiquadStage::kA1]);
            xs[s] = _mm_movelh_ps(LoadPair(stage.mX1), LoadPair(stage.mX2));
            ys[s] = _mm_movelh_ps(LoadPair(stage.mY1), LoadPair(stage.mY2));
            noise[s] = stage.mNoise.Values() + stage.mNoise.ReadIndex();
        }

        // Software pipeline: in pass t stage j works on frame t - Lag(j),
        // taking stage j - 1's output of that frame from a ring of its
        // recent outputs. The stages of one pass do not wait on each other,
        // so their filter recurrences overlap.
        alignas(16) float ring[N][kRing][2];
        FollowerRun run = Follow ? *follow : FollowerRun();
        auto stageFrame = [&](int j, int frame) __attribute__((always_inline)) {
            const __m128 signal =
                j == 0 ? _mm_unpacklo_ps(_mm_load_ss(inL + frame), _mm_load_ss(inR + frame))
                       : _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(ring[j > 0 ? j - 1 : 0][frame & kRingMask]));
            if (Glide)
            {
#pragma GCC unroll 8
                for (int r = 0; r < P; ++r)
                    value[j][r] = _mm_add_ps(value[j][r], step[j][r]);
            }
            const __m128 noisePair = _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(noise[j] + 2 * frame));
            const __m128 x = _mm_add_ps(_mm_mul_ps(value[j][kPackedInGain], signal), noisePair);
            // y = b0·x + b1·x1 + b2·x2 − a1·y1 − a2·y2, summed left to right.
            const __m128 bx = _mm_mul_ps(value[j][kPackedB12], xs[j]);
            const __m128 ay = _mm_mul_ps(value[j][kPackedA12], ys[j]);
            __m128 y = _mm_add_ps(_mm_mul_ps(value[j][kPackedB0], x), bx);
            y = _mm_add_ps(y, _mm_movehl_ps(bx, bx));
            y = _mm_sub_ps(y, ay);
            y = _mm_sub_ps(y, _mm_movehl_ps(ay, ay));
            xs[j] = _mm_movelh_ps(x, xs[j]);
            ys[j] = _mm_movelh_ps(y, ys[j]);
            const __m128 result = _mm_mul_ps(y, value[j][kPackedOutGain]);
            if (j == N - 1)
            {
                const __m128 right = _mm_shuffle_ps(result, result, _MM_SHUFFLE(1, 1, 1, 1));
                _mm_store_ss(outL + frame, result);
                _mm_store_ss(outR + frame, right);
                if (Follow)
                    run.Frame(result, right);
            }
            else
            {
                StorePair(ring[j][frame & kRingMask], result);
            }
        };
        // Stages from last to first, as in every pass.
        auto partialPass = [&](int t) {
#pragma GCC unroll 4
            for (int j = N - 1; j >= 0; --j)
            {
                const int frame = t - Lag<N>(j);
                if (frame >= 0 && frame < n)
                    stageFrame(j, frame);
            }
        };

        constexpr int depth = Lag<N>(N - 1);
        int t = 0;
        for (; t < depth; ++t)
            partialPass(t);
        // Gliding values would not stay in registers two stages to a vector:
        // glides (512 frames after a change) take the one-stage passes.
        if constexpr (N == 4 && !Glide)
        {
            if (t < n)
                t = PairedPasses<Follow>(value, xs, ys, ring, noise, run, inL, inR, outL, outR, t, n);
        }
        else
        {
            for (; t < n; ++t)
            {
#pragma GCC unroll 4
                for (int j = N - 1; j >= 0; --j)
                    stageFrame(j, t - Lag<N>(j));
            }
        }
        for (; t < n + depth; ++t)
            partialPass(t);
        if (Follow)
            *follow = run;

        for (int s = 0; s < N; ++s)
        {
            BiquadStage& stage = *stages[s];
            if (Glide)
            {
                alignas(16) float lanes[P][4];
                for (int r = 0; r < P; ++r)
                    _mm_store_ps(lanes[r], value[s][r]);
                const float ends[BiquadStage::kRampCount] = {
                    lanes[kPackedInGain][0], lanes[kPackedOutGain][0], lanes[kPackedB0][0], lanes[kPackedB12][0],
                    lanes[kPackedB12][2],    lanes[kPackedA12][0],     lanes[kPackedA12][2],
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
            StorePair(stage.mX1, xs[s]);
            _mm_storeh_pi(reinterpret_cast<__m64*>(stage.mX2), xs[s]);
            StorePair(stage.mY1, ys[s]);
            _mm_storeh_pi(reinterpret_cast<__m64*>(stage.mY2), ys[s]);
            stage.mNoise.Advance(2 * n);
        }
    }

    // The full passes of four stages with two stages per vector: stages 0
    // and 1 in the first (lanes 0-1 and 2-3), stages 2 and 3 in the second,
    // each lane doing the per-stage operations of its stage and channel in
    // the same order. In pass t stage j works on frame t - Lag(j), as above.
    // Only for holding ramps, whose values stay as they are; the memories
    // are packed on entry and unpacked on return, ready for the final
    // partial passes. Returns n.
    // The values of one pass of two stages side by side, in the two-stage
    // layout: each a vector of the two stages' lanes.
    enum PassValue
    {
        kIn = 0,
        kOut,
        kB0,
        kB1,
        kB2,
        kA1,
        kA2,
        kPassValues
    };

    // One pass of a vector of stages: y = b0·x + b1·x1 + b2·x2 − a1·y1 −
    // a2·y2 summed left to right, x the signal times the input gain plus the
    // noise; the memories move on one frame; returns y times the output gain.
    static inline __attribute__((always_inline)) __m128 Pass(const __m128 (&v)[kPassValues], __m128 signal,
                                                             __m128 noise, __m128& x1, __m128& x2, __m128& y1,
                                                             __m128& y2)
    {
        const __m128 x = _mm_add_ps(_mm_mul_ps(v[kIn], signal), noise);
        __m128 y = _mm_add_ps(_mm_mul_ps(v[kB0], x), _mm_mul_ps(v[kB1], x1));
        y = _mm_add_ps(y, _mm_mul_ps(v[kB2], x2));
        y = _mm_sub_ps(y, _mm_mul_ps(v[kA1], y1));
        y = _mm_sub_ps(y, _mm_mul_ps(v[kA2], y2));
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return _mm_mul_ps(y, v[kOut]);
    }

    template <bool Follow>
    static int PairedPasses(const __m128 (&value)[4][kPackedCount], __m128 (&xs)[4], __m128 (&ys)[4],
                            float (&ring)[4][kRing][2], const float* const (&noise)[4], FollowerRun& follow, const float* inL, const float* inR, float* outL, float* outR,
                            int t, int n)
    {
        // In registers for the loop: the follower's state is a serial chain.
        FollowerRun run = follow;
        __m128 v[2][kPassValues];
        __m128 x1[2], x2[2], y1[2], y2[2];
        // Broadcast values: a's lanes 0-1 beside b's; pairs: the low half
        // of a and b for the first of the pair, the high half for the second.
        auto pack = [](__m128(&out)[kPassValues], const __m128(&a)[kPackedCount], const __m128(&b)[kPackedCount]) {
            out[kIn] = _mm_movelh_ps(a[kPackedInGain], b[kPackedInGain]);
            out[kOut] = _mm_movelh_ps(a[kPackedOutGain], b[kPackedOutGain]);
            out[kB0] = _mm_movelh_ps(a[kPackedB0], b[kPackedB0]);
            out[kB1] = _mm_movelh_ps(a[kPackedB12], b[kPackedB12]);
            out[kB2] = _mm_movehl_ps(b[kPackedB12], a[kPackedB12]);
            out[kA1] = _mm_movelh_ps(a[kPackedA12], b[kPackedA12]);
            out[kA2] = _mm_movehl_ps(b[kPackedA12], a[kPackedA12]);
        };
        for (int p = 0; p < 2; ++p)
        {
            const int a = 2 * p;
            const int b = a + 1;
            pack(v[p], value[a], value[b]);
            x1[p] = _mm_movelh_ps(xs[a], xs[b]);
            x2[p] = _mm_movehl_ps(xs[b], xs[a]);
            y1[p] = _mm_movelh_ps(ys[a], ys[b]);
            y2[p] = _mm_movehl_ps(ys[b], ys[a]);
        }
        const __m128 zero = _mm_setzero_ps();
        auto slot = [&](int stage, int frame) { return reinterpret_cast<__m64*>(ring[stage][frame & kRingMask]); };
        constexpr int lag1 = Lag<4>(1);
        constexpr int lag2 = Lag<4>(2);
        constexpr int lag3 = Lag<4>(3);

        for (; t < n; ++t)
        {
            const __m128 input = _mm_unpacklo_ps(_mm_load_ss(inL + t), _mm_load_ss(inR + t));
            const __m128 signal[2] = {
                _mm_loadh_pi(input, slot(0, t - lag1)),
                _mm_loadh_pi(_mm_loadl_pi(zero, slot(1, t - lag2)), slot(2, t - lag3)),
            };
            __m128 result[2];
#pragma GCC unroll 2
            for (int p = 0; p < 2; ++p)
            {
                const int a = 2 * p;
                const __m128 noisePair = _mm_loadh_pi(
                    _mm_loadl_pi(zero, reinterpret_cast<const __m64*>(noise[a] + 2 * (t - Lag<4>(a)))),
                    reinterpret_cast<const __m64*>(noise[a + 1] + 2 * (t - Lag<4>(a + 1))));
                result[p] = Pass(v[p], signal[p], noisePair, x1[p], x2[p], y1[p], y2[p]);
            }
            _mm_storel_pi(slot(0, t), result[0]);
            _mm_storeh_pi(slot(1, t - lag1), result[0]);
            _mm_storel_pi(slot(2, t - lag2), result[1]);
            // Stage 3's frame sits in the second vector's high half.
            const __m128 left = _mm_movehl_ps(result[1], result[1]);
            const __m128 right = _mm_shuffle_ps(result[1], result[1], _MM_SHUFFLE(3, 3, 3, 3));
            _mm_store_ss(outL + t - lag3, left);
            _mm_store_ss(outR + t - lag3, right);
            if (Follow)
                run.Frame(left, right);
        }

        for (int p = 0; p < 2; ++p)
        {
            const int a = 2 * p;
            const int b = a + 1;
            xs[a] = _mm_movelh_ps(x1[p], x2[p]);
            xs[b] = _mm_movehl_ps(x2[p], x1[p]);
            ys[a] = _mm_movelh_ps(y1[p], y2[p]);
            ys[b] = _mm_movehl_ps(y2[p], y1[p]);
        }
        follow = run;
        return t;
    }

public:
    // Ramp slots of the packed two-stage layout, as PairedPasses orders them.
    static constexpr int kPackedPairCount = kPassValues;

    // The holding values of stages a and b in the two-stage layout: a in
    // lanes 0-1, b in lanes 2-3.
    static void PackSettled(const BiquadStage& a, const BiquadStage& b, float (&out)[kPackedPairCount][4])
    {
        for (int r = 0; r < kPackedPairCount; ++r)
        {
            out[r][0] = out[r][1] = a.mRamps[r].target;
            out[r][2] = out[r][3] = b.mRamps[r].target;
        }
    }

    // Frames the four stages can run before a noise read would wrap.
    static int FramesBeforeWrap(BiquadStage* const* stages, int n)
    {
        for (int s = 0; s < 4; ++s)
            n = std::min(n, (EqNoiseTable::kSize - stages[s]->mNoise.ReadIndex()) / 2);
        return n;
    }

    // Shortest run the settled two-stage passes take: their start and end
    // need 7 frames.
    static constexpr int kSettledMinimum = 7;

    // Four settled stages over n >= 7 frames (no noise wrap inside), two
    // stages per vector for every pass, the start and end of the pipeline
    // included. Lanes of a stage with no frame in a pass compute from zeros
    // and are discarded: a stage's memories are taken back from the stage
    // (start) or kept aside (end), so every kept lane performs exactly the
    // per-frame operations in order.
    template <bool Follow>
    static bool SettledRun(BiquadStage* const* stages, const float (&packed)[2][kPackedPairCount][4], const float* inL,
                           const float* inR, float* outL, float* outR, int n, FollowerRun* follow)
    {
        FollowerRun run = Follow ? *follow : FollowerRun();
        const __m128 zero = _mm_setzero_ps();
        __m128 v[2][kPackedPairCount];
        __m128 x1[2], x2[2], y1[2], y2[2];
        auto loadBoth = [&](const float* low, const float* high) {
            return _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(low)),
                                reinterpret_cast<const __m64*>(high));
        };
        for (int p = 0; p < 2; ++p)
        {
            for (int r = 0; r < kPackedPairCount; ++r)
                v[p][r] = _mm_load_ps(packed[p][r]);
            const BiquadStage& a = *stages[2 * p];
            const BiquadStage& b = *stages[2 * p + 1];
            x1[p] = loadBoth(a.mX1, b.mX1);
            x2[p] = loadBoth(a.mX2, b.mX2);
            y1[p] = loadBoth(a.mY1, b.mY1);
            y2[p] = loadBoth(a.mY2, b.mY2);
        }
        const float* noise[4];
        for (int s = 0; s < 4; ++s)
            noise[s] = stages[s]->mNoise.Values() + stages[s]->mNoise.ReadIndex();

        alignas(16) float ring[3][kRing][2];
        auto slot = [&](int stage, int frame) { return reinterpret_cast<__m64*>(ring[stage][frame & kRingMask]); };
        auto noiseOf = [&](int stage, int frame) { return reinterpret_cast<const __m64*>(noise[stage] + 2 * frame); };
        constexpr int lag1 = Lag<4>(1);
        constexpr int lag2 = Lag<4>(2);
        constexpr int lag3 = Lag<4>(3);

        // One pass of vector p.
        auto pass = [&](int p, __m128 signal, __m128 noisePair) __attribute__((always_inline)) {
            return Pass(v[p], signal, noisePair, x1[p], x2[p], y1[p], y2[p]);
        };
        auto input = [&](int t) { return _mm_unpacklo_ps(_mm_load_ss(inL + t), _mm_load_ss(inR + t)); };
        // Stage 3's frame from the second vector's high half.
        auto emit = [&](__m128 result, int frame) __attribute__((always_inline)) {
            const __m128 left = _mm_movehl_ps(result, result);
            const __m128 right = _mm_shuffle_ps(result, result, _MM_SHUFFLE(3, 3, 3, 3));
            _mm_store_ss(outL + frame, left);
            _mm_store_ss(outR + frame, right);
            if (Follow)
                run.Frame(left, right);
        };

        // Start: stage 0 alone for three passes (stage 1's lanes discarded,
        // then reloaded), then stages 0 and 1, and stage 2 from pass 4.
        int t = 0;
#pragma GCC unroll 3
        for (; t < lag1; ++t)
            _mm_storel_pi(slot(0, t), pass(0, input(t), _mm_loadl_pi(zero, noiseOf(0, t))));
        x1[0] = _mm_loadh_pi(x1[0], reinterpret_cast<const __m64*>(stages[1]->mX1));
        x2[0] = _mm_loadh_pi(x2[0], reinterpret_cast<const __m64*>(stages[1]->mX2));
        y1[0] = _mm_loadh_pi(y1[0], reinterpret_cast<const __m64*>(stages[1]->mY1));
        y2[0] = _mm_loadh_pi(y2[0], reinterpret_cast<const __m64*>(stages[1]->mY2));
#pragma GCC unroll 4
        for (; t < lag3; ++t)
        {
            const __m128 signal0 = _mm_loadh_pi(input(t), slot(0, t - lag1));
            const __m128 noise0 = _mm_loadh_pi(_mm_loadl_pi(zero, noiseOf(0, t)), noiseOf(1, t - lag1));
            __m128 signal1 = zero;
            __m128 noise1 = zero;
            const bool second = t >= lag2;
            if (second)
            {
                signal1 = _mm_loadl_pi(zero, slot(1, t - lag2));
                noise1 = _mm_loadl_pi(zero, noiseOf(2, t - lag2));
            }
            const __m128 result0 = pass(0, signal0, noise0);
            _mm_storel_pi(slot(0, t), result0);
            _mm_storeh_pi(slot(1, t - lag1), result0);
            if (second)
                _mm_storel_pi(slot(2, t - lag2), pass(1, signal1, noise1));
        }
        // Stage 3 starts from its own memories.
        x1[1] = _mm_loadh_pi(x1[1], reinterpret_cast<const __m64*>(stages[3]->mX1));
        x2[1] = _mm_loadh_pi(x2[1], reinterpret_cast<const __m64*>(stages[3]->mX2));
        y1[1] = _mm_loadh_pi(y1[1], reinterpret_cast<const __m64*>(stages[3]->mY1));
        y2[1] = _mm_loadh_pi(y2[1], reinterpret_cast<const __m64*>(stages[3]->mY2));

        for (; t < n; ++t)
        {
            const __m128 signal0 = _mm_loadh_pi(input(t), slot(0, t - lag1));
            const __m128 signal1 = _mm_loadh_pi(_mm_loadl_pi(zero, slot(1, t - lag2)), slot(2, t - lag3));
            const __m128 noise0 = _mm_loadh_pi(_mm_loadl_pi(zero, noiseOf(0, t)), noiseOf(1, t - lag1));
            const __m128 noise1 = _mm_loadh_pi(_mm_loadl_pi(zero, noiseOf(2, t - lag2)), noiseOf(3, t - lag3));
            const __m128 result0 = pass(0, signal0, noise0);
            const __m128 result1 = pass(1, signal1, noise1);
            _mm_storel_pi(slot(0, t), result0);
            _mm_storeh_pi(slot(1, t - lag1), result0);
            _mm_storel_pi(slot(2, t - lag2), result1);
            emit(result1, t - lag3);
        }

        // The end's ring and noise addresses are computed afresh from t:
        // derived from the loop's, they would be kept live in every pass.
        __asm__("" : "+r"(t));

        // End: stage 0 is done (its memories kept aside), stage 1 takes
        // three more passes, stage 2 four, stage 3 seven.
        const __m128 end0[4] = { x1[0], x2[0], y1[0], y2[0] };
        __m128 end2[4];
#pragma GCC unroll 7
        for (int u = 0; u < lag3; ++u, ++t)
        {
            const bool first = u < lag1;
            const bool second = u < lag2;
            __m128 signal0 = zero;
            __m128 noise0 = zero;
            if (first)
            {
                signal0 = _mm_loadh_pi(zero, slot(0, t - lag1));
                noise0 = _mm_loadh_pi(zero, noiseOf(1, t - lag1));
            }
            const __m128 signal1 = _mm_loadh_pi(second ? _mm_loadl_pi(zero, slot(1, t - lag2)) : zero, slot(2, t - lag3));
            const __m128 noise1 =
                _mm_loadh_pi(second ? _mm_loadl_pi(zero, noiseOf(2, t - lag2)) : zero, noiseOf(3, t - lag3));
            if (first)
                _mm_storeh_pi(slot(1, t - lag1), pass(0, signal0, noise0));
            const __m128 result1 = pass(1, signal1, noise1);
            if (second)
                _mm_storel_pi(slot(2, t - lag2), result1);
            emit(result1, t - lag3);
            if (u == lag2 - 1)
            {
                end2[0] = x1[1];
                end2[1] = x2[1];
                end2[2] = y1[1];
                end2[3] = y2[1];
            }
        }
        if (Follow)
            *follow = run;

        auto storeLow = [](float* p, __m128 value) { _mm_storel_pi(reinterpret_cast<__m64*>(p), value); };
        auto storeHigh = [](float* p, __m128 value) { _mm_storeh_pi(reinterpret_cast<__m64*>(p), value); };
        BiquadStage& s0 = *stages[0];
        BiquadStage& s1 = *stages[1];
        BiquadStage& s2 = *stages[2];
        BiquadStage& s3 = *stages[3];
        storeLow(s0.mX1, end0[0]);
        storeLow(s0.mX2, end0[1]);
        storeLow(s0.mY1, end0[2]);
        storeLow(s0.mY2, end0[3]);
        storeHigh(s1.mX1, x1[0]);
        storeHigh(s1.mX2, x2[0]);
        storeHigh(s1.mY1, y1[0]);
        storeHigh(s1.mY2, y2[0]);
        storeLow(s2.mX1, end2[0]);
        storeLow(s2.mX2, end2[1]);
        storeLow(s2.mY1, end2[2]);
        storeLow(s2.mY2, end2[3]);
        storeHigh(s3.mX1, x1[1]);
        storeHigh(s3.mX2, x2[1]);
        storeHigh(s3.mY1, y1[1]);
        storeHigh(s3.mY2, y2[1]);
        for (int s = 0; s < 4; ++s)
            stages[s]->mNoise.Advance(2 * n);

        // Every final memory finite (no exponent with all bits set), tested
        // in the registers that hold them: the two halves of each vector
        // that hold a stage's final memories.
        const __m128i exponent = _mm_set1_epi32(0x7F800000);
        const __m128 held[16] = { end0[0], end0[1], end0[2], end0[3], x1[0], x2[0], y1[0], y2[0],
                                  end2[0], end2[1], end2[2], end2[3], x1[1], x2[1], y1[1], y2[1] };
        __m128i special = _mm_setzero_si128();
        for (int k = 0; k < 16; k += 2)
        {
            // Stage 0 and 2 memories in the low lanes, 1 and 3 in the high.
            const __m128 both = k % 8 < 4 ? _mm_movelh_ps(held[k], held[k + 1])
                                          : _mm_movehl_ps(held[k + 1], held[k]);
            special = _mm_or_si128(special, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(both), exponent), exponent));
        }
        return _mm_movemask_epi8(special) == 0;
    }

    // A settled stretch of any length: the two-stage passes throughout when
    // it is long enough, otherwise the one-stage passes.
    // framesToWrap: frames before the next noise wrap, kept up to date.
    // Returns true when the memories are known finite at the end, false
    // when they have to be tested.
    template <bool Follow>
    static bool Settled(BiquadStage* const* stages, const float (&packed)[2][kPackedPairCount][4], int& framesToWrap,
                        const float* inL, const float* inR, float* outL, float* outR, int frames, FollowerRun* follow)
    {
        int done = 0;
        bool finite = false;
        while (done < frames)
        {
            const int n = std::min(frames - done, framesToWrap);
            if (n >= kSettledMinimum)
                finite = SettledRun<Follow>(stages, packed, inL + done, inR + done, outL + done, outR + done, n, follow);
            else
            {
                Chunk<4, false, Follow>(stages, inL + done, inR + done, outL + done, outR + done, n, follow);
                finite = false;
            }
            done += n;
            framesToWrap -= n;
            if (framesToWrap <= 0)
                framesToWrap = FramesBeforeWrap(stages, EqNoiseTable::kSize);
        }
        return finite;
    }

private:
    static __m128 LoadPair(const float* p)
    {
        return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    }
    static void StorePair(float* p, __m128 v) { _mm_storel_pi(reinterpret_cast<__m64*>(p), v); }
};

void BiquadStage::Process(const float* inL, const float* inR, float* outL, float* outR, int frames)
{
    if (!inL || !inR || !outL || !outR || frames <= 0)
        return;
    BiquadStage* const self[1] = { this };
    StageKernel::Run<1>(self, inL, inR, outL, outR, frames);
}

OmbriskEqDsp::OmbriskEqDsp()
{
    mEnabled = true;
    mSilentThreshold = 1e-4f;
    mClipThreshold = 0.971628f;
}

bool OmbriskEqDsp::Init()
{
    // The equaliser's meter record holds {output, input}.
    BindIndicators(1, 0);
    return true;
}

int OmbriskEqDsp::Process(float** in, int nIn, float** out, int nOut, int frames)
{
    return ProcessFollowing(in, nIn, out, nOut, frames, nullptr);
}

int OmbriskEqDsp::ProcessFollowing(float** in, int nIn, float** out, int nOut, int frames, LevelFollower* follower)
{
    if (!StereoChannelsValid(in, nIn, out, nOut, frames))
        return 0;

    RunSideIndicator(kInputSide, in[0], in[1], frames);

    // High band first: the input gain (stage 0) acts last and the output
    // gain (stage 3) first, as the ids are laid out.
    BiquadStage* const order[kStageCount] = { &mStages[3], &mStages[2], &mStages[1], &mStages[0] };
    bool finite = false;
    if (mSettled)
    {
        // Nothing glides: the packed targets serve every chunk.
        if (follower)
        {
            FollowerRun run(*follower);
            finite = StageKernel::Settled<true>(order, mPacked, mFramesToWrap, in[0], in[1], out[0], out[1], frames,
                                                &run);
            follower->Finish(run.State(), out[0], out[1], frames);
        }
        else
        {
            finite = StageKernel::Settled<false>(order, mPacked, mFramesToWrap, in[0], in[1], out[0], out[1], frames,
                                                 nullptr);
        }
    }
    else
    {
        if (follower)
        {
            FollowerRun run(*follower);
            StageKernel::Run<kStageCount>(order, in[0], in[1], out[0], out[1], frames, &run);
            follower->Finish(run.State(), out[0], out[1], frames);
        }
        else
        {
            StageKernel::Run<kStageCount>(order, in[0], in[1], out[0], out[1], frames);
        }
        SettleIfDone();
    }

    // A NaN or infinity that reached the filters would stay in their
    // memories for good: start them afresh so the next finite block plays.
    if (!finite && !StageKernel::MemoriesFinite(mStages, kStageCount))
    {
        for (BiquadStage& stage : mStages)
            stage.ClearMemories();
    }

    RunSideIndicator(kOutputSide, out[0], out[1], frames);
    return frames;
}

void OmbriskEqDsp::SettleIfDone()
{
    for (const BiquadStage& stage : mStages)
    {
        for (int r = 0; r < BiquadStage::kRampCount; ++r)
        {
            if (stage.Ramp(r).Gliding())
                return;
        }
    }
    // The kernel's order: stages 3 and 2 share the first vector, 1 and 0 the
    // second.
    StageKernel::PackSettled(mStages[3], mStages[2], mPacked[0]);
    StageKernel::PackSettled(mStages[1], mStages[0], mPacked[1]);
    BiquadStage* const order[kStageCount] = { &mStages[3], &mStages[2], &mStages[1], &mStages[0] };
    mFramesToWrap = StageKernel::FramesBeforeWrap(order, EqNoiseTable::kSize);
    mSettled = true;
}

void OmbriskEqDsp::RunSideIndicator(IndicatorSide side, const float* a, const float* b, int frames)
{
    if (mSuspended)
        return;
    Indicator& indicator = mIndicators[side];
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    int i = 0;
    while (i < frames)
    {
        // Frames that do not complete the window only raise its peak; the
        // completing frame goes through the base's indicator step.
        const int run = std::min(MiniDsp::kWindowFrames - 1 - indicator.frames, frames - i);
        if (run > 0)
        {
            // max(m, acc) keeps acc when m is NaN, as "if (m > peak)" does.
            __m128 acc = _mm_setzero_ps();
            int k = 0;
            for (; k + 4 <= run; k += 4)
            {
                acc = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(a + i + k), magnitudeMask), acc);
                acc = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(b + i + k), magnitudeMask), acc);
            }
            acc = _mm_max_ps(acc, _mm_movehl_ps(acc, acc));
            acc = _mm_max_ss(acc, _mm_shuffle_ps(acc, acc, _MM_SHUFFLE(1, 1, 1, 1)));
            float peak = _mm_cvtss_f32(acc);
            // The frames left over after the groups of four, one by one
            // (a NaN never compares greater, so it is skipped).
            for (; k < run; ++k)
            {
                const float ma = std::fabs(a[i + k]);
                const float mb = std::fabs(b[i + k]);
                if (ma > peak)
                    peak = ma;
                if (mb > peak)
                    peak = mb;
            }
            if (peak > indicator.peak)
                indicator.peak = peak;
            indicator.frames += run;
            i += run;
        }
        if (i < frames)
        {
            const float ma = std::fabs(a[i]);
            const float mb = std::fabs(b[i]);
            float x = 0.0f;
            if (ma > x)
                x = ma;
            if (mb > x)
                x = mb;
            IndicatorFrame(side, x);
            ++i;
        }
    }
}

void OmbriskEqDsp::SetParam(std::int16_t id, float value)
{
    // A started glide (or a landing at once) changes the packed values.
    mSettled = false;
    if (id == kInputGainId)
        mStages[0].StartRamp(BiquadStage::kInputGain, value);
    else if (id == kOutputGainId)
        mStages[kStageCount - 1].StartRamp(BiquadStage::kOutputGain, value);
    else if (id >= kFirstCoefficientId && id <= kLastId)
    {
        const int k = id - kFirstCoefficientId;
        mStages[k / 5].StartRamp(BiquadStage::kB0 + k % 5, value);
    }
}

void OmbriskEqDsp::SetParams(int count, const DspParamPair* pairs)
{
    if (!pairs || count <= 0)
        return;
    mSettled = false;
    // A stage's set starts from its current targets, so an id missing from
    // the call keeps its designed value instead of an unset one.
    float scratch[kStageCount][5];
    for (int s = 0; s < kStageCount; ++s)
    {
        for (int k = 0; k < 5; ++k)
            scratch[s][k] = mStages[s].Ramp(BiquadStage::kB0 + k).target;
    }
    for (int p = 0; p < count; ++p)
    {
        const std::int16_t id = pairs[p].id;
        if (id < 0 || id > kLastId)
            continue;
        if (id < kFirstCoefficientId)
        {
            SetParam(id, pairs[p].value);
            continue;
        }
        const int k = id - kFirstCoefficientId;
        const int s = k / 5;
        scratch[s][k % 5] = pairs[p].value;
        if (k % 5 == 4)
            mStages[s].SetCoefficients(scratch[s]);
    }
}

} // namespace Zentrice
