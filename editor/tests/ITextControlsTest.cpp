// Text controls: a fixed and a typed text, the caption with and without its
// unit and its short fallback, the web link with its backup and its cut
// fields, the file selector's states.
#include "editor/controls/ITextControls.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "editor/tests/RecordingCanvas.h"

namespace
{
using Texts = std::vector<std::string>;

// The recording canvas, also recording page requests ("url | caption",
// with "+confirm" or "+error" when those texts come) and file dialogs, both
// answered from a script.
class DialogCanvas : public RecordingCanvas
{
public:
    using RecordingCanvas::RecordingCanvas;

    // Requests are kept in call order, so a case can compare the whole sequence at once, backup
    // tries included.
    Texts pages;
    // Answers are taken from the front, one for each request, so a case lists them in the order
    // the control will ask.
    std::deque<bool> pageAnswers; // empty: the page cannot be opened

    // The arguments of one AskForFile call, kept so a case can check what the control passed on.
    struct FileRequest
    {
        int action;
        std::string folder;
        std::string extensions;
    };
    // One entry for each dialog opened, in order.
    std::vector<FileRequest> fileRequests;
    std::string chosenFile;           // the dialog's choice, "" cancels
    // Lets a case look at the control's state and paint it while the dialog is in progress, before
    // the choice is written back.
    std::function<void()> duringFile; // runs while the dialog is open

    // The request is recorded before the answer is chosen, so a refused page still shows in pages;
    // a null confirm or error text only leaves out its mark.
    bool OpenWebPage(const char* url, const char* caption, const char* confirmText, const char* errorText) override
    {
        pages.push_back(std::string(url) + " | " + caption + (confirmText ? " +confirm" : "") +
                        (errorText ? " +error" : ""));
        if (pageAnswers.empty())
            return false;
        const bool answer = pageAnswers.front();
        pageAnswers.pop_front();
        return answer;
    }
    // The request is recorded and duringFile runs before the result is written, so the callback
    // sees the control before any choice exists. The buffer is set even for an empty choice, and
    // the return value is false exactly when chosenFile is empty.
    bool AskForFile(TextBuffer* result, int action, const char* folder, const char* extensions) override
    {
        fileRequests.push_back({action, folder, extensions});
        if (duringFile)
            duringFile();
        result->Set(chosenFile.c_str());
        return !chosenFile.empty();
    }
};

// Parameter 0: an int 0..20 labelled "dB" with display texts "Twelve"
// (with units) at 12 and "Thirteen" (without) at 13, short texts "Tw" and
// "Th"; parameter 1: 0..1. The dialog canvas attached.
class TextPlugin : public EditorTestPlugin
{
public:
    // Two parameters, both set up before the canvas is made and attached; the pointer is kept so
    // cases can reach the canvas's log and scripted answers.
    TextPlugin() : EditorTestPlugin(2)
    {
        // Display texts and short texts are keyed by plain values 12 and 13, inside the 0..20
        // range set here.
        ParamAt(0)->SetupInt("Level", 0, 0, 20, true, false, "dB", "Level");
        ParamAt(0)->AddDisplayText(12, "Twelve", /*showUnits=*/true);
        ParamAt(0)->AddDisplayText(13, "Thirteen", /*showUnits=*/false);
        ParamAt(0)->AddShortDisplayText(12, "Tw");
        ParamAt(0)->AddShortDisplayText(13, "Th");
        ParamAt(1)->SetupDouble("p", 0.0, 0.0, 1.0, 0.0001, true, false, "", "p");
        canvas = new DialogCanvas(this);
        AttachEditor(canvas);
    }
    // Shortcut to the canvas's record of draws, prompts and blits.
    CanvasLog& Log() { return canvas->Log(); }
    DialogCanvas* canvas;
};

// Only the left and right flags are set; every other field keeps the value IMouseKeys gets when
// default-constructed.
IMouseKeys Keys(bool left, bool right)
{
    IMouseKeys keys;
    keys.left = left;
    keys.right = right;
    return keys;
}

const IMouseKeys kLeft = Keys(/*left=*/true, /*right=*/false);
const IMouseKeys kRight = Keys(/*left=*/false, /*right=*/true);

// The drawn strings in draw order, without their rectangles, so a case can compare them to a plain
// list.
Texts DrawnTexts(const CanvasLog& log)
{
    Texts texts;
    for (const CanvasLog::Text& t : log.texts)
        texts.push_back(t.text);
    return texts;
}
} // namespace

