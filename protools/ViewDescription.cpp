/*
 * Turns a view description text into views. CViewTokenizer reads the text through its Reader into
 * a singly linked token tree held in a fixed arena inside the tokenizer. It then rewrites function
 * keywords into strings, and every syntax or size error throws the same CDAEError through Fail.
 * IsViewDescription accepts only a marker, a view creator and one list of argument lists;
 * CreateViewFromItem then builds the view with that creator and hands it the tokens.
 * AddViewFromDescription wraps text and bounds into a ViewItem, tries that path, falls back to the
 * view registered as "StaticText" and adds the result to a container.
 */
#include "protools/ViewDescription.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "protools/CCustomView.h"
#include "protools/CDAEError.h"
#include "protools/CPlugInView.h"
#include "protools/GroupRoutines.h"
#include "protools/HostLibraries.h"
#include "protools/ModuleServices.h"

namespace
{
// The longest text a length byte counts, and the longest text a function
// keyword may put in its place.
constexpr std::size_t kMaxStringLength = 255;
constexpr std::size_t kMaxReplacementLength = 253;
// Characters a character constant holds at most.
constexpr std::size_t kMaxCharacterConstant = 4;

// Every syntax, range and size error of the tokenizer ends here with one code; CreateViewFromItem
// catches it and treats the text as no description.
[[noreturn]] void Fail()
{
    throw CDAEError(kErrHostAnsweredFalse);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsBlank(char c)
{
    // A comma counts as blank, so "1, 2" and "1 2" read alike.
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',';
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Escape
{
    char written;
    char meant;
};

// The escapes quoted text may use; any other fails.
constexpr Escape kEscapes[] = {{'\'', '\''}, {'\\', '\\'}, {'a', '\a'}, {'b', '\b'}, {'f', '\f'},
                               {'n', '\n'},  {'r', '\r'},  {'t', '\t'}, {'v', '\v'}};

// Maps the character after a backslash: n gives a newline, while a letter missing from the table,
// such as q, fails.
char Unescape(char written)
{
    for (const Escape& escape : kEscapes)
    {
        if (escape.written == written)
            return escape.meant;
    }
    Fail();
}

// Names stand for keyword constants, view creators and function keywords;
// a name registered as anything else reads as unknown, so that no token
// holds a number where a pointer belongs.
bool IsNameKind(std::int16_t kind)
{
    return kind == kViewTokenKeyword || kind == kViewTokenCreator || kind == kViewTokenFunction;
}

// The closing character of a list's opening one.
char ClosingOf(char opening)
{
    // Only called with '(' or '[', so every other character maps to ']'.
    return opening == '(' ? ')' : ']';
}

// Tokens are built by the tokenizer and only read afterwards; the function
// keywords are replaced in place before anyone reads them.
ViewToken* Mutable(const ViewToken* token)
{
    return const_cast<ViewToken*>(token);
}

std::int16_t Narrow16(std::int32_t value)
{
    // Keeps resource arguments within 16 bits: -32768 and 32767 pass, 40000 fails.
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        Fail();
    return static_cast<std::int16_t>(value);
}

// The indexed string of a string list in the module's resource file,
// length-prefixed into out (256 bytes).
void ReadIndexedString(std::int16_t listId, std::int16_t index, unsigned char* out)
{
    const HostLibraryTable& host = HostLibraries();
    // A missing host routine throws kErrMissingObject rather than the parse code;
    // CreateViewFromItem still catches it, since it is a CDAEError.
    if (!host.GetIndexedString)
        throw CDAEError(kErrMissingObject);
    // The host call runs while the scope object is alive.
    ModuleResourceFileScope scope;
    host.GetIndexedString(out, listId, index);
}
} // namespace

// Reads one text into the owner's arena: lists recurse, every read is
// checked against the end of the text.
class CViewTokenizer::Reader
{
public:
    Reader(CViewTokenizer& owner, const char* text, std::size_t length)
        : mOwner(owner), mPosition(text), mEnd(text + length)
    {
    }

    const ViewToken* ReadAll()
    {
        // The top level uses closing 0, so it stops only at the end, at a NUL byte or at a
        // character that starts no item. Any such stop before the end, such as a stray ')' at the
        // top level, fails the whole text.
        const ViewToken* first = ReadList(/*closing=*/0);
        if (mPosition != mEnd)
            Fail();
        return first;
    }

private:
    bool AtEnd() const { return mPosition == mEnd; }

    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(*mPosition))
            ++mPosition;
    }

