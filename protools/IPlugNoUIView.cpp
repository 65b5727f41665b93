/*
 * Passes each draw request, with its rectangle, to the custom UI the view was given, and draws
 * nothing while it has none.
 */
#include "protools/IPlugNoUIView.h"

#include <new>

#include "protools/ITemplateCustomUI.h"

void IPlugNoUIView::DrawContent(const Rect& rect)
{
    DrawThroughCustomUI(rect);
}

void IPlugNoUIView::Draw(const Rect& rect)
{
    DrawThroughCustomUI(rect);
}

void IPlugNoUIView::DrawThroughCustomUI(const Rect& rect)
{
    if (mCustomUI)
        mCustomUI->DrawCustomUI(rect.left, rect.top, rect.right, rect.bottom);
}

CCustomView* CreateNoUIView()
{
    return new (std::nothrow) IPlugNoUIView;
}
