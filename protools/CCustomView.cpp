/*
 * Draws bevelled plates from a fixed colour table through the host's drawing library, shares the
 * module's two background patterns among all custom views by a user count, and reads a view's look
 * from its description tokens. A view loads the missing patterns when constructed and again from
 * ApplyDescription, counting itself as a user only once; the last counted destructor disposes
 * them. GetState picks the colour row that both GetBackColour and DrawBevel use. DrawBevel fills
 * the inset plate, then draws two edge rings and the grips, and restores the pen colour it found.
 */
#include "protools/CCustomView.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "protools/CDAEError.h"
#include "protools/ModuleServices.h"

// Each colour red, green, blue; per state: two light edges, the fill, three
// dark edges.
const RGBColor kBevelColours[kBevelStateCount][kBevelColourCount] = {
    {{0xDDDD, 0xDDDD, 0xDDDD},
     {0xBBBB, 0xBBBB, 0xBBBB},
     {0xAAAA, 0xAAAA, 0xAAAA},
     {0x8888, 0x8888, 0x8888},
     {0x5555, 0x5555, 0x5555},
     {0x2222, 0x2222, 0x2222}},
    {{0xFFFF, 0xFFFF, 0xFFFF},
     {0xFFFF, 0xFFFF, 0xFFFF},
     {0xEEEE, 0xEEEE, 0xEEEE},
     {0xCCCC, 0xCCCC, 0xCCCC},
     {0x8888, 0x8888, 0x8888},
     {0x3333, 0x3333, 0x3333}},
    {{0xFFFF, 0xCCCC, 0xCCCC},
     {0xFFFF, 0x9999, 0x9999},
     {0xFFFF, 0x9999, 0x9999},
     {0xFFFF, 0x6666, 0x6666},
     {0xFFFF, 0x3333, 0x3333},
     {0x6666, 0x0000, 0x0000}},
    {{0xCCCC, 0xFFFF, 0xCCCC},
     {0xCCCC, 0xFFFF, 0x9999},
     {0x9999, 0xCCCC, 0x9999},
     {0x6666, 0x9999, 0x6666},
     {0x3333, 0x6666, 0x3333},
     {0x0000, 0x3333, 0x0000}},
    {{0xEEEE, 0xEEEE, 0xEEEE},
     {0xEEEE, 0xEEEE, 0xEEEE},
     {0xDDDD, 0xDDDD, 0xDDDD},
     {0xBBBB, 0xBBBB, 0xBBBB},
     {0x7777, 0x7777, 0x7777},
     {0x3333, 0x3333, 0x3333}},
    {{0xFFFF, 0xFFFF, 0xFFFF},
     {0xCCCC, 0xFFFF, 0xFFFF},
     {0x9999, 0xCCCC, 0xFFFF},
     {0x6666, 0x9999, 0xCCCC},
     {0x3333, 0x6666, 0x9999},
     {0x0000, 0x3333, 0x6666}},
    {{0xFFFF, 0xFFFF, 0xCCCC},
     {0xFFFF, 0xFFFF, 0x9999},
     {0xCCCC, 0xCCCC, 0x6666},
     {0x9999, 0x9999, 0x3333},
     {0x6666, 0x6666, 0x0000},
     {0x3333, 0x3333, 0x0000}},
};

namespace
{
// Indices into a state's colours.
constexpr int kOuterLight = 0;
// Index 2 between these is the fill, kBevelFill in the header; grips use the inner light and grip
// dark shades.
constexpr int kInnerLight = 1;
constexpr int kGripDark = 3;
constexpr int kInnerDark = 4;
constexpr int kOuterDark = 5;

// The state a linked control's value 0..3 shows.
constexpr std::int16_t kLinkedValueStates[] = {2, 5, 3, 6};
// GetState returns this before consulting the linked control or the state value.
constexpr std::int16_t kHighlightedState = 1;

// The module's two background patterns, shared by the custom views, and
// the views that use them.
struct SharedPatterns
{
    // Null until loaded, and null again once the last counted view is destroyed.
    HostPattern plain = nullptr;
    HostPattern state = nullptr;
    // Counts only views whose mUsesPatterns is set, so a view built while no pattern could load is
    // neither counted nor uncounted.
    int users = 0;
};

SharedPatterns& Shared()
{
    // Function-local static, made on first use and shared by every view in the module.
    static SharedPatterns shared;
    return shared;
}

const HostLibraryTable& Host()
{
    return HostLibraries();
}

// The row of the colour table for a state: the table has seven rows, and a
// state read from a description or a control may hold any 16-bit value.
int BevelRow(std::int16_t state)
{
    // For example state 9 gives row 6 and state -2 gives row 0, so the table is never indexed
    // outside its rows.
    return std::clamp<int>(state, 0, kBevelStateCount - 1);
}

void SetPenColour(const RGBColor& colour)
{
    // Host entries may be null; drawing then does nothing rather than failing.
    if (Host().SetForeColour)
        Host().SetForeColour(&colour);
}

void Line(std::int16_t h1, std::int16_t v1, std::int16_t h2, std::int16_t v2)
{
    if (!Host().MoveTo || !Host().LineTo)
        return;
    Host().MoveTo(h1, v1);
    Host().LineTo(h2, v2);
}
} // namespace