    // Items up to the closing character (not consumed), the end of the
    // text, or a character that starts no item.
    const ViewToken* ReadList(char closing)
    {
        const ViewToken* first = nullptr;
        ViewToken* last = nullptr;
        for (;;)
        {
            SkipBlanks();
            // The closing character is left here for ReadInnerList to check and consume.
            if (AtEnd() || *mPosition == closing)
                return first;
            // Each item is appended at the tail, so tokens keep the text's order.
            ViewToken* token = ReadItem();
            if (!token)
                return first;
            (last ? last->next : first) = token;
            last = token;
        }
    }

    // The next item's token; null when the next character ends the list.
    ViewToken* ReadItem()
    {
        const char c = *mPosition;
        if (c == '!')
        {
            ++mPosition;
            return mOwner.NewToken(kViewTokenMarker);
        }
        if (c == '"' || c == '\'')
            return ReadQuoted();
        if (c == '(' || c == '[')
            return ReadInnerList();
        // A leading '.' reads as a real, so ".5" gives 0.5.
        if (c == '-' || c == '.' || IsDigit(c))
            return ReadNumber();
        if (IsLetter(c))
            return ReadName();
        return nullptr;
    }

    ViewToken* ReadName()
    {
        const char* start = mPosition;
        while (!AtEnd() && (IsLetter(*mPosition) || IsDigit(*mPosition)))
            ++mPosition;
        ViewToken found{};
        // An unknown name is never skipped. At the top level ReadAll fails on the unread text, and
        // inside a list ReadInnerList fails for want of its closing character.
        if (!LookupViewName(start, static_cast<std::size_t>(mPosition - start), &found) || !IsNameKind(found.kind))
        {
            // An unknown name ends the list; the text after it stays unread.
            mPosition = start;
            return nullptr;
        }
        ViewToken* token = mOwner.NewToken(found.kind);
        token->value = found.value;
        return token;
    }

    ViewToken* ReadInnerList()
    {
        // A mismatched closer fails: in "(1]" the inner list stops at ']', which is not ')'.
        const char closing = ClosingOf(*mPosition++);
        const ViewToken* inner = ReadList(closing);
        if (AtEnd() || *mPosition != closing)
            Fail();
        ++mPosition;
        ViewToken* token = mOwner.NewToken(kViewTokenList);
        token->value.list = inner;
        return token;
    }

    ViewToken* ReadNumber()
    {
        const bool negative = *mPosition == '-';
        if (negative)
        {
            ++mPosition;
            // Blanks may follow the minus, so "- 5" and "-,5" both read -5; the minus must then
            // meet a digit or '.'.
            SkipBlanks();
            if (AtEnd() || !(IsDigit(*mPosition) || *mPosition == '.'))
                Fail();
        }
        // Only a lowercase x marks hexadecimal: "0X1" reads the 0 as a decimal integer and then X1
        // as a name.
        if (mEnd - mPosition >= 2 && mPosition[0] == '0' && mPosition[1] == 'x')
            return ReadHexadecimal(negative);
        return ReadDecimal(negative);
    }

    // Up to eight digits: the 32-bit pattern they spell; more fail.
    ViewToken* ReadHexadecimal(bool negative)
    {
        mPosition += 2;
        std::uint32_t value = 0;
        int digits = 0;
        for (; !AtEnd() && HexDigit(*mPosition) >= 0; ++mPosition, ++digits)
        {
            // A ninth digit fails before the shift, so no digit is silently lost.
            if (digits == 8)
                Fail();
            value = (value << 4) | static_cast<std::uint32_t>(HexDigit(*mPosition));
        }
        if (digits == 0)
            Fail();
        ViewToken* token = mOwner.NewToken(kViewTokenInteger);
        // Negation wraps in 32 bits, so "-0x1" and "0xFFFFFFFF" both give -1.
        token->value.number = static_cast<std::int32_t>(negative ? 0u - value : value);
        return token;
    }

