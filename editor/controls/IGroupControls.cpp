#include "editor/controls/IGroupControls.h"

namespace
{
// What GroupMembers answers for a group outside the list.
const std::vector<IControl*> kNoMembers;
} // namespace

// ---- group control ----

IGroupControl::IGroupControl(IPlugBase* plug, const IBounds& bounds, const ParamBindingSet& bindings)
    : IControl(plug, bounds, bindings, IBlendMode())
{
}

void IGroupControl::MouseDoubleClick(int, int, const IMouseKeys&)
{
}

void IGroupControl::MouseWheel(int, int, const IMouseKeys&, int)
{
}

bool IGroupControl::Paint(IEditorCanvas*)
{
    return true;
}

void IGroupControl::TakePlugValue(double normalised, int binding)
{
    IControl::TakePlugValue(normalised, binding);
    if (IsHidden())
        return;
    HideEveryGroup();
    ShowGroup(CurrentGroup());
}

void IGroupControl::SetHidden(bool hide)
{
    if (hide)
        HideEveryGroup();
    else
        ShowGroup(CurrentGroup());
    IControl::SetHidden(hide);
}

void IGroupControl::ShowGroup(int group)
{
    SetGroupHidden(group, /*hide=*/false);
}

void IGroupControl::HideGroup(int group)
{
    SetGroupHidden(group, /*hide=*/true);
}

int IGroupControl::CurrentGroup()
{
    const int last = GroupCount() - 1;
    if (last <= 0 || Bindings().Count() == 0)
        return 0;
    // Values outside 0..1 (or none) still name a group of the list.
    const double position = last * Bindings().BindingValue(0) + 0.5;
    if (!(position >= 0.0))
        return 0;
    return position >= last ? last : static_cast<int>(position);
}

void IGroupControl::AddGroup(const std::vector<IControl*>& members)
{
    mGroups.push_back(members);
    HideGroup(GroupCount() - 1);
    ShowGroup(0);
}

const std::vector<IControl*>& IGroupControl::GroupMembers(int group) const
{
    if (group < 0 || group >= GroupCount())
        return kNoMembers;
    return mGroups[group];
}

void IGroupControl::SetGroupHidden(int group, bool hide)
{
    // A member the layout could not create is null.
    for (IControl* member : GroupMembers(group))
    {
        if (member)
            member->SetHidden(hide);
    }
}

void IGroupControl::HideEveryGroup()
{
    for (int g = 0; g < GroupCount(); ++g)
        HideGroup(g);
}

// ---- group switch ----

IGroupControlSwitch::IGroupControlSwitch(IPlugBase* plug, const IBounds& bounds,
                                         const std::vector<IBounds>& targetAreas, const ParamBindingSet& bindings)
    : IGroupControl(plug, bounds, bindings), mTargetAreas(targetAreas)
{
}

void IGroupControlSwitch::PressAction(int x, int y, const IMouseKeys&)
{
    // Groups beyond the areas have none and are never hit.
    const int areas = static_cast<int>(mTargetAreas.size());
    for (int j = 0; j < GroupCount(); ++j)
    {
        const bool hit = j < areas && !mTargetAreas[j].Empty() && mTargetAreas[j].Contains(x, y);
        if (!hit)
        {
            HideGroup(j);
            continue;
        }
        SetSelectedGroup(j);
        // A single area stands for 0: j / (areas - 1) would divide by 0.
        if (Bindings().Count() > 0)
            Bindings().SetBindingValue(0, areas > 1 ? static_cast<double>(j) / (areas - 1) : 0.0);
    }
    ShowGroup(SelectedGroup());
    MarkDirty(/*push=*/true);
}