CCustomView::CCustomView()
{
    LoadSharedPatterns();
}

CCustomView::~CCustomView()
{
    // The view's pattern use ends before the shared count drops, since disposal may follow.
    EndBackPattern();
    SharedPatterns& shared = Shared();
    // With two users, the first destructor leaves 1 and returns here; views never counted return
    // at once.
    if (!mUsesPatterns || --shared.users > 0)
        return;
    // Keeps a count that fell below zero at 0.
    shared.users = 0;
    // Both patterns are disposed and nulled so that the next constructor loads them afresh.
    for (HostPattern* pattern : {&shared.plain, &shared.state})
    {
        if (*pattern && Host().DisposePattern)
            Host().DisposePattern(*pattern);
        *pattern = nullptr;
    }
}

void CCustomView::LoadSharedPatterns()
{
    SharedPatterns& shared = Shared();
    if (Host().GetPattern && (!shared.plain || !shared.state))
    {
        try
        {
            // Keeps the module's resource file open only for these loads; a CDAEError from opening
            // it skips both loads.
            ModuleResourceFileScope file;
            if (!shared.plain)
                shared.plain = LoadPattern(kPlainPatternID);
            if (!shared.state)
                shared.state = LoadPattern(kStatePatternID);
        }
        catch (const CDAEError&)
        {
            // The resource file cannot be opened: the plain background.
        }
    }
    // A view counts itself on the first call that finds any pattern; later calls from
    // ApplyDescription add nothing.
    if (!mUsesPatterns && (shared.plain || shared.state))
    {
        mUsesPatterns = true;
        ++shared.users;
    }
}

HostPattern CCustomView::SharedPattern(std::int16_t id)
{
    if (id == kPlainPatternID)
        return Shared().plain;
    // Any id other than the two shared ones gives null.
    return id == kStatePatternID ? Shared().state : nullptr;
}

int CCustomView::SharedPatternUsers()
{
    return Shared().users;
}

void CCustomView::ApplyDescription(const ViewToken* tokens)
{
    // The view ID must be the group's first token; any other kind rejects the whole description.
    const ViewToken& id = RequireToken(FirstArgumentGroup(tokens));
    if (id.kind != kViewTokenFourChar)
        throw CDAEError(kErrHostAnsweredFalse);
    // The token's number is byte-reversed before it becomes the view ID.
    SetViewID(ReverseFourCharCode(static_cast<std::uint32_t>(id.value.number)));
    for (const ViewToken* token = id.next; token; token = token->next)
    {
        // inversePlate also sets plate; with several integers the last one becomes the state
        // value.
        if (token->kind == kViewTokenKeyword && token->value.number == kViewKeywordPlate)
            mBevelled = true;
        else if (token->kind == kViewTokenKeyword && token->value.number == kViewKeywordInversePlate)
            mBevelled = mInverse = true;
        else if (token->kind == kViewTokenInteger)
            mStateValue = Clamp16(token->value.number);
        else
            throw CDAEError(kErrHostAnsweredFalse);
    }
    // Retries the loads for a view whose construction could not get both patterns.
    if (!Shared().plain || !Shared().state)
        LoadSharedPatterns();
}

void CCustomView::SetStyle(bool bevelled, std::int16_t stateValue, std::uint16_t flags)
{
    mBevelled = bevelled;
    mStateValue = stateValue;
    mStyleFlags = flags;
    // A view not yet attached to a port is only restyled; it draws when it is later shown.
    if (Port())
        Redraw(nullptr);
}

std::int16_t CCustomView::GetState()
{
    if (IsHighlighted())
        return kHighlightedState;
    if (!HasLinkedControl())
        return mStateValue;
    std::int32_t value = 0;
    unsigned char text[256] = {};
    GetLinkedControlValue(&value, text, 0);
    // A linked value outside 0..3, such as 4 or -1, falls back to the stored state value.
    if (value >= 0 && value < static_cast<std::int32_t>(std::size(kLinkedValueStates)))
        return kLinkedValueStates[value];
    return mStateValue;
}

void CCustomView::GetBackColour(RGBColor* out)
{
    if (!mBevelled)
    {
        CPlugInView::GetBackColour(out);
        return;
    }
    // A null out leaves nothing to fill and is ignored.
    if (out)
        *out = kBevelColours[BevelRow(GetState())][kBevelFill];
}

HostPattern CCustomView::GetBackPattern()
{
    if (!mBevelled)
        return CPlugInView::GetBackPattern();
    return mStateValue != 0 ? Shared().state : Shared().plain;
}

void CCustomView::DrawContent(const Rect& rect)
{
    if (mBevelled)
    {
        DrawBevel();
        return;
    }
    // The base content is clipped to the part of rect inside the view's bounds.
    const Rect clip = ViewRect::Intersect(Bounds(), rect);
    if (Host().ClipRect)
        Host().ClipRect(&clip);
    CPlugInView::DrawContent(rect);
}