    // Digits beyond the 32-bit signed range fail rather than wrap.
    ViewToken* ReadDecimal(bool negative)
    {
        // Negatives allow one more so that -2147483648 fits. For "2147483648", after 214748364 the
        // digit 8 gives (2147483647 - 8) / 10 = 214748363, which is below the magnitude, so it
        // fails; "2147483647" passes.
        const std::uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
        std::uint32_t magnitude = 0;
        for (; !AtEnd() && IsDigit(*mPosition); ++mPosition)
        {
            const auto digit = static_cast<std::uint32_t>(*mPosition - '0');
            if (magnitude > (limit - digit) / 10)
                Fail();
            magnitude = magnitude * 10 + digit;
        }
        if (AtEnd() || *mPosition != '.')
        {
            ViewToken* token = mOwner.NewToken(kViewTokenInteger);
            // Negating in unsigned arithmetic turns magnitude 2147483648 into the smallest int32
            // without signed overflow.
            token->value.number = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
            return token;
        }
        // The integer part was already held to the int32 range, so 3000000000.5 fails. "1.25"
        // gives 1 + 2 x 0.1 + 5 x 0.01, and "5." gives 5.0.
        ++mPosition;
        double value = magnitude;
        double scale = 1.0;
        for (; !AtEnd() && IsDigit(*mPosition); ++mPosition)
        {
            scale *= 0.1;
            value += (*mPosition - '0') * scale;
        }
        ViewToken* token = mOwner.NewToken(kViewTokenReal);
        token->value.real = static_cast<float>(negative ? -value : value);
        return token;
    }

    // A character constant ('...', at most four characters) or a string
    // ("...", at most 255 characters).
    ViewToken* ReadQuoted()
    {
        const char quote = *mPosition++;
        // An escape counts as one character, so '\n' holds one.
        const std::size_t most = quote == '\'' ? kMaxCharacterConstant : kMaxStringLength;
        unsigned char characters[kMaxStringLength];
        std::size_t count = 0;
        for (;;)
        {
            if (AtEnd())
                Fail();
            char c = *mPosition++;
            if (c == quote)
                break;
            if (c == '\\')
            {
                if (AtEnd())
                    Fail();
                c = Unescape(*mPosition++);
            }
            // The check comes before the store, so the 256th string character or the fifth
            // constant character fails and characters never overflows.
            if (count == most)
                Fail();
            characters[count++] = static_cast<unsigned char>(c);
        }
        if (quote == '\'')
            return CharacterConstant(characters, count);
        ViewToken* token = mOwner.NewToken(kViewTokenString);
        token->value.text = mOwner.NewString(characters, count);
        return token;
    }

    ViewToken* CharacterConstant(const unsigned char* characters, std::size_t count)
    {
        // A constant holds zero, one or four characters. '' gives 0 and 'a' gives 97; 'abcd' packs
        // its first character into the lowest byte, giving 0x64636261.
        if (count == 2 || count == 3)
            Fail();
        if (count == kMaxCharacterConstant)
        {
            ViewToken* token = mOwner.NewToken(kViewTokenFourChar);
            token->value.number = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(characters[0]) | (static_cast<std::uint32_t>(characters[1]) << 8) |
                (static_cast<std::uint32_t>(characters[2]) << 16) | (static_cast<std::uint32_t>(characters[3]) << 24));
            return token;
        }
        ViewToken* token = mOwner.NewToken(kViewTokenCharacter);
        token->value.number = count == 1 ? characters[0] : 0;
        return token;
    }

    CViewTokenizer& mOwner;
    const char* mPosition;
    const char* mEnd;
};

CViewTokenizer::CViewTokenizer() : mArena{}
{
}

const ViewToken* CViewTokenizer::Tokenize(const char* text, std::size_t length)
{
    // Each call starts the arena over, so an earlier call's tokens are overwritten. mTokens is set
    // only after success and stays null after a failure.
    mTokens = nullptr;
    mUsed = 0;
    // A null text with length 0 is accepted and yields no tokens.
    if (length > kMaxViewDescriptionLength || (!text && length > 0))
        Fail();
    Reader reader(*this, text, length);
    const ViewToken* first = reader.ReadAll();
    ReplaceFunctions(first);
    mTokens = first;
    return first;
}

void CViewTokenizer::ReplaceFunctions(const ViewToken* first)
{
    // The loop reads token->next after ReplaceFunction has relinked it, so a GetString argument
    // list is skipped rather than visited.
    for (const ViewToken* token = first; token; token = token->next)
    {
        if (token->kind == kViewTokenList)
            ReplaceFunctions(token->value.list);
        else if (token->kind == kViewTokenFunction)
            ReplaceFunction(Mutable(token));
    }
}

