// IPlugBase: the processing road. Channel layouts and records, binding the
// host's buffers, and the entries that run a block in slices.
#include "core/IPlugBase.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/Channels.h"

namespace
{
// Reads an int as "%d" would (leading blanks, optional sign), saturating at
// the int range. False when no digits follow.
bool ReadInt(const char*& p, int* out)
{
    // Parsing starts at p, but p moves past the digits only on success; on failure it stays where
    // it was. A lone sign with no digit after it also fails.
    const char* q = p;
    while (*q == ' ' || *q == '\t' || *q == '\n' || *q == '\r' || *q == '\f' || *q == '\v')
        ++q;
    bool negative = false;
    if (*q == '+' || *q == '-')
    {
        negative = (*q == '-');
        ++q;
    }
    if (*q < '0' || *q > '9')
        return false;
    long long v = 0;
    for (; *q >= '0' && *q <= '9'; ++q)
    {
        // Digits after the value passes INT_MAX are still consumed but no longer added, so v stays
        // below 10 * INT_MAX + 10 and cannot overflow long long. The clamps below then saturate.
        // Example: "-3000000000" stops adding at 3000000000, is negated, and is clamped to
        // INT_MIN. "-2147483648" lands on INT_MIN exactly.
        if (v <= INT_MAX)
            v = v * 10 + (*q - '0');
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    *out = static_cast<int>(v);
    p = q;
    return true;
}

// A negative count in a channel token reads as 0 channels.
int NotNegative(int v)
{
    return v < 0 ? 0 : v;
}

// Clips first .. first + count - 1 to 0 .. n - 1; false when nothing is left.
bool ClipRange(int first, int count, int n, int* begin, int* end)
{
    // The sum is taken in long long so that first + count cannot overflow int. Example: first 2,
    // count 5, n 4 gives 2 .. 4. A negative count, or a range wholly outside the channels, gives b
    // >= e and returns false.
    long long b = first;
    long long e = static_cast<long long>(first) + count;
    if (b < 0)
        b = 0;
    if (e > n)
        e = n;
    if (b >= e)
        return false;
    *begin = static_cast<int>(b);
    *end = static_cast<int>(e);
    return true;
}

// The channel's own buffer, sized and zeroed by ChangeBlockSize. ProcessBlock sees it whenever no
// host buffer takes the channel's place.
double* ScratchOf(GrowBuffer& scratch)
{
    return static_cast<double*>(scratch.Data());
}

void ZeroDoubles(double* p, int n)
{
    // A null pointer or a non-positive count does nothing.
    if (p && n > 0)
        std::memset(p, 0, static_cast<std::size_t>(n) * sizeof(double));
}

template <class Channel>
void Connect(PointerListOf<Channel>& channels, int first, int count, bool connected)
{
    int begin = 0;
    int end = 0;
    if (!ClipRange(first, count, channels.Count(), &begin, &end))
        return;
    for (int c = begin; c < end; ++c)
    {
        Channel* channel = channels.Get(c);
        channel->connected = connected;
        // A disconnected channel's slot in the pointer array goes back to its scratch, so
        // ProcessBlock never gets a host buffer for it. Connecting leaves the slot alone; the
        // binding and RunSlice set it.
        if (!connected)
            *channel->entry = ScratchOf(channel->scratch);
    }
}

template <class Channel>
void Unbind(PointerListOf<Channel>& channels)
{
    // Each record is reset to unbound and its slot points at scratch, so no later block can reach
    // a host buffer from an earlier one.
    const int n = channels.CountInline();
    for (int c = 0; c < n; ++c)
    {
        Channel* channel = channels.At(c);
        channel->source = kChannelUnbound;
        channel->hostDouble = nullptr;
        channel->hostFloat = nullptr;
        *channel->entry = ScratchOf(channel->scratch);
    }
}

// Points every input at its samples for frames offset .. offset + n - 1.
void PrepareInputs(PointerListOf<InputChannel>& channels, int offset, int n)
{
    const int count = channels.CountInline();
    for (int c = 0; c < count; ++c)
    {
        InputChannel* channel = channels.At(c);
        double* scratch = ScratchOf(channel->scratch);
        // A 64-bit host input needs no copy: the slot points straight into the host buffer at the
        // slice's offset.
        if (channel->connected && channel->source == kChannelHostDouble)
        {
            *channel->entry = channel->hostDouble + offset;
            continue;
        }
        int converted = 0;
        if (channel->connected && channel->source == kChannelHostFloat)
        {
            // Only frames the host declared are converted, clamped to 0 .. n. Example: hostFrames
            // 100, offset 64, n 64 converts 36 frames and zeroes the other 28. An unbound or
            // disconnected input converts nothing and is wholly zeroed.
            converted = channel->hostFrames - offset;
            converted = converted < 0 ? 0 : (converted > n ? n : converted);
            CopyFloatToDouble(scratch, channel->hostFloat + offset, converted);
        }
        // Whatever the host did not supply reads as silence, even if the
        // plug-in wrote into its input buffers on an earlier block.
        ZeroDoubles(scratch + converted, n - converted);
        *channel->entry = scratch;
    }
}
} // namespace

// A token reads as inputs "-" outputs "+" sidechain inputs, as in "2-2+2". Parsing stops at the
// first missing or malformed part, and the fields after it keep ChannelConfig's defaults. A
// negative number becomes 0.
ChannelConfig ParseChannelToken(const char* token)
{
    ChannelConfig config;
    if (!token)
        return config;
    const char* p = token;
    int v = 0;
    if (!ReadInt(p, &v))
        return config;
    config.inputs = NotNegative(v);
    if (*p != '-')
        return config;
    ++p;
    if (!ReadInt(p, &v))
        return config;
    config.outputs = NotNegative(v);
    if (*p != '+')
        return config;
    ++p;
    if (!ReadInt(p, &v))
        return config;
    config.sidechainInputs = NotNegative(v);
    return config;
}

// Tokens are split on single spaces; runs of spaces give empty tokens, which are skipped. Channel
// records are made for the largest count of each kind over all configs. Example: "1-1 2-2+2" makes
// 2 input, 2 output and 2 sidechain records and sets mHasSidechain.
void IPlugBase::ParseChannelIO(const char* channelIOString)
{
    int maxInputs = 0;
    int maxOutputs = 0;
    int maxSidechain = 0;
    const char* p = channelIOString ? channelIOString : "";
    while (*p)
    {
        const char* blank = std::strchr(p, ' ');
        const std::size_t length = blank ? static_cast<std::size_t>(blank - p) : std::strlen(p);
        if (length > 0)
        {
            // Tokens are short; a longer one is cut, which still reads its
            // leading numbers.
            char token[64];
            const std::size_t n = length < sizeof token - 1 ? length : sizeof token - 1;
            std::memcpy(token, p, n);
            token[n] = '\0';
            ChannelConfig* config = new ChannelConfig(ParseChannelToken(token));
            // The list owns the config only once Append succeeds; otherwise it is deleted here
            // before the throw.
            if (!mChannelConfigs.Append(config))
            {
                delete config;
                throw std::bad_alloc();
            }
            maxInputs = config->inputs > maxInputs ? config->inputs : maxInputs;
            maxOutputs = config->outputs > maxOutputs ? config->outputs : maxOutputs;
            maxSidechain = config->sidechainInputs > maxSidechain ? config->sidechainInputs : maxSidechain;
        }
        p += length;
        if (*p == ' ')
            ++p;
    }
    mHasSidechain = maxSidechain > 0;

    // The byte count is checked in long long before the int resize. The array is zeroed, so every
    // slot is null until a channel record points it at a buffer.
    auto makeArray = [](GrowBuffer& array, int n) {
        if (static_cast<long long>(n) * static_cast<long long>(sizeof(double*)) > INT_MAX ||
            !array.TryResize(n * static_cast<int>(sizeof(double*))))
            throw std::bad_alloc();
        if (n > 0)
            std::memset(array.Data(), 0, static_cast<std::size_t>(n) * sizeof(double*));
    };
    makeArray(mInputPointers, maxInputs);
    makeArray(mOutputPointers, maxOutputs);
    makeArray(mSidechainPointers, maxSidechain);

    // Each record keeps the address of its slot in the pointer array, so writing *entry changes
    // what ProcessBlock receives. That is why the arrays are sized above, before any record takes
    // an address.
    auto makeChannels = [](auto& list, GrowBuffer& array, int n, auto* kind) {
        using Channel = std::remove_pointer_t<decltype(kind)>;
        double** entries = static_cast<double**>(array.Data());
        for (int c = 0; c < n; ++c)
        {
            Channel* channel = new Channel();
            channel->entry = &entries[c];
            if (!list.Append(channel))
            {
                delete channel;
                throw std::bad_alloc();
            }
        }
    };
    makeChannels(mInputChannels, mInputPointers, maxInputs, static_cast<InputChannel*>(nullptr));
    makeChannels(mOutputChannels, mOutputPointers, maxOutputs, static_cast<OutputChannel*>(nullptr));
    makeChannels(mSidechainChannels, mSidechainPointers, maxSidechain, static_cast<InputChannel*>(nullptr));
}

void IPlugBase::FreeChannels()
{
    // Deletes the records and configs the lists own, last first.
    for (int c = mInputChannels.Count() - 1; c >= 0; --c)
        delete mInputChannels.Get(c);
    for (int c = mOutputChannels.Count() - 1; c >= 0; --c)
        delete mOutputChannels.Get(c);
    for (int c = mSidechainChannels.Count() - 1; c >= 0; --c)
        delete mSidechainChannels.Get(c);
    for (int c = mChannelConfigs.Count() - 1; c >= 0; --c)
        delete mChannelConfigs.Get(c);
}

bool IPlugBase::LegalIO(int inputs, int outputs, int sidechainInputs) const
{
    // With no configs the answer is always false. Example: LegalIO(2, -1, -1) is true when any
    // config has exactly 2 inputs.
    for (int i = 0; i < mChannelConfigs.Count(); ++i)
    {
        const ChannelConfig* config = mChannelConfigs.Get(i);
        if ((inputs < 0 || inputs == config->inputs) && (outputs < 0 || outputs == config->outputs) &&
            (sidechainInputs < 0 || sidechainInputs == config->sidechainInputs))
            return true;
    }
    return false;
}

bool IPlugBase::IsInputConnected(int index) const
{
    // A null record reads as not connected.
    const InputChannel* channel = mInputChannels.Get(index);
    return channel && channel->connected;
}

bool IPlugBase::IsOutputConnected(int index) const
{
    const OutputChannel* channel = mOutputChannels.Get(index);
    return channel && channel->connected;
}

void IPlugBase::ChangeBlockSize(int frames)
{
    // The size is clamped before the comparison, so a request for the current size returns without
    // resizing or zeroing. Zero is accepted and leaves no block size, which RunChannels answers
    // with silence.
    if (frames > kMaxBlockSize)
        frames = kMaxBlockSize;
    if (frames < 0 || frames == mBlockSize)
        return;
    // Every scratch buffer is resized; when one cannot grow, the block size
    // becomes what all of them hold, so no slice ever runs past a buffer.
    int held = frames;
    // Example: a request for 512 frames where one buffer can only hold 256 doubles sets mBlockSize
    // to 256, and later blocks run in 256-frame slices.
    const long long bytes = static_cast<long long>(frames) * static_cast<long long>(sizeof(double));
    auto resize = [&](GrowBuffer& scratch) {
        if (bytes <= INT_MAX)
            scratch.TryResize(static_cast<int>(bytes));
        const int doubles = scratch.Size() / static_cast<int>(sizeof(double));
        held = doubles < held ? doubles : held;
        if (scratch.Size() > 0)
            std::memset(scratch.Data(), 0, static_cast<std::size_t>(scratch.Size()));
    };
    for (int c = 0; c < mInputChannels.Count(); ++c)
        resize(mInputChannels.Get(c)->scratch);
    for (int c = 0; c < mOutputChannels.Count(); ++c)
        resize(mOutputChannels.Get(c)->scratch);
    for (int c = 0; c < mSidechainChannels.Count(); ++c)
        resize(mSidechainChannels.Get(c)->scratch);
    // Resizing may have changed the scratch buffers, so every slot is pointed back at its
    // channel's scratch.
    Unbind(mInputChannels);
    Unbind(mOutputChannels);
    Unbind(mSidechainChannels);
    mBlockSize = held;
    // The hook runs after mBlockSize is set, so it sees the size actually held.
    OnBlockSizeChanged();
}

void IPlugBase::ConnectInputs(int first, int count, bool connected)
{
    Connect(mInputChannels, first, count, connected);
}

void IPlugBase::ConnectOutputs(int first, int count, bool connected)
{
    Connect(mOutputChannels, first, count, connected);
}

void IPlugBase::ConnectSidechainInputs(int first, int count, bool connected)
{
    Connect(mSidechainChannels, first, count, connected);
}

void IPlugBase::RestrictToStereoInputs()
{
    // With fewer than three inputs the count is 0 or negative, and ClipRange makes the call do
    // nothing.
    ConnectInputs(2, NInputs() - 2, /*connected=*/false);
    if (NOutputs() >= 3)
        ConnectOutputs(2, NOutputs() - 2, /*connected=*/true);
}

// Hands the host's buffers, in order, to the connected channels of the
// clipped range: bind(channel, buffer) for each.
template <class Channel, class Sample, class Bind>
static void BindConnected(PointerListOf<Channel>& channels, int first, int count, Sample** host, Bind bind)
{
    int begin = 0;
    int end = 0;
    if (!host || !ClipRange(first, count, channels.CountInline(), &begin, &end))
        return;
    // The host array is packed: next counts only connected channels. Example: channels 0 .. 3 with
    // channel 1 disconnected take host[0], host[1] and host[2] on channels 0, 2 and 3.
    int next = 0;
    for (int c = begin; c < end; ++c)
    {
        Channel* channel = channels.At(c);
        if (channel->connected)
            bind(channel, host[next++]);
    }
}

void IPlugBase::BindInputsDouble(int first, int count, double** host)
{
    BindConnected(mInputChannels, first, count, host, [](InputChannel* channel, double* buffer) {
        // A null buffer leaves the channel unbound and its slot untouched. PrepareInputs then
        // zeroes that channel's scratch.
        channel->source = buffer ? kChannelHostDouble : kChannelUnbound;
        channel->hostDouble = buffer;
        if (buffer)
            *channel->entry = buffer;
    });
}

void IPlugBase::BindInputsFloat(int first, int count, float** host, int frames)
{
    // Converted slice by slice in the processing entry.
    BindConnected(mInputChannels, first, count, host, [frames](InputChannel* channel, float* buffer) {
        channel->source = buffer ? kChannelHostFloat : kChannelUnbound;
        channel->hostFloat = buffer;
        // Float inputs are not pointed at here; PrepareInputs converts them slice by slice. A
        // non-positive frame count makes every slice read as silence.
        channel->hostFrames = frames > 0 ? frames : 0;
    });
}

void IPlugBase::BindOutputsDouble(int first, int count, double** host)
{
    BindConnected(mOutputChannels, first, count, host, [](OutputChannel* channel, double* buffer) {
        channel->source = buffer ? kChannelHostDouble : kChannelUnbound;
        channel->hostDouble = buffer;
        if (buffer)
            *channel->entry = buffer;
    });
}

void IPlugBase::BindOutputsFloat(int first, int count, float** host)
{
    BindConnected(mOutputChannels, first, count, host, [](OutputChannel* channel, float* buffer) {
        channel->source = buffer ? kChannelHostFloat : kChannelUnbound;
        channel->hostFloat = buffer;
        *channel->entry = ScratchOf(channel->scratch);
    });
}

void IPlugBase::ProcessDoubleChannels(int frames)
{
    RunChannels(frames, kOutputDouble);
}

void IPlugBase::ProcessFloatChannels(int frames)
{
    RunChannels(frames, kOutputReplaceFloat);
}

void IPlugBase::AccumulateFloatChannels(int frames)
{
    RunChannels(frames, kOutputAccumulateFloat);
}

// This must only be called with mBlockSize > 0, or the loop never advances. Example: 1000 frames
// with a block of 256 run as 256, 256, 256 and 232 at offsets 0, 256, 512 and 768.
void IPlugBase::RunSlices(int frames, OutputMode mode)
{
    // Hosts may hand over more than the prepared block: run it in slices
    // that fit the scratch buffers.
    for (int offset = 0; offset < frames; offset += mBlockSize)
    {
        const int rest = frames - offset;
        RunSlice(offset, rest < mBlockSize ? rest : mBlockSize, mode);
    }
}

void IPlugBase::RunChannels(int frames, OutputMode mode)
{
    if (frames > 0)
    {
        // The controller-mapping tick runs once per host block, before any slice.
        if (mControllerMapping && mConnection)
            mConnection->ControllerTick();
        if (mBlockSize > 0)
        {
            RunSlices(frames, mode);
        }
        else if (mode != kOutputAccumulateFloat)
        {
            // No block size prepared, so nothing can run: replace with
            // silence rather than leave the host's buffers as they were.
            const int outputs = mOutputChannels.CountInline();
            for (int c = 0; c < outputs; ++c)
            {
                OutputChannel* channel = mOutputChannels.At(c);
                if (!channel->connected)
                    continue;
                if (channel->source == kChannelHostDouble)
                    ZeroDoubles(channel->hostDouble, frames);
                else if (channel->source == kChannelHostFloat)
                    std::memset(channel->hostFloat, 0, static_cast<std::size_t>(frames) * sizeof(float));
            }
        }
    }
    // EndBlock runs even when frames <= 0, so the bindings never outlive the call.
    EndBlock();
}

bool IPlugBase::HostBuffersDirect(float** in, float** out, int frames) const
{
    // The suite's effects are stereo; wider layouts take the 64-bit path.
    const int inputs = mInputChannels.CountInline();
    const int outputs = mOutputChannels.CountInline();
    // The channel counts are capped by kMaxDirectChannels because ProcessHostFloat builds fixed
    // arrays of that size. A null in array fails even when there are no inputs.
    if (frames <= 0 || mBlockSize <= 0 || mHasSidechain || !in || !out || outputs == 0 || inputs > kMaxDirectChannels ||
        outputs > kMaxDirectChannels)
        return false;
    // Every channel connected and given a buffer: each takes its host
    // pointer in order, as the binding would hand them out.
    for (int c = 0; c < inputs; ++c)
    {
        if (!mInputChannels.At(c)->connected || !in[c])
            return false;
    }
    for (int c = 0; c < outputs; ++c)
    {
        if (!mOutputChannels.At(c)->connected || !out[c])
            return false;
    }
    return true;
}

void IPlugBase::ProcessHostFloat(float** in, float** out, int frames, bool accumulate)
{
    const int inputs = mInputChannels.CountInline();
    const int outputs = mOutputChannels.CountInline();
    // The fallback binds every channel and runs the ordinary 32-bit path, including its own
    // controller tick.
    if (!HostBuffersDirect(in, out, frames))
    {
        BindInputsFloat(0, inputs, in, frames);
        BindOutputsFloat(0, outputs, out);
        RunChannels(frames, accumulate ? kOutputAccumulateFloat : kOutputReplaceFloat);
        return;
    }
    if (mControllerMapping && mConnection)
        mConnection->ControllerTick();
    // The usual block fits the prepared size: the host's arrays serve as they are.
    if (frames <= mBlockSize)
    {
        // When the slice is declined, the whole block goes the 64-bit way, starting at offset 0.
        if (!ProcessFloatSlice(inputs > 0 ? in : nullptr, out, frames, accumulate))
            RunHostFloatFrom(in, out, 0, frames, accumulate);
        return;
    }
    const float* sliceIn[kMaxDirectChannels];
    float* sliceOut[kMaxDirectChannels];
    // Example: 1000 frames with a block of 256. If the slice at 512 is declined, frames 0 .. 511
    // keep what ProcessFloatSlice wrote, and frames 512 .. 999 run through RunHostFloatFrom. The
    // direct path binds nothing, so there is nothing to unbind when every slice is accepted.
    for (int offset = 0; offset < frames; offset += mBlockSize)
    {
        const int rest = frames - offset;
        for (int c = 0; c < inputs; ++c)
            sliceIn[c] = in[c] + offset;
        for (int c = 0; c < outputs; ++c)
            sliceOut[c] = out[c] + offset;
        if (!ProcessFloatSlice(inputs > 0 ? sliceIn : nullptr, sliceOut, rest < mBlockSize ? rest : mBlockSize,
                               accumulate))
        {
            RunHostFloatFrom(in, out, offset, frames, accumulate);
            return;
        }
    }
}

// This is reached only after HostBuffersDirect has passed, so mBlockSize is positive and the
// channel counts fit the arrays. It calls RunSlices rather than RunChannels, so the controller
// tick is not repeated.
void IPlugBase::RunHostFloatFrom(float** in, float** out, int offset, int frames, bool accumulate)
{
    // A declined slice: the rest of the block takes the 64-bit path.
    const int inputs = mInputChannels.CountInline();
    const int outputs = mOutputChannels.CountInline();
    float* restIn[kMaxDirectChannels];
    float* restOut[kMaxDirectChannels];
    for (int c = 0; c < inputs; ++c)
        restIn[c] = in[c] + offset;
    for (int c = 0; c < outputs; ++c)
        restOut[c] = out[c] + offset;
    // hostFrames becomes the remaining count, so conversion never reads past the end of the host's
    // block.
    BindInputsFloat(0, inputs, restIn, frames - offset);
    BindOutputsFloat(0, outputs, restOut);
    RunSlices(frames - offset, accumulate ? kOutputAccumulateFloat : kOutputReplaceFloat);
    EndBlock();
}

bool IPlugBase::ProcessFloatSlice(const float* const*, float* const*, int, bool)
{
    // By default every slice is declined.
    return false;
}

// The order matters: inputs are prepared, output slots are set, the plug-in processes, and then
// 32-bit outputs are written back from scratch.
void IPlugBase::RunSlice(int offset, int frames, OutputMode mode)
{
    PrepareInputs(mInputChannels, offset, frames);
    if (mHasSidechain)
        PrepareInputs(mSidechainChannels, offset, frames);
    const int outputs = mOutputChannels.CountInline();
    for (int c = 0; c < outputs; ++c)
    {
        OutputChannel* channel = mOutputChannels.At(c);
        // A 64-bit output is written in place at the offset. Every other output, bound to a float
        // buffer, unbound or disconnected, writes into scratch, which is discarded unless it is
        // bound to a float buffer.
        if (channel->connected && channel->source == kChannelHostDouble)
            *channel->entry = channel->hostDouble + offset;
        else
            *channel->entry = ScratchOf(channel->scratch);
    }

    // A side with no channels gets a null pointer array, not an empty one.
    double** in = mInputChannels.CountInline() > 0 ? static_cast<double**>(mInputPointers.Data()) : nullptr;
    double** out = outputs > 0 ? static_cast<double**>(mOutputPointers.Data()) : nullptr;
    if (mHasSidechain)
        ProcessWithSidechain(in, out, static_cast<double**>(mSidechainPointers.Data()), frames);
    else
        ProcessBlock(in, out, frames);

    // In 64-bit mode the outputs are already in the host's buffers.
    if (mode == kOutputDouble)
        return;
    for (int c = 0; c < outputs; ++c)
    {
        OutputChannel* channel = mOutputChannels.At(c);
        if (!channel->connected || channel->source != kChannelHostFloat)
            continue;
        const double* source = ScratchOf(channel->scratch);
        float* destination = channel->hostFloat + offset;
        if (mode == kOutputReplaceFloat)
            CopyDoubleToFloat(destination, source, frames);
        else
            AddDoubleToFloat(destination, source, frames);
    }
}

void IPlugBase::EndBlock()
{
    // Host buffers are only valid for the block that bound them.
    Unbind(mInputChannels);
    // Sidechain records exist only when mHasSidechain is set, so skipping them otherwise loses
    // nothing.
    Unbind(mOutputChannels);
    if (mHasSidechain)
        Unbind(mSidechainChannels);
}

void IPlugBase::ProcessWithSidechain(double** in, double** out, double**, int frames)
{
    // By default the sidechain is ignored.
    ProcessBlock(in, out, frames);
}

void IPlugBase::ProcessBlock(double** in, double** out, int frames)
{
    if (frames <= 0 || !out)
        return;
    // The default passes audio through: the first min(NInputs(), NOutputs()) outputs copy their
    // inputs, and the rest are zeroed. Example: 1 input and 2 outputs gives out[0] = in[0] and
    // silence on out[1]. A null in silences every output.
    const int through = in ? (NInputs() < NOutputs() ? NInputs() : NOutputs()) : 0;
    for (int c = 0; c < NOutputs(); ++c)
    {
        if (!out[c])
            continue;
        if (c < through && in[c])
        {
            // memmove allows overlapping buffers, and identical pointers skip the copy altogether.
            if (in[c] != out[c])
                std::memmove(out[c], in[c], static_cast<std::size_t>(frames) * sizeof(double));
        }
        else
        {
            ZeroDoubles(out[c], frames);
        }
    }
}