TEST(ITextControlTest, DrawsItsTextAndPromptsOnTheLeftButton)
{
    TextPlugin plug;
    const ITextStyle style("Arial", 12);
    // Bound to parameter 1; the second control is given a null text.
    ITextControl* text = new ITextControl(&plug, {5, 6, 105, 26}, style, 1, "Hello");
    ITextControl* empty = new ITextControl(&plug, {5, 30, 105, 50}, style, 1, nullptr);
    plug.canvas->AddControl(text);
    plug.canvas->AddControl(empty);
    // Both paints report true, yet the log below holds a single text: the null one draws nothing.
    EXPECT_TRUE(text->Paint(plug.canvas));
    EXPECT_TRUE(empty->Paint(plug.canvas));
    ASSERT_EQ(Texts({"Hello"}), DrawnTexts(plug.Log()));
    // The text is drawn in the control's own rectangle: top 6 and right 105 match the bounds given
    // above.
    EXPECT_EQ(6, plug.Log().texts[0].rect.top);
    EXPECT_EQ(105, plug.Log().texts[0].rect.right);
    EXPECT_STREQ("Arial", text->Style().Face());

    // A right press opens no prompt; only the left one does, and it prompts for the bound
    // parameter 1.
    text->PressAction(10, 10, kRight);
    EXPECT_TRUE(plug.Log().prompts.empty());
    text->PressAction(10, 10, kLeft);
    ASSERT_EQ(1u, plug.Log().prompts.size());
    EXPECT_EQ(plug.ParamAt(1), plug.Log().prompts[0].param);
}

TEST(ITextEntryControlTest, ShowsTheTypedText)
{
    TextPlugin plug;
    ITextEntryControl* entry = new ITextEntryControl(&plug, {0, 0, 100, 20}, ITextStyle(), 1, "start");
    plug.canvas->AddControl(entry);
    EXPECT_TRUE(entry->Paint(plug.canvas));
    // The return value is false here, yet the next paint still shows the typed text.
    EXPECT_FALSE(entry->TakeTypedText("typed"));
    EXPECT_TRUE(entry->Paint(plug.canvas));
    // The binding had no data at first: nothing to draw.
    EXPECT_EQ(Texts({"typed"}), DrawnTexts(plug.Log()));
}

TEST(ICaptionControlTest, ShortTextWithoutUnitWhenNarrow)
{
    // The test canvas measures 7 pixels a character.
    const struct
    {
        // value is plain (0..20), width is the caption's width in pixels, and expected is the
        // single text it must draw.
        int value;
        bool showUnits;
        int width;
        const char* expected;
    } cases[] = {
        {12, true, 63, "Twelve dB"}, // 9 characters fit 63 pixels
        {12, true, 62, "Tw"},        {12, false, 42, "Twelve"}, {12, false, 41, "Tw"},
        {13, true, 56, "Thirteen"},                                                 // its display text hides the unit
        {13, true, 55, "Th"},        {7, true, 28, "7 dB"},     {7, true, 27, "7"}, // no short text: the number
    };
    for (const auto& c : cases)
    {
        TextPlugin plug;
        // The caption starts at x 10, so its width is exactly c.width.
        ICaptionControl* caption = new ICaptionControl(&plug, {10, 0, 10 + c.width, 20}, 0, ITextStyle(), c.showUnits);
        plug.canvas->AddControl(caption);
        // The plain value goes through ToNormalized, so the caption has to map it back to show 12,
        // 13 or 7.
        plug.SetParameterFromGUI(0, plug.ParamAt(0)->ToNormalized(c.value), nullptr);
        EXPECT_TRUE(caption->Paint(plug.canvas));
        // The value and width are printed on a mismatch to tell the cases apart.
        EXPECT_EQ(Texts({c.expected}), DrawnTexts(plug.Log())) << c.value << " in " << c.width;
    }

    TextPlugin plug;
    // Index -1 binds no parameter: the paint still reports true but draws nothing.
    ICaptionControl unbound(&plug, {0, 0, 100, 20}, -1, ITextStyle(), /*showUnits=*/true);
    EXPECT_TRUE(unbound.Paint(plug.canvas));
    EXPECT_TRUE(plug.Log().texts.empty());
}

TEST(IURLControlTest, OpensThePageOrTheBackup)
{
    const struct
    {
        const char* url;
        const char* backup;
        // Answers for the main link and then the backup, in request order.
        std::deque<bool> answers;
        // "Oops", passed as the control's last text, shows as the caption of each request, with no
        // confirm or error text.
        Texts expected;
    } cases[] = {
        {"http://a", "http://b", {true}, {"http://a | Oops"}},
        {"http://a", "http://b", {false, true}, {"http://a | Oops", "http://b | Oops"}},
        {"", "http://b", {true}, {"http://b | Oops"}},
        {nullptr, "http://b", {false}, {"http://b | Oops"}},
        {"http://a", nullptr, {false}, {"http://a | Oops"}},
        {nullptr, nullptr, {}, {}},
    };
    for (const auto& c : cases)
    {
        TextPlugin plug;
        // Each case starts from a fresh plug-in, so its answers and records do not carry over.
        plug.canvas->pageAnswers = c.answers;
        IURLControl* link = new IURLControl(&plug, {0, 0, 50, 20}, c.url, c.backup, "Oops");
        plug.canvas->AddControl(link);
        // A press and release at (5, 5), inside the 50 x 20 link, is what triggers the request.
        plug.canvas->MouseDownAt(5, 5, kLeft);
        plug.canvas->MouseUpAt(5, 5);
        EXPECT_EQ(c.expected, plug.canvas->pages) << (c.url ? c.url : "null");
        // Opening a page sends no parameter events.
        EXPECT_TRUE(plug.events.empty());
        EXPECT_TRUE(link->Paint(plug.canvas));
    }
}