void CViewTokenizer::ReplaceFunction(ViewToken* token)
{
    unsigned char text[kMaxStringLength + 1] = {};
    switch (token->value.number)
    {
    case kViewFunctionGetString:
    {
        // (list ID, index): exactly two integers.
        const ViewToken* arguments = token->next;
        // The function must be followed by a list of exactly two integers, for example (128 3); a
        // missing list, (128) or (128 3 4) fails.
        const ViewToken* listId = arguments && arguments->kind == kViewTokenList ? arguments->value.list : nullptr;
        const ViewToken* index = listId ? listId->next : nullptr;
        if (!index || listId->kind != kViewTokenInteger || index->kind != kViewTokenInteger || index->next)
            Fail();
        ReadIndexedString(Narrow16(listId->value.number), Narrow16(index->value.number), text);
        // Unlinks the argument list, so the resulting string stands in place of both the keyword
        // and its arguments.
        token->next = arguments->next;
        break;
    }
    case kViewFunctionShortVersion:
    case kViewFunctionLongVersion:
    {
        char version[kModuleVersionTextSize];
        ModuleVersionText(version, sizeof version);
        // The version text is stored length-prefixed and cut to 255 characters.
        WritePascalText(text, version, kMaxStringLength);
        break;
    }
    default:
        Fail();
    }
    if (text[0] > kMaxReplacementLength)
        Fail();
    token->kind = kViewTokenString;
    // The text is copied into the arena because text is a local buffer.
    token->value.text = NewString(text + 1, text[0]);
}

ViewToken* CViewTokenizer::NewToken(std::int16_t kind)
{
    // The token is value-initialized in the arena, so next and value start null or zero.
    auto* token = new (Allocate(sizeof(ViewToken), alignof(ViewToken))) ViewToken{};
    token->kind = kind;
    return token;
}

const unsigned char* CViewTokenizer::NewString(const unsigned char* characters, std::size_t length)
{
    if (length > kMaxStringLength)
        Fail();
    auto* text = static_cast<unsigned char*>(Allocate(length + 1, 1));
    text[0] = static_cast<unsigned char>(length);
    if (length > 0)
        std::memcpy(text + 1, characters, length);
    return text;
}

void* CViewTokenizer::Allocate(std::size_t size, std::size_t alignment)
{
    // Rounds mUsed up to the alignment: mUsed 5 with alignment 4 starts at 8. The size test is
    // written as a subtraction so that start + size cannot overflow. Arena space comes back only
    // when Tokenize resets mUsed.
    const std::size_t start = (mUsed + alignment - 1) / alignment * alignment;
    if (start > kArenaSize || size > kArenaSize - start)
        Fail();
    mUsed = start + size;
    return mArena + start;
}

// Accepts the shape "! creator ((...) (...))": a marker, a creator, then exactly one final,
// non-empty list whose every item is a list. A creator followed by ((1) 2) is rejected.
bool IsViewDescription(const ViewToken* tokens)
{
    if (!tokens || tokens->kind != kViewTokenMarker)
        return false;
    const ViewToken* creator = tokens->next;
    if (!creator || creator->kind != kViewTokenCreator)
        return false;
    const ViewToken* arguments = creator->next;
    if (!arguments || arguments->kind != kViewTokenList || arguments->next || !arguments->value.list)
        return false;
    for (const ViewToken* group = arguments->value.list; group; group = group->next)
    {
        if (group->kind != kViewTokenList)
            return false;
    }
    return true;
}

const ViewToken* FirstArgumentGroup(const ViewToken* tokens)
{
    // Missing tokens throw kErrMissingObject, while wrong kinds fail with the parse code. An empty
    // first group returns null.
    const ViewToken& arguments = RequireToken(RequireToken(RequireToken(tokens).next).next);
    if (arguments.kind != kViewTokenList)
        Fail();
    const ViewToken& group = RequireToken(arguments.value.list);
    if (group.kind != kViewTokenList)
        Fail();
    return group.value.list;
}

const ViewToken& RequireToken(const ViewToken* token)
{
    if (!token)
        throw CDAEError(kErrMissingObject);
    return *token;
}

