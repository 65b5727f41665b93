// View descriptions: short texts such as "!NoUIView[('NoID')]" (a marker,
// a registered view name, then a list of argument groups) from which views
// are built. The tokenizer reads a description into tokens kept in a fixed
// arena; the reader checks the shape, calls the named creator and lets the
// new view read its own arguments (CCustomView::ApplyDescription).
//
// Description texts come from the module's resource file and from the
// suite's code: every read and copy is bounded by the text's length and by
// the arena. Every operation here is [host] (the host's user-interface
// thread, under the group lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "protools/ViewRegistry.h"

class CPlugInView;
class CCustomView;

// The longest description a view item holds.
constexpr std::size_t kMaxViewDescriptionLength = 255;

// The record a view is built from, in the layout of a dialog item.
struct ViewItem
{
    std::uint8_t reserved[4];
    std::int16_t top;
    std::int16_t left;
    std::int16_t bottom;
    std::int16_t right;
    std::uint8_t type;       // kViewItemText, with kViewItemDisabled when disabled
    std::uint8_t textLength; // characters in text
    char text[kMaxViewDescriptionLength];
};

constexpr std::uint8_t kViewItemText = 8;
constexpr std::uint8_t kViewItemDisabled = 0x80;

// Reads one description into tokens. Tokens and strings live in the
// tokenizer's arena and die with it; each Tokenize starts the arena afresh.
class CViewTokenizer
{
public:
    static constexpr std::size_t kArenaSize = 4096;

    // [host]
    CViewTokenizer();
    CViewTokenizer(const CViewTokenizer&) = delete;
    CViewTokenizer& operator=(const CViewTokenizer&) = delete;

    // [host] Reads the length characters at text (not terminated) and
    // replaces the function keywords; answers the first token (null for an
    // empty text). Any failure throws CDAEError kErrHostAnsweredFalse (kErrMissingObject for a missing
    // token): a bad character, number, escape or list, an unknown name, a
    // text over kMaxViewDescriptionLength characters, a string over 255
    // characters, an exhausted arena, a bad function keyword.
    const ViewToken* Tokenize(const char* text, std::size_t length);

    // [host] The first token of the last successful Tokenize, else null.
    const ViewToken* Tokens() const { return mTokens; }

private:
    class Reader;

    // Replaces the function keywords of a list and its inner lists by
    // their strings.
    void ReplaceFunctions(const ViewToken* first);
    void ReplaceFunction(ViewToken* token);
    // Room for a token or a length-prefixed string in the arena; throws
    // kErrHostAnsweredFalse when full.
    ViewToken* NewToken(std::int16_t kind);
    const unsigned char* NewString(const unsigned char* characters, std::size_t length);
    void* Allocate(std::size_t size, std::size_t alignment);

    const ViewToken* mTokens = nullptr;
    std::size_t mUsed = 0;
    alignas(alignof(ViewToken)) unsigned char mArena[kArenaSize];
};

// [host] True when tokens are exactly: the marker, a view creator, one list
// whose elements are all lists (at least one), and nothing after it.
bool IsViewDescription(const ViewToken* tokens);

// [host] The first token inside the first argument group of a valid
// description (null when that group is empty). Throws CDAEError kErrMissingObject when
// the description has no argument group. For ApplyDescription.
const ViewToken* FirstArgumentGroup(const ViewToken* tokens);

// [host] The token a description requires next; throws CDAEError kErrMissingObject for
// a missing one. For ApplyDescription.
const ViewToken& RequireToken(const ViewToken* token);

// [host, allocates] Builds the view an item describes. found := the text
// parsed as a valid description; null when it did not. The named creator
// makes the view (a null creator or a null view throws CDAEError kErrMissingObject);
// the view is enabled unless the item is disabled, its bounds become the
// item's rectangle, it gets the item (SetItem) and reads its arguments
// (ApplyDescription). When that throws, the view is deleted, found :=
// false and the answer is null. The item lives only for the call.
CCustomView* CreateViewFromItem(const ViewItem& item, bool* found);

// [host, allocates] Builds the view text describes, with "`" read as a
// double quote, at x, y with width and height (kept within 16 bits), adds it
// to container (with placement) and attaches it. A text that is not a valid
// description (or is longer than kMaxViewDescriptionLength characters)
// gives the view registered as "StaticText" holding the item instead, so
// that the text shows. Answers the new view; null when the item could not
// be allocated or no fallback view is registered. A null container throws
// CDAEError kErrMissingObject; so do a null creator and a null view. Exceptions of the
// creator and of AddSubview reach the caller; nothing leaks.
CPlugInView* AddViewFromDescription(CPlugInView* container, const char* text, std::int16_t x, std::int16_t y,
                                    std::int16_t width, std::int16_t height, bool enabled);

// [host] view's bounds := top 0, left 0, bottom height, right width.
void SetViewSize(CPlugInView* view, std::int16_t width, std::int16_t height);