void CCustomView::DrawBevel()
{
    RGBColor savedFore = {0, 0, 0};
    // The pen colour is saved so the bevel leaves it as it found it.
    if (Host().GetForeColour)
        Host().GetForeColour(&savedFore);
    const RGBColor* colours = kBevelColours[BevelRow(GetState())];
    // The two edge rings take the outer two pixels; bounds 0,0,20,10 give a plate of 2,2,18,8.
    const Rect plate = ViewRect::Inset(Bounds(), 2, 2);
    SetPenColour(colours[kBevelFill]);
    // A plate with no area, as for bounds 4 pixels wide, is not painted but its edges still draw.
    if (Host().PaintRect && !ViewRect::IsEmpty(plate))
        Host().PaintRect(&plate);
    DrawEdges(Bounds(), colours);
    DrawGrips(plate, colours);
    SetPenColour(savedFore);
}

void CCustomView::DrawEdges(const Rect& frame, const RGBColor* colours)
{
    // Inverse swaps light and dark shades per ring, so the plate looks pressed in.
    const int light[2] = {mInverse ? kOuterDark : kOuterLight, mInverse ? kInnerDark : kInnerLight};
    const int dark[2] = {mInverse ? kOuterLight : kOuterDark, mInverse ? kInnerLight : kInnerDark};
    for (int ring = 0; ring < 2; ++ring)
    {
        const Rect edge = ViewRect::Inset(frame, static_cast<std::int16_t>(ring), static_cast<std::int16_t>(ring));
        // A ring with no area ends the drawing, so the inner ring is skipped on a view 1 or 2
        // pixels thick.
        if (ViewRect::IsEmpty(edge))
            return;
        // Right and bottom are the last pixels inside the ring, one less than the rectangle's
        // edges.
        const std::int16_t right = static_cast<std::int16_t>(edge.right - 1);
        const std::int16_t bottom = static_cast<std::int16_t>(edge.bottom - 1);
        SetPenColour(colours[light[ring]]);
        Line(edge.left, edge.top, right, edge.top);
        Line(edge.left, edge.top, edge.left, bottom);
        SetPenColour(colours[dark[ring]]);
        Line(edge.left, bottom, right, bottom);
        Line(right, edge.top, right, bottom);
    }
}

void CCustomView::DrawGrips(const Rect& frame, const RGBColor* colours)
{
    // Three pairs of short lines, 3 pixels apart, around the centre.
    const std::int16_t midH = static_cast<std::int16_t>((frame.left + frame.right) / 2);
    // With frame 2..18 across, midH is 10, giving light lines at 7, 10 and 13 with dark partners
    // at 8, 11 and 14.
    const std::int16_t midV = static_cast<std::int16_t>((frame.top + frame.bottom) / 2);
    for (int step = -1; step <= 1; ++step)
    {
        const std::int16_t h = static_cast<std::int16_t>(midH + 3 * step);
        const std::int16_t v = static_cast<std::int16_t>(midV + 3 * step);
        // Each grip line runs 7 pixels, from 3 before to 3 after the centre, with a dark line one
        // pixel after it.
        if (mStyleFlags & kHorizontalGrips)
        {
            SetPenColour(colours[kInnerLight]);
            Line(h, static_cast<std::int16_t>(midV - 3), h, static_cast<std::int16_t>(midV + 3));
            SetPenColour(colours[kGripDark]);
            Line(static_cast<std::int16_t>(h + 1), static_cast<std::int16_t>(midV - 3),
                 static_cast<std::int16_t>(h + 1), static_cast<std::int16_t>(midV + 3));
        }
        if (mStyleFlags & kVerticalGrips)
        {
            SetPenColour(colours[kInnerLight]);
            Line(static_cast<std::int16_t>(midH - 3), v, static_cast<std::int16_t>(midH + 3), v);
            SetPenColour(colours[kGripDark]);
            Line(static_cast<std::int16_t>(midH - 3), static_cast<std::int16_t>(v + 1),
                 static_cast<std::int16_t>(midH + 3), static_cast<std::int16_t>(v + 1));
        }
    }
}

void CStaticTextView::SetItem(const ViewItem* item)
{
    if (!item)
        return;
    // The copy is bounded by kMaxViewDescriptionLength so it fits mText after its length byte.
    const std::size_t length = std::min<std::size_t>(item->textLength, kMaxViewDescriptionLength);
    mText[0] = static_cast<unsigned char>(length);
    std::memcpy(mText + 1, item->text, length);
}

namespace
{
template <typename View>
CCustomView* NewView()
{
    try
    {
        // Only bad_alloc becomes null; any other exception from the view's construction reaches
        // the caller.
        return new View();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

// Null when memory runs out, never a thrown bad_alloc.
CCustomView* CreateBackgroundView()
{
    return NewView<CCustomView>();
}

CCustomView* CreateStaticTextView()
{
    return NewView<CStaticTextView>();
}