CCustomView* CreateViewFromItem(const ViewItem& item, bool* found)
{
    // found stays false for unreadable text or the wrong shape. It becomes true once the shape
    // holds and drops back to false if ApplyDescription throws; a null creator or view throws with
    // found still true.
    SetOut(found, false);
    // The tokens live in this local tokenizer's arena and are gone when the function returns.
    CViewTokenizer tokenizer;
    const ViewToken* tokens = nullptr;
    try
    {
        tokens = tokenizer.Tokenize(item.text, item.textLength);
    }
    catch (const CDAEError&)
    {
        return nullptr;
    }
    if (!IsViewDescription(tokens))
        return nullptr;
    SetOut(found, true);
    const ViewCreatorProc creator = tokens->next->value.creator;
    if (!creator)
        throw CDAEError(kErrMissingObject);
    // The unique_ptr deletes the view if any later step throws or fails.
    std::unique_ptr<CCustomView> view(creator());
    if (!view)
        throw CDAEError(kErrMissingObject);
    view->SetEnabled((item.type & kViewItemDisabled) == 0);
    view->SetBounds(Rect{item.top, item.left, item.bottom, item.right});
    view->SetItem(&item);
    try
    {
        view->ApplyDescription(tokens);
    }
    catch (...)
    {
        // Any exception from ApplyDescription is swallowed, and the caller then falls back as it
        // does for text that is no description.
        SetOut(found, false);
        return nullptr;
    }
    return view.release();
}

namespace
{
// The view item of a description: "`" read as a double quote, the text cut
// to what the item holds.
void FillViewItem(ViewItem& item, const char* text, std::size_t length, const Rect& bounds, bool enabled)
{
    item.top = bounds.top;
    item.left = bounds.left;
    item.bottom = bounds.bottom;
    item.right = bounds.right;
    item.type = static_cast<std::uint8_t>(kViewItemText | (enabled ? 0 : kViewItemDisabled));
    const std::size_t kept = std::min(length, kMaxViewDescriptionLength);
    // A backtick stands for a double quote, so `Gain` becomes "Gain".
    std::replace_copy(text, text + kept, item.text, '`', '"');
    item.textLength = static_cast<std::uint8_t>(kept);
}

// The view that shows a description that built nothing: the one registered
// as "StaticText", holding the item. Null when none is registered or it
// made nothing.
std::unique_ptr<CPlugInView> NewStaticTextView(const ViewItem& item)
{
    ViewToken entry{};
    if (!LookupViewName("StaticText", &entry) || entry.kind != kViewTokenCreator || !entry.value.creator)
        return nullptr;
    std::unique_ptr<CPlugInView> view(entry.value.creator());
    if (!view)
        return nullptr;
    view->SetEnabled((item.type & kViewItemDisabled) == 0);
    view->SetBounds(Rect{item.top, item.left, item.bottom, item.right});
    view->SetItem(&item);
    return view;
}
} // namespace

CPlugInView* AddViewFromDescription(CPlugInView* container, const char* text, std::int16_t x, std::int16_t y,
                                    std::int16_t width, std::int16_t height, bool enabled)
{
    ThrowIfNull(container);
    // Running out of memory returns null instead of throwing.
    std::unique_ptr<ViewItem> item(new (std::nothrow) ViewItem{});
    if (!item)
        return nullptr;
    // One character past the longest description tells an overlong one.
    const std::size_t length = text ? strnlen(text, kMaxViewDescriptionLength + 1) : 0;
    // Bounds are ordered top, left, bottom, right; the far edges are y + height and x + width
    // passed through Clamp16.
    const Rect bounds{y, x, Clamp16(y + height), Clamp16(x + width)};
    FillViewItem(*item, text ? text : "", length, bounds, enabled);
    bool found = false;
    std::unique_ptr<CPlugInView> view;
    // A text longer than the limit is not parsed; it goes straight to the static text view, which
    // shows it cut to the limit.
    if (length <= kMaxViewDescriptionLength)
        view.reset(CreateViewFromItem(*item, &found));
    // When found is true the view is already built; otherwise the static text view shows the
    // item's text.
    if (!found)
        view = NewStaticTextView(*item);
    if (!view)
        return nullptr;
    // The container owns the view once it is added, not before.
    container->AddSubview(view.get(), /*placement=*/true);
    CPlugInView* added = view.release();
    added->Attach();
    return added;
}

void SetViewSize(CPlugInView* view, std::int16_t width, std::int16_t height)
{
    // The size is set as bounds at the origin; a null view is ignored.
    if (view)
        view->SetBounds(Rect{0, 0, height, width});
}
