// The built-in text controls: a fixed text, the text typed into the value
// prompt, the bound parameter's display text (with its unit), a web link
// and a file selector.
//
// Calling contexts as defined in core/IPlugBase.h.
#pragma once

#include <cstdint>

#include "editor/controls/IControl.h"

// Sizes of a web link's fixed texts, terminators included.
constexpr int kUrlFieldSize = 256;
constexpr int kUrlErrorFieldSize = 1024;

// What a file selector asks for.
enum IFileAction : std::int32_t
{
    kFileActionOpen = 0,
    kFileActionSave = 1
};

// Where a file selector stands: idle, its dialog open, a file just chosen.
enum IFileSelectorState : std::int32_t
{
    kFileSelectorIdle = 0,
    kFileSelectorSelecting = 1,
    kFileSelectorChosen = 2
};

// A text drawn in its style into the bounds; a left press prompts for the
// bound parameter's value.
class ITextControl : public IControl
{
public:
    // The style is copied with a font of its own; a null text is empty.
    // Blend kind 0, weight 1. [editor][allocates]
    ITextControl(IPlugBase* plug, const IBounds& bounds, const ITextStyle& style, int paramIndex, const char* text);

    bool Paint(IEditorCanvas* canvas) override;                      // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]

    // [editor]
    const char* Text() const { return mText.Text(); }
    // Null sets "". [editor][allocates]
    void SetText(const char* text);
    ITextStyle& Style() { return mStyle; }

private:
    ITextStyle mStyle;
    TextBuffer mText;
};

// Shows the text that the value prompt's text box delivered: binding 0's
// data text.
class ITextEntryControl : public ITextControl
{
public:
    // [editor][allocates]
    ITextEntryControl(IPlugBase* plug, const IBounds& bounds, const ITextStyle& style, int paramIndex,
                      const char* text);

    bool Paint(IEditorCanvas* canvas) override; // [editor][allocates]
};

// Shows the bound parameter's display text for its current value, with a
// blank and its unit when asked; the short display text without the unit
// when that does not fit the bounds' width.
class ICaptionControl : public ITextControl
{
public:
    // Starts with an empty text. [editor][allocates]
    ICaptionControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, const ITextStyle& style, bool showUnits);

    bool Paint(IEditorCanvas* canvas) override; // [editor][allocates]

    bool ShowUnits() const { return mShowUnits; } // [editor]

private:
    bool mShowUnits = false;
};

// An invisible area that opens a web page on any press, the backup page when
// there is no page or it cannot be opened. Reports no failure.
class IURLControl : public IControl
{
public:
    // Null texts are kept empty; longer texts are cut to the fields.
    // No parameter; blend kind 0, weight 1. [editor]
    IURLControl(IPlugBase* plug, const IBounds& bounds, const char* url, const char* backupUrl,
                const char* errorMessage);

    bool Paint(IEditorCanvas* canvas) override;                      // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor]

    // [editor]
    const char* Url() const { return mUrl; }
    const char* BackupUrl() const { return mBackupUrl; }
    const char* ErrorMessage() const { return mErrorMessage; }

private:
    char mUrl[kUrlFieldSize];
    char mBackupUrl[kUrlFieldSize];
    char mErrorMessage[kUrlErrorFieldSize]; // the caption of the page request
};

// A press opens the file dialog; the chosen path is kept and the value
// toggles between 0 and 1 after every dialog. Shows its image (from source
// offset 1, 0) only while the dialog is open.
class IFileSelectorControl : public IControl
{
public:
    // action: kFileActionOpen or kFileActionSave; null texts are empty.
    // Idle. Blend kind 0, weight 1. [editor][allocates]
    IFileSelectorControl(IPlugBase* plug, const IBounds& bounds, int paramIndex, const IBitmapStrip& image, int action,
                         const char* initialFolder, const char* extensions);

    bool Paint(IEditorCanvas* canvas) override;                      // [editor]
    bool NeedsRedraw() override;                                     // [editor]
    void PressAction(int x, int y, const IMouseKeys& keys) override; // [editor][allocates]

    // [editor]
    int State() const { return mState; }
    int Action() const { return mAction; }
    const char* ChosenPath() const { return mChosenPath.Text(); }
    const char* InitialFolder() const { return mInitialFolder.Text(); }
    const char* Extensions() const { return mExtensions.Text(); }

private:
    IBitmapStrip mImage;
    TextBuffer mInitialFolder;
    TextBuffer mChosenPath;
    TextBuffer mExtensions;
    std::int32_t mAction = kFileActionOpen;
    std::int32_t mState = kFileSelectorIdle;
};
