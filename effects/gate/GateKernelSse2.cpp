// The gate's kernel four frames at a time (SSE2): the key levels, gains and
// outputs of a group of four frames in vector lanes, the state machine
// frame after frame between them. The same samples and state, bit for bit,
// as the plain form (GateKernelPlain.cpp).
#include "effects/gate/GateKernel.h"

#include "effects/SseLanes.h"
#include "effects/gate/GateSimd.h"

#include <cmath>
#include <limits>

// The steps of the group loop stay inlined, whatever the compiler's
// estimate of their size: their vectors then stay in registers.
#define GATE_STEP inline __attribute__((always_inline))

namespace Zentrice
{
namespace GateKernel
{

namespace
{
constexpr int kDelay = QevGateDsp::kDelay;

// The chunk's audio beside its delay lines: the 10 delayed samples before
// the chunk, then the chunk's inputs, so that frame j's delayed sample is
// at j and its input at kDelay + j. Each group of four inputs is copied in
// before the group's outputs are written, so the outputs may be the
// inputs; a group reads delayed samples only from earlier groups. Padded
// to whole groups of four.
struct Lines
{
    alignas(16) float left[kDelay + kChunkFrames + 4];
    alignas(16) float right[kDelay + kChunkFrames + 4];
};

// Three overlapping groups of four cover a delay line.
static_assert(kDelay == 10, "the delay lines are copied in three groups of four");
constexpr int kLineGroups[] = {0, 4, 6};

GATE_STEP void LoadLines(Lines& lines, const QevGateDsp::RunState& run)
{
    for (int k : kLineGroups)
    {
        _mm_storeu_ps(lines.left + k, _mm_loadu_ps(run.delayLeft + k));
        _mm_storeu_ps(lines.right + k, _mm_loadu_ps(run.delayRight + k));
    }
}

// The chunk's last 10 inputs become the delay lines.
GATE_STEP void StoreLines(QevGateDsp::RunState& run, const Lines& lines, int frames)
{
    for (int k : kLineGroups)
    {
        _mm_storeu_ps(run.delayLeft + k, _mm_loadu_ps(lines.left + frames + k));
        _mm_storeu_ps(run.delayRight + k, _mm_loadu_ps(lines.right + frames + k));
    }
}

// The group's inputs from frame j on (count of them left in the chunk),
// also into the lines; lanes past the chunk's end are 0.
GATE_STEP void LoadGroup(const Chunk& chunk, int j, int count, Lines& lines, __m128& xl, __m128& xr)
{
    if (count >= 4)
    {
        xl = _mm_loadu_ps(chunk.inL + j);
        xr = _mm_loadu_ps(chunk.inR + j);
    }
    else
    {
        alignas(16) float tl[4] = {};
        alignas(16) float tr[4] = {};
        for (int k = 0; k < count; ++k)
        {
            tl[k] = chunk.inL[j + k];
            tr[k] = chunk.inR[j + k];
        }
        xl = _mm_load_ps(tl);
        xr = _mm_load_ps(tr);
    }
    _mm_storeu_ps(lines.left + kDelay + j, xl);
    _mm_storeu_ps(lines.right + kDelay + j, xr);
}

// LevelFollower::Step, lane 0, bit for bit, when 0 < attack <= release:
// (state - peak) * coefficient + peak with the attack while state < peak.
// The two products are ordered as the coefficients are for a difference
// of at least 0 (falling: the release's is the larger) and reversed below
// 0 (rising: the attack's is the larger), and rounding keeps that order, so
// the larger product is the chosen one; a NaN difference gives NaN either
// way (max returns its second operand, the release's product). Fewer
// instructions than a compare and a select, and a chain no longer.
GATE_STEP __m128 FollowerStep(__m128 state, __m128 peak, const FollowerRun& follow)
{
    const __m128 d = _mm_sub_ss(state, peak);
    return _mm_add_ss(_mm_max_ss(_mm_mul_ss(d, follow.attack), _mm_mul_ss(d, follow.release)), peak);
}

bool FollowerStepCovers(const LevelFollower& follower)
{
    const float attack = follower.Attack();
    const float release = follower.Release();
    return attack > 0.0f && attack <= release && std::isfinite(release);
}

// The level follower over the group's frames, from input magnitudes l and
// r: its peaks four at once (PeakOf lane by lane), then its serial steps.
//
// The follower runs here, inside the gate's loop, rather than over the
// inputs before the engine: its chain of dependent steps then overlaps the
// engine's work. Run before the engine instead, the whole plug-in took 14 %
// more instructions per frame at 512-frame blocks (10 % at 32) and 1.75
// times as long (1.5 times at 32).
GATE_STEP void FollowGroup(FollowerRun& follow, __m128 l, __m128 r, int count)
{
    const __m128 peak = _mm_max_ps(r, _mm_max_ps(l, _mm_set1_ps(LevelFollower::kQuietestPeak)));
    const __m128 p1 = _mm_shuffle_ps(peak, peak, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 p2 = _mm_movehl_ps(peak, peak);
    const __m128 p3 = _mm_shuffle_ps(peak, peak, _MM_SHUFFLE(3, 3, 3, 3));
    __m128 level = FollowerStep(follow.state, peak, follow);
    if (count >= 4)
    {
        level = FollowerStep(level, p1, follow);
        level = FollowerStep(level, p2, follow);
        level = FollowerStep(level, p3, follow);
    }
    else
    {
        // The chunk's last frames only.
        if (count > 1)
            level = FollowerStep(level, p1, follow);
        if (count > 2)
            level = FollowerStep(level, p2, follow);
    }
    follow.state = level;
}

// The key levels in dB of four frames, from input magnitudes l and r.
template <GateMode kMode>
GATE_STEP __m128 KeyLevels(__m128 l, __m128 r)
{
    constexpr Key kKey = RouteOf(kMode).key;
    const __m128 key = kKey == Key::kLouder ? _mm_max_ps(r, l) : kKey == Key::kLeft ? l : r;
    return _mm_mul_ps(GateSimd::FastLog2(key), _mm_set1_ps(QevGateDsp::kDbPerUnit));
}

// The gain computer over the group's frames, one after another; h holds
// the history slots of the group's four frames in order. Lanes past the
// chunk's end repeat the last gain. Returns the gains in dB.
GATE_STEP __m128 StepGroup(GainComputer& computer, float (&h)[4], __m128 level, int count)
{
    // Through registers, not memory: a vector load of four scalar stores
    // would stall.
    const float l0 = _mm_cvtss_f32(level);
    const float l1 = _mm_cvtss_f32(_mm_shuffle_ps(level, level, _MM_SHUFFLE(1, 1, 1, 1)));
    const float l2 = _mm_cvtss_f32(_mm_movehl_ps(level, level));
    const float l3 = _mm_cvtss_f32(_mm_shuffle_ps(level, level, _MM_SHUFFLE(3, 3, 3, 3)));
    float g0, g1, g2, g3;
    if (count >= 4)
    {
        g0 = computer.Frame(h[0], l0);
        g1 = computer.Frame(h[1], l1);
        g2 = computer.Frame(h[2], l2);
        g3 = computer.Frame(h[3], l3);
    }
    else
    {
        g0 = g1 = g2 = g3 = computer.Frame(h[0], l0);
        if (count > 1)
            g1 = g2 = g3 = computer.Frame(h[1], l1);
        if (count > 2)
            g2 = g3 = computer.Frame(h[2], l2);
    }
    return _mm_setr_ps(g0, g1, g2, g3);
}

// The last four gains converted, in dB and linear: a steady gain (fully
// open, at the range, held) is converted once.
struct GainCache
{
    __m128 db = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
    __m128 gain = _mm_setzero_ps();
};

GATE_STEP __m128 GainsOf(__m128 db, GainCache& cache)
{
    if (_mm_movemask_ps(_mm_cmpneq_ps(db, cache.db)) != 0)
    {
        cache.db = db;
        cache.gain = GateSimd::FastExp2(_mm_mul_ps(db, _mm_set1_ps(QevGateDsp::kUnitPerDb)));
    }
    return cache.gain;
}

GATE_STEP __m128 OutputOf(OutputRoute route, __m128 delayedLeft, __m128 delayedRight, __m128 gain)
{
    const __m128 x = route.from == Source::kDelayedLeft ? delayedLeft : delayedRight;
    return route.gated ? _mm_mul_ps(x, gain) : x;
}

// The group's outputs from frame j on, their magnitudes into the output
// peak and the gains applied into the smallest; only the chunk's frames
// count, not the lanes past its end.
GATE_STEP void StoreGroup(const Chunk& chunk, int j, int count, __m128 left, __m128 right, __m128 applied,
                          __m128& outPeak, __m128& smallest)
{
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    if (count >= 4)
    {
        _mm_storeu_ps(chunk.outL + j, left);
        _mm_storeu_ps(chunk.outR + j, right);
        outPeak = _mm_max_ps(_mm_and_ps(left, magnitudeMask), outPeak);
        outPeak = _mm_max_ps(_mm_and_ps(right, magnitudeMask), outPeak);
        smallest = _mm_min_ps(applied, smallest);
        return;
    }
    alignas(16) float lv[4];
    alignas(16) float rv[4];
    _mm_store_ps(lv, left);
    _mm_store_ps(rv, right);
    for (int k = 0; k < count; ++k)
    {
        chunk.outL[j + k] = lv[k];
        chunk.outR[j + k] = rv[k];
    }
    const __m128 keep = _mm_castsi128_ps(_mm_cmplt_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(count)));
    outPeak = _mm_max_ps(_mm_and_ps(_mm_and_ps(left, magnitudeMask), keep), outPeak);
    outPeak = _mm_max_ps(_mm_and_ps(_mm_and_ps(right, magnitudeMask), keep), outPeak);
    smallest = _mm_min_ps(GateSimd::Select(keep, applied, smallest), smallest);
}

// The chunk in groups of four frames: the key levels (four lanes), the
// state machine (frame after frame), then gains and outputs (four lanes).
// The lane work of later groups overlaps the state machine's chain of
// additions. The history slots, rotated so that h[0] is the next frame's,
// stay in registers.
template <GateMode kMode, bool kFollow>
Peaks RunChunk(QevGateDsp::RunState& run, const QevGateDsp::Settings& settings, const Chunk& chunk,
               LevelFollower* follower)
{
    constexpr ModeRoute kRoute = RouteOf(kMode);
    Lines lines;
    LoadLines(lines, run);
    GainComputer computer(run, settings);
    const int first = run.historyIndex & (QevGateDsp::kHistory - 1);
    float h[4];
    for (int k = 0; k < 4; ++k)
        h[k] = run.levelHistory[(first + k) & 3];
    FollowerRun follow;
    if (kFollow)
        follow = FollowerRun(*follower);
    GainCache cache;
    __m128 inPeak = _mm_setzero_ps();
    __m128 outPeak = _mm_setzero_ps();
    // Smallest |dL * G / dL|; NaN (dL of 0) never wins.
    __m128 smallest = _mm_set1_ps(std::numeric_limits<float>::infinity());

    const int n = chunk.frames;
    for (int j = 0; j < n; j += 4)
    {
        const int count = n - j;
        __m128 xl;
        __m128 xr;
        LoadGroup(chunk, j, count, lines, xl, xr);
        const __m128 l = GateSimd::Abs(xl);
        const __m128 r = GateSimd::Abs(xr);
        // max(m, acc) keeps acc when m is NaN, as the indicator's
        // "if (m > peak)" does.
        inPeak = _mm_max_ps(r, _mm_max_ps(l, inPeak));
        if (kFollow)
            FollowGroup(follow, l, r, count);

        const __m128 db = StepGroup(computer, h, KeyLevels<kMode>(l, r), count);
        const __m128 g = GainsOf(db, cache);

        const __m128 dl = _mm_loadu_ps(lines.left + j);
        const __m128 dr = _mm_loadu_ps(lines.right + j);
        const __m128 left = OutputOf(kRoute.left, dl, dr, g);
        const __m128 right = OutputOf(kRoute.right, dl, dr, g);
        const __m128 applied = GateSimd::Abs(_mm_div_ps(_mm_mul_ps(dl, g), dl));
        StoreGroup(chunk, j, count, left, right, applied, outPeak, smallest);
    }

    // Back into place: the slot after the last frame's is the next.
    for (int k = 0; k < 4; ++k)
        run.levelHistory[(first + k) & 3] = h[k];
    run.historyIndex = (first + n) & (QevGateDsp::kHistory - 1);
    computer.StoreTo(run);
    StoreLines(run, lines, n);
    if (kFollow)
        // An infinite input leaves the state NaN: the follower restarts it
        // after the chunk's last infinite sample, from the inputs kept in
        // the lines (the outputs may be the inputs).
        follower->Finish(follow.State(), lines.left + kDelay, lines.right + kDelay, n);
    return {LargestLane(inPeak), LargestLane(outPeak), SmallestLane(smallest)};
}

template <GateMode kMode>
Peaks RunMode(QevGateDsp::RunState& run, const QevGateDsp::Settings& settings, const Chunk& chunk,
              LevelFollower* follower)
{
    if (follower)
        return RunChunk<kMode, true>(run, settings, chunk, follower);
    return RunChunk<kMode, false>(run, settings, chunk, /*follower=*/nullptr);
}
} // namespace

Peaks RunSse2(QevGateDsp::RunState& run, const QevGateDsp::Settings& settings, const Chunk& chunk,
              LevelFollower* follower)
{
    // Coefficients the loop's follower step does not cover (an attack of 0
    // at rates below 1 Hz): the follower runs first, on the inputs.
    if (follower && !FollowerStepCovers(*follower))
    {
        follower->Process(chunk.inL, chunk.inR, chunk.frames);
        follower = nullptr;
    }
    switch (GateModeOf(settings.keyMode))
    {
    case GateMode::Linked:
        return RunMode<GateMode::Linked>(run, settings, chunk, follower);
    case GateMode::KeyLeftMono:
        return RunMode<GateMode::KeyLeftMono>(run, settings, chunk, follower);
    case GateMode::KeyLeft:
        return RunMode<GateMode::KeyLeft>(run, settings, chunk, follower);
    case GateMode::KeyRight:
        return RunMode<GateMode::KeyRight>(run, settings, chunk, follower);
    case GateMode::KeyRightMono:
        break;
    }
    return RunMode<GateMode::KeyRightMono>(run, settings, chunk, follower);
}

} // namespace GateKernel
} // namespace Zentrice
