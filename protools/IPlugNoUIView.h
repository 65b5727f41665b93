// The view that stands for the plug-in's editor in the host's view tree:
// the host's draw requests that reach it go on to the custom UI, whose
// editor window paints itself. The process builds it from the description
// "!NoUIView[('NoID')]" (disabled, view ID 'NoID') and hands it the custom
// UI.
//
// Calling contexts as defined in core/IPlugBase.h; everything here is
// [host] under the group lock.
#pragma once

#include "protools/CCustomView.h"

class ITemplateCustomUI;

// The name the suite's group registers the view's creator under.
constexpr char kNoUIViewName[] = "NoUIView";

class IPlugNoUIView : public CCustomView
{
public:
    // [host] The custom UI to draw through (not owned); null draws nothing.
    void SetCustomUI(ITemplateCustomUI* customUI) { mCustomUI = customUI; }
    ITemplateCustomUI* CustomUI() const { return mCustomUI; }

    // [host, caller brackets] The custom UI's DrawCustomUI with the
    // rectangle.
    void DrawContent(const Rect& rect) override;
    void Draw(const Rect& rect) override;

private:
    void DrawThroughCustomUI(const Rect& rect);

    ITemplateCustomUI* mCustomUI = nullptr; // not owned
};

// [host, allocates] A new IPlugNoUIView, null when allocation fails; the
// creator registered under "NoUIView".
CCustomView* CreateNoUIView();
