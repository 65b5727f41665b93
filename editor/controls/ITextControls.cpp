/*
 * Implements the text, web link and file selector controls. The text subclasses share one drawing
 * path: each Paint first refreshes the text through SetText, then calls ITextControl::Paint, which
 * draws it in the style. The entry control takes its text from binding 0's data, and the caption
 * builds it from the bound parameter's value. The file selector moves through three states: a
 * press sets Selecting while the dialog is asked for, then Chosen once it returns, and the next
 * NeedsRedraw moves it back to Idle.
 */
#include "editor/controls/ITextControls.h"

#include "core/Helpers.h"
#include "core/IPlugBase.h"
#include "editor/IEditorCanvas.h"

namespace
{
// Where a file selector's image is read from.
constexpr int kSelectorSourceX = 1;
constexpr int kSelectorSourceY = 0;
} // namespace

// ---- text ----

ITextControl::ITextControl(IPlugBase* plug, const IBounds& bounds, const ITextStyle& style, int paramIndex,
                           const char* text)
    : IControl(plug, bounds, paramIndex, IBlendMode()), mStyle(style)
{
    mText.Set(text);
}

void ITextControl::SetText(const char* text)
{
    mText.Set(text);
}

bool ITextControl::Paint(IEditorCanvas* canvas)
{
    // An empty text never reaches RenderText, and the paint still counts as done.
    if (mText.Length() == 0)
        return true;
    // The canvas's own result is returned.
    return canvas->RenderText(&mStyle, mText.Text(), DrawBounds());
}

void ITextControl::PressAction(int, int, const IMouseKeys& keys)
{
    // Right and middle presses do nothing.
    if (keys.left)
        OpenValuePrompt();
}

// ---- text entry ----

ITextEntryControl::ITextEntryControl(IPlugBase* plug, const IBounds& bounds, const ITextStyle& style, int paramIndex,
                                     const char* text)
    : ITextControl(plug, bounds, style, paramIndex, text)
{
}

bool ITextEntryControl::Paint(IEditorCanvas* canvas)
{
    // The text is refreshed from the binding on every paint, so a value typed into the prompt
    // shows on the next repaint. With no binding, the last text set stays.
    if (Bindings().Count() > 0)
        SetText(Bindings().BindingData(0)->Text());
    return ITextControl::Paint(canvas);
}

// ---- caption ----

ICaptionControl::ICaptionControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, const ITextStyle& style,
                                 bool showUnits)
    : ITextControl(plug, bounds, style, paramIndex, ""), mShowUnits(showUnits)
{
}

bool ICaptionControl::Paint(IEditorCanvas* canvas)
{
    // With no binding, or an effective index below 0, the text is not touched, so a new caption
    // stays empty and draws nothing.
    const int index = Bindings().Count() > 0 ? Bindings().EffectiveParamIndex(0) : -1;
    if (index >= 0)
    {
        const IPlugParam* param = Plug()->ParamAt(index);
        char shown[kReadoutTextSize];
        if (mShowUnits)
            param->FormatValueWithUnit(param->Value(), shown, kReadoutTextSize);
        else
            param->FormatValue(param->Value(), /*normalised=*/false, shown, kReadoutTextSize);
        SetText(shown);
        const IBounds& bounds = DrawBounds();
        // The full text is measured in the style's font. Example: with bounds 40 wide and "440.0
        // Hz" measuring 52, the short form is shown instead.
        if (bounds.right - bounds.left < canvas->TextWidth(&Style(), Text()))
        {
            param->FormatValueShort(param->Value(), /*normalised=*/false, shown, kReadoutTextSize);
            SetText(shown);
        }
    }
    return ITextControl::Paint(canvas);
}

// ---- web link ----

IURLControl::IURLControl(IPlugBase* plug, const IBounds& bounds, const char* url, const char* backupUrl,
                         const char* errorMessage)
    : IControl(plug, bounds, /*paramIndex=*/-1, IBlendMode())
{
    CopyText(mUrl, url, kUrlFieldSize);
    CopyText(mBackupUrl, backupUrl, kUrlFieldSize);
    CopyText(mErrorMessage, errorMessage, kUrlErrorFieldSize);
}

bool IURLControl::Paint(IEditorCanvas*)
{
    return true;
}

void IURLControl::PressAction(int, int, const IMouseKeys&)
{
    // With no canvas, the press is ignored.
    IEditorCanvas* canvas = CanvasOf(Plug());
    if (!canvas)
        return;
    // No error text: a page that cannot be opened shows no message.
    if (mUrl[0] != '\0' && canvas->OpenWebPage(mUrl, mErrorMessage, /*confirmText=*/nullptr, /*errorText=*/nullptr))
        return;
    // Reached when the main address is empty or OpenWebPage returned false.
    if (mBackupUrl[0] != '\0')
        canvas->OpenWebPage(mBackupUrl, mErrorMessage, /*confirmText=*/nullptr, /*errorText=*/nullptr);
}

// ---- file selector ----

IFileSelectorControl::IFileSelectorControl(IPlugBase* plug, const IBounds& bounds, int paramIndex,
                                           const IBitmapStrip& image, int action, const char* initialFolder,
                                           const char* extensions)
    : IControl(plug, bounds, paramIndex, IBlendMode()), mImage(image), mAction(action)
{
    mInitialFolder.Set(initialFolder);
    mExtensions.Set(extensions);
}

bool IFileSelectorControl::Paint(IEditorCanvas* canvas)
{
    // The image is drawn only in the Selecting state, so Idle and Chosen leave the area blank.
    if (mState == kFileSelectorSelecting)
        canvas->BlitBitmap(&mImage, DrawBounds(), kSelectorSourceX, kSelectorSourceY, /*blend=*/nullptr);
    return true;
}

bool IFileSelectorControl::NeedsRedraw()
{
    // A redraw the base class asks for comes first.
    if (IControl::NeedsRedraw())
        return true;
    if (mState != kFileSelectorChosen)
        return false;
    // Chosen is reported once: this call returns true and drops back to Idle, so the next call
    // returns false.
    mState = kFileSelectorIdle;
    return true;
}

void IFileSelectorControl::PressAction(int, int, const IMouseKeys&)
{
    IEditorCanvas* canvas = CanvasOf(Plug());
    if (!canvas)
        return;
    // The state and the unpushed dirty mark are set before the dialog is asked for, so any paint
    // in that time draws the image.
    mState = kFileSelectorSelecting;
    MarkDirty(/*push=*/false);
    canvas->AskForFile(&mChosenPath, mAction, mInitialFolder.Text(), mExtensions.Text());
    if (Bindings().Count() > 0)
    {
        // 0 and 1 alternate; anything past 1 (or no number) restarts at 0.
        const double next = Bindings().BindingValue(0) + 1.0;
        // Example: 0 becomes 1, 1 becomes 0 (2 is past 1), and 0.5 becomes 1.5, which is past 1
        // and also restarts at 0.
        Bindings().SetBindingValue(0, next <= 1.0 ? next : 0.0);
    }
    mState = kFileSelectorChosen;
    // Only this second mark pushes the value, after the dialog returns.
    MarkDirty(/*push=*/true);
}