TEST(IURLControlTest, LongTextsAreCutToTheirFields)
{
    TextPlugin plug;
    // 300, 256 and 2000 characters all exceed their fields; the backup of 256 loses exactly one
    // character.
    const std::string url(300, 'u');
    const std::string backup(256, 'b');
    const std::string error(2000, 'e');
    IURLControl link(&plug, {0, 0, 50, 20}, url.c_str(), backup.c_str(), error.c_str());
    EXPECT_EQ(std::string(255, 'u'), link.Url());
    EXPECT_EQ(std::string(255, 'b'), link.BackupUrl());
    EXPECT_EQ(std::string(1023, 'e'), link.ErrorMessage());

    // Null texts are stored as empty strings, and the link binds no parameter.
    IURLControl none(&plug, {0, 0, 50, 20}, nullptr, nullptr, nullptr);
    EXPECT_STREQ("", none.Url());
    EXPECT_STREQ("", none.BackupUrl());
    EXPECT_STREQ("", none.ErrorMessage());
    EXPECT_EQ(-1, none.Bindings().EffectiveParamIndex(0));
}

TEST(IFileSelectorControlTest, PressOpensTheDialogThenShowsTheChoiceOnce)
{
    TextPlugin plug;
    // Only width and height are set; the idle paint below blits nothing from it.
    IBitmapStrip image;
    image.width = 40;
    image.height = 20;
    IFileSelectorControl* selector =
        new IFileSelectorControl(&plug, {0, 0, 40, 20}, 1, image, kFileActionSave, "C:\\presets", "*.fxp");
    plug.canvas->AddControl(selector);
    EXPECT_EQ(kFileSelectorIdle, selector->State());
    EXPECT_TRUE(selector->Paint(plug.canvas));
    EXPECT_TRUE(plug.Log().blits.empty());

    int stateInDialog = -1;
    plug.canvas->chosenFile = "C:\\presets\\a.fxp";
    // Records the state while the dialog is open and paints then, so the single blit comes from
    // the selecting state.
    plug.canvas->duringFile = [&] {
        stateInDialog = selector->State();
        selector->Paint(plug.canvas);
    };
    selector->PressAction(5, 5, kLeft);
    EXPECT_EQ(kFileSelectorSelecting, stateInDialog);
    ASSERT_EQ(1u, plug.Log().blits.size());
    // The selecting paint takes its source from x 1, y 0 of the strip.
    EXPECT_EQ(1, plug.Log().blits[0].sourceX);
    EXPECT_EQ(0, plug.Log().blits[0].sourceY);
    ASSERT_EQ(1u, plug.canvas->fileRequests.size());
    // Action, folder and extensions reach the dialog unchanged.
    EXPECT_EQ(kFileActionSave, plug.canvas->fileRequests[0].action);
    EXPECT_EQ("C:\\presets", plug.canvas->fileRequests[0].folder);
    EXPECT_EQ("*.fxp", plug.canvas->fileRequests[0].extensions);
    EXPECT_STREQ("C:\\presets\\a.fxp", selector->ChosenPath());
    EXPECT_EQ(kFileSelectorChosen, selector->State());
    // A chosen file sets the binding to 1.0 and sends that value to the plug-in exactly once.
    EXPECT_EQ(1.0, selector->Bindings().BindingValue(0));
    EXPECT_EQ(std::vector<double>({1.0}), plug.sent);

    // Dirty, then clean but chosen: one more repaint, and idle after it.
    EXPECT_TRUE(selector->NeedsRedraw());
    // After MarkClean the chosen state still asks for a redraw; that NeedsRedraw call itself moves
    // the state back to idle, so the next call returns false.
    selector->MarkClean();
    EXPECT_TRUE(selector->NeedsRedraw());
    EXPECT_EQ(kFileSelectorIdle, selector->State());
    EXPECT_FALSE(selector->NeedsRedraw());

    // The next dialog takes the value back to 0, cancelled or not.
    plug.canvas->duringFile = nullptr;
    plug.canvas->chosenFile = "";
    // A right press opens the dialog too; the empty choice clears the stored path.
    selector->PressAction(5, 5, kRight);
    EXPECT_EQ(0.0, selector->Bindings().BindingValue(0));
    EXPECT_STREQ("", selector->ChosenPath());
}

TEST(IFileSelectorControlTest, NothingWithoutAnEditorAndNullTextsAreEmpty)
{
    // A plain plug-in with no canvas attached: the press finds no editor to open a dialog on.
    EditorTestPlugin plug(1);
    IFileSelectorControl selector(&plug, {0, 0, 40, 20}, 0, IBitmapStrip(), kFileActionOpen, nullptr, nullptr);
    // Null folder and extensions read back as empty strings.
    EXPECT_STREQ("", selector.InitialFolder());
    EXPECT_STREQ("", selector.Extensions());
    selector.PressAction(5, 5, kLeft);
    EXPECT_EQ(kFileSelectorIdle, selector.State());
    EXPECT_EQ(0.0, selector.Bindings().BindingValue(0));
    EXPECT_TRUE(plug.sent.empty());
}
