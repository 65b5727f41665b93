// Views set up from a description: CCustomView reads its view ID and its
// look from the description's first argument group and may draw a
// bevelled plate in one of seven state colours over the module's two
// shared background patterns; CNoResourceView is the plain container the
// suite's process builds as its root view; CStaticTextView holds the
// record of a description that built nothing, so that its text can show.
//
// Calling contexts as defined in core/IPlugBase.h; everything here is
// [host] under the group lock (see CPlugInView.h).
#pragma once

#include <cstdint>

#include "protools/CPlugInView.h"
#include "protools/ViewDescription.h"

// The seven states of the bevel and the six colours of each: light edges,
// the fill (kBevelFill), then dark edges.
constexpr int kBevelStateCount = 7;
constexpr int kBevelColourCount = 6;
constexpr int kBevelFill = 2;
extern const RGBColor kBevelColours[kBevelStateCount][kBevelColourCount];

// The shared background patterns' resource IDs: plain, and for a view
// whose state value is not 0.
constexpr std::int16_t kPlainPatternID = 1001;
constexpr std::int16_t kStatePatternID = 1002;

class CCustomView : public CPlugInView
{
public:
    // StyleFlags bits: grips along the horizontal / the vertical centre.
    static constexpr std::uint16_t kHorizontalGrips = 0x2;
    static constexpr std::uint16_t kVerticalGrips = 0x4;

    // [host, allocates] Loads the shared patterns that are missing and
    // counts as their user when one exists.
    CCustomView();
    // [host] Ends its use of the shared patterns; the last use disposes
    // them and forgets them, so that later views load them again.
    ~CCustomView() override;

    // [host] A bevelled view's fill colour for its state, else the base's.
    void GetBackColour(RGBColor* out) override;
    // [host] A bevelled view's pattern (1002 for a state value other than 0,
    // else 1001), else the base's.
    HostPattern GetBackPattern() override;
    // [host, caller brackets] The bevel, or the base's content clipped to
    // the bounds.
    void DrawContent(const Rect& rect) override;

    // [host] Reads the first argument group of a description (tokens from
    // its marker on): a four-character constant (required) becomes the view
    // ID, then any number of "plate", "inversePlate" and integers (the state
    // value). Raises kErrMissingObject for a missing token and kErrHostAnsweredFalse for any other one.
    // Loads the shared patterns when one is still missing.
    virtual void ApplyDescription(const ViewToken* tokens);
    // [host] Sets the look and redraws the view when it has a port.
    virtual void SetStyle(bool bevelled, std::int16_t stateValue, std::uint16_t flags);
    // [host] 1 while highlighted; else, with a linked control, its value 0,
    // 1, 2, 3 as states 2, 5, 3, 6; else the state value.
    virtual std::int16_t GetState();
    // [host, caller brackets] The plate, its edges and its grips in the
    // colours of the state (its row clamped to the table).
    virtual void DrawBevel();

    // [host] Fields.
    std::int16_t StateValue() const { return mStateValue; }
    bool IsBevelled() const { return mBevelled; }
    bool IsInverse() const { return mInverse; }
    std::uint16_t StyleFlags() const { return mStyleFlags; }

    // [host] The shared patterns (null when missing) and their users.
    static HostPattern SharedPattern(std::int16_t id);
    static int SharedPatternUsers();

private:
    void LoadSharedPatterns();
    void DrawEdges(const Rect& frame, const RGBColor* colours);
    void DrawGrips(const Rect& frame, const RGBColor* colours);

    std::int16_t mStateValue = 0;
    bool mBevelled = false;
    bool mInverse = false;
    std::uint16_t mStyleFlags = 0;
    bool mUsesPatterns = false;
};

// The root container of the suite's process: a custom view with no
// description.
class CNoResourceView : public CCustomView
{
};

// The view that shows a description which built nothing: it keeps a copy
// of the description's record.
class CStaticTextView : public CCustomView
{
public:
    // [host] Copies the record (the caller's record lives only for the
    // call); its text length is bounded by the record.
    void SetItem(const ViewItem* item) override;
    // [host] The copied description text, length-prefixed.
    const unsigned char* Text() const { return mText; }

private:
    unsigned char mText[kMaxViewDescriptionLength + 1] = {};
};
